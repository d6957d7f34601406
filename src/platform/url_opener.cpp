/*
 * Opens folders and web pages through one replaceable opener. openFolder and openLink check their
 * input, ask urlOpener() whether it can open the address, and only then have it opened; a refusal
 * at any step is logged and returns false.
 */
#include "platform/url_opener.h"

#include "foundation/log.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace platform {

namespace {

class DesktopUrlOpener final : public UrlOpener {
 public:
  bool canOpen(const QUrl& url) const override {
    // A local address must be an existing directory, so a plain file is refused even when it
    // exists.
    if (url.isLocalFile()) return QFileInfo(url.toLocalFile()).isDir();
    return isWebLink(url);
  }
  bool open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

// Returns the slot by reference so setUrlOpener can assign through it; while it holds null,
// urlOpener falls back to the desktop opener.
UrlOpener*& installed() {
  static UrlOpener* opener = nullptr;
  return opener;
}

}  // namespace

UrlOpener& urlOpener() {
  static DesktopUrlOpener desktop;
  return installed() ? *installed() : desktop;
}

void setUrlOpener(UrlOpener* opener) { installed() = opener; }

bool isWebLink(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

bool openFolder(const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isDir()) {
    Log::e(QStringLiteral("cannot open folder %1: not a folder").arg(path));
    return false;
  }
  // A relative path is resolved against the current directory first, since a file URL needs an
  // absolute one.
  const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
  if (!urlOpener().canOpen(url) || !urlOpener().open(url)) {
    Log::e(QStringLiteral("cannot open folder %1").arg(path));
    return false;
  }
  return true;
}

bool openLink(const QString& link) {
  // Strict parsing leaves a malformed address invalid instead of repairing it, so isWebLink turns
  // it down.
  const QUrl url(link, QUrl::StrictMode);
  if (!isWebLink(url)) {
    Log::e(QStringLiteral("not opening %1: only http and https pages open").arg(link.isEmpty() ? QStringLiteral("an empty address") : link));
    return false;
  }
  if (!urlOpener().canOpen(url) || !urlOpener().open(url)) {
    Log::e(QStringLiteral("cannot open %1").arg(link));
    return false;
  }
  return true;
}

}  // namespace platform
