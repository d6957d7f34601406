// What the address opener is handed: existing folders as file addresses,
// web pages only over http and https.

#include "platform/url_opener.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Installs itself for as long as it lives and takes itself out again, so a test needs just one
// local. The one answer serves both canOpen and open, and open records the address even when it is
// going to report failure.
class Recording final : public platform::UrlOpener {
 public:
  Recording() { platform::setUrlOpener(this); }
  ~Recording() override { platform::setUrlOpener(nullptr); }
  bool canOpen(const QUrl&) const override { return answer; }
  bool open(const QUrl& url) override {
    opened.append(url);
    return answer;
  }
  QList<QUrl> opened;
  bool answer = true;
};

TEST(UrlOpener, FoldersThatExistOpenAsFileAddresses) {
  QTemporaryDir dir;
  // In address text, # would start a fragment and ? a query, cutting the path short. The whole
  // name must come back from toLocalFile().
  const QString odd = dir.filePath(QStringLiteral("空 格 #1?&; rm -rf ~"));
  ASSERT_TRUE(QDir().mkpath(odd));
  QFile(dir.filePath(QStringLiteral("file.txt"))).open(QIODevice::WriteOnly);
  Recording opener;
  EXPECT_TRUE(platform::openFolder(odd));
  for (const QString& p : {QString(), dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("file.txt"))})
    EXPECT_FALSE(platform::openFolder(p)) << p.toStdString();
  // Only the first call got through: the empty path, the missing folder and the plain file were
  // refused before the opener was asked.
  ASSERT_EQ(opener.opened.size(), 1);
  EXPECT_TRUE(opener.opened[0].isLocalFile());
  EXPECT_EQ(opener.opened[0].toLocalFile(), odd);
}

TEST(UrlOpener, OnlyWebPagesOpenAsLinks) {
  Recording opener;
  const std::pair<const char*, bool> cases[] = {{"https://example.org/a?b=c", true},
                                                {"http://example.org", true},
                                                {"HTTPS://EXAMPLE.ORG/", true},
                                                {"", false},
                                                {"javascript:alert(1)", false},
                                                {"file:///etc/passwd", false},
                                                {"mailto:a@example.org", false},
                                                {"https://", false},
                                                {"/usr/bin/xterm", false},
                                                {"ftp://example.org/x", false}};
  for (const auto& [link, opens] : cases) {
    opener.opened.clear();
    EXPECT_EQ(platform::openLink(QString::fromUtf8(link)), opens) << link;
    // The recorder would answer true to anything, so a refused link shows in that it was never
    // handed over.
    EXPECT_EQ(opener.opened.size(), opens ? 1 : 0) << link;
  }
}

TEST(UrlOpener, AnOpenerThatFailsIsReported) {
  QTemporaryDir dir;
  Recording opener;
  // Both addresses below are acceptable, so the false can only come from the opener.
  opener.answer = false;
  EXPECT_FALSE(platform::openFolder(dir.path()));
  EXPECT_FALSE(platform::openLink(QStringLiteral("https://example.org")));
}

TEST(UrlOpener, DesktopOpenerCanOpenOnlyFoldersAndWebPages) {
  QTemporaryDir dir;
  QFile(dir.filePath(QStringLiteral("f"))).open(QIODevice::WriteOnly);
  // No Recording is alive here, so this is the desktop's own opener. Only canOpen is asked, and
  // nothing is launched.
  auto& desktop = platform::urlOpener();
  EXPECT_TRUE(desktop.canOpen(QUrl::fromLocalFile(dir.path())));
  EXPECT_FALSE(desktop.canOpen(QUrl::fromLocalFile(dir.filePath(QStringLiteral("f")))));
  EXPECT_TRUE(desktop.canOpen(QUrl(QStringLiteral("https://example.org"))));
  EXPECT_FALSE(desktop.canOpen(QUrl(QStringLiteral("smb://host/share"))));
}

}  // namespace
