#pragma once

// One cache for every picture the screens show: network covers, local cover
// files and application assets.
//
// Decoded pictures are kept in memory in a cache bounded in bytes
// (`kMemoryLimitBytes`, 64 MiB by default): decoded covers are what makes a
// music player grow, so each one costs its pixel bytes and the least recently
// used go first. A picture is decoded at most at the size asked for (or at
// most 1024 px on its longer side when no size is given), so one cover never
// costs more than 4 MiB. Network pictures also pass through a disk cache of at
// most `kDiskLimitBytes` (256 MiB) in the user's cache folder.
//
// Media-server covers are stored without credentials; the link signer that
// start-up installs turns such a link into the signed address right before
// the fetch. Memory and disk keep the picture under the unsigned link, so no
// token reaches the disk, and a new salt does not make a new entry.
//
// Only http and https addresses are fetched; any other scheme fails. Files
// are read and pictures decoded on worker threads; `load` must be called on
// the UI thread and its future finishes there. A failed load gives a null
// image (and is logged); failures are not cached.

#include "foundation/seam.h"

#include <QCache>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;

class ImageCache : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kMemoryLimitBytes = 64LL * 1024 * 1024;
  static constexpr qint64 kDiskLimitBytes = 256LL * 1024 * 1024;
  static constexpr int kDefaultMaxSide = 1024;

  static ImageCache& instance();

  // `src`: an "http"/"https" address, an "assets/..." name or a local path.
  // `decodeSize`: the largest size the picture is needed at, in device pixels.
  QFuture<QImage> load(const QString& src, const QMap<QString, QString>& headers = {},
                       const QSize& decodeSize = {});
  // The decoded picture when it is in memory already.
  std::optional<QImage> cached(const QString& src, const QSize& decodeSize = {}) const;

  qint64 memoryBytes() const { return memory_.totalCost(); }
  qint64 memoryLimit() const { return memory_.maxCost(); }
  int count() const { return memory_.count(); }
  void setMemoryLimit(qint64 bytes) { memory_.setMaxCost(bytes); }
  void clear() { memory_.clear(); }

  static bool isNetworkSource(const QString& src);
  static bool isAllowedNetworkAddress(const QString& src);

  // The signed address of a link, none for a link that needs no signing.
  // A seam that start-up fills; empty, every link is fetched as it is.
  using LinkSigner = std::function<std::optional<QString>(const QString& link)>;
  static lumo::Seam<LinkSigner>& linkSigner();

 private:
  ImageCache();
  static QString keyOf(const QString& src, const QSize& decodeSize);
  QNetworkAccessManager* network();
  QFuture<QImage> finish(const QString& key, QFuture<QImage> decoded);
  // The body of a GET (empty on failure); `src` names it in the log.
  QFuture<QByteArray> fetch(const QNetworkRequest& request, const QString& src);
  // A signed cover: from the disk cache under `src`, or fetched at `address`
  // and stored under `src`.
  QFuture<QByteArray> fetchSigned(const QString& src, const QString& address, const QMap<QString, QString>& headers);

  QCache<QString, QImage> memory_;
  QHash<QString, QFuture<QImage>> pending_;
  QNetworkAccessManager* network_ = nullptr;
  class QNetworkDiskCache* disk_ = nullptr;
};
