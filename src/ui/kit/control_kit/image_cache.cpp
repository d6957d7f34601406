#include "ui/kit/control_kit/image_cache.h"

#include "foundation/future_ops.h"
#include "foundation/log.h"
#include "ui/kit/control_kit/assets.h"

#include <QBuffer>
#include <QDir>
#include <QFutureWatcher>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <type_traits>

namespace {

QImage decode(QIODevice* device, const QSize& decodeSize) {
  QImageReader reader(device);
  reader.setAutoTransform(true);
  const QSize full = reader.size();
  QSize target = decodeSize;
  if (target.isEmpty()) target = QSize(ImageCache::kDefaultMaxSide, ImageCache::kDefaultMaxSide);
  if (full.isValid() && (full.width() > target.width() || full.height() > target.height()))
    reader.setScaledSize(full.scaled(target, Qt::KeepAspectRatioByExpanding).boundedTo(full));
  QImage img = reader.read();
  if (img.isNull()) return img;
  // The reader cannot always scale while decoding; bound the result anyway.
  if (img.width() > target.width() * 2 || img.height() > target.height() * 2)
    img = img.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  return img;
}

QImage decodeFile(const QString& path, const QSize& decodeSize) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return decode(&file, decodeSize);
}

QImage decodeBytes(QByteArray bytes, const QSize& decodeSize) {
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  return decode(&buffer, decodeSize);
}

QNetworkRequest requestWith(const QString& address, const QMap<QString, QString>& headers) {
  QNetworkRequest request{QUrl(address)};
  for (auto it = headers.cbegin(); it != headers.cend(); ++it) request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
  return request;
}

}  // namespace

ImageCache::ImageCache() { memory_.setMaxCost(kMemoryLimitBytes); }

ImageCache& ImageCache::instance() {
  static ImageCache* cache = new ImageCache;  // for the process
  return *cache;
}

lumo::Seam<ImageCache::LinkSigner>& ImageCache::linkSigner() {
  static lumo::Seam<LinkSigner> signer;
  return signer;
}

bool ImageCache::isNetworkSource(const QString& src) { return src.startsWith(QLatin1String("http")); }

bool ImageCache::isAllowedNetworkAddress(const QString& src) {
  const QUrl url(src);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString ImageCache::keyOf(const QString& src, const QSize& s) {
  return src + QStringLiteral("|%1x%2").arg(s.width()).arg(s.height());
}

std::optional<QImage> ImageCache::cached(const QString& src, const QSize& decodeSize) const {
  if (const QImage* img = memory_.object(keyOf(src, decodeSize))) return *img;
  return std::nullopt;
}

QNetworkAccessManager* ImageCache::network() {
  if (!network_) {
    network_ = new QNetworkAccessManager(this);
    disk_ = new QNetworkDiskCache(network_);
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images");
    QDir().mkpath(dir);
    disk_->setCacheDirectory(dir);
    disk_->setMaximumCacheSize(kDiskLimitBytes);
    network_->setCache(disk_);
    network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    network_->setTransferTimeout(30000);
  }
  return network_;
}

QFuture<QImage> ImageCache::finish(const QString& key, QFuture<QImage> decoded) {
  QFuture<QImage> done = lumo::continueOn(this, std::move(decoded), [this, key](QImage img) {
    pending_.remove(key);
    if (img.isNull()) {
      Log::e(QStringLiteral("图片无法读取: ") + key.section(QLatin1Char('|'), 0, 0));
      return img;
    }
    const qint64 cost = img.sizeInBytes();
    if (cost <= memory_.maxCost()) memory_.insert(key, new QImage(img), cost);
    return img;
  });
  // A load that was already finished is done by now; only loads still under
  // way are shared with later callers.
  if (!done.isFinished()) pending_.insert(key, done);
  return done;
}

QFuture<QByteArray> ImageCache::fetch(const QNetworkRequest& request, const QString& src) {
  QNetworkReply* reply = network()->get(request);
  auto promise = std::make_shared<QPromise<QByteArray>>();
  promise->start();
  connect(reply, &QNetworkReply::finished, this, [reply, promise, src] {
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || (status != 0 && status >= 400)) {
      // The link as stored: the fetched address may carry a token.
      Log::e(QStringLiteral("图片下载失败: ") + src + QStringLiteral(" ") + Log::redact(reply->errorString()));
      promise->addResult(QByteArray());
    } else {
      promise->addResult(reply->readAll());
    }
    promise->finish();
  });
  return promise->future();
}

QFuture<QByteArray> ImageCache::fetchSigned(const QString& src, const QString& address,
                                            const QMap<QString, QString>& headers) {
  network();  // makes the disk cache
  if (std::unique_ptr<QIODevice> stored{disk_->data(QUrl(src))}) return QtFuture::makeReadyFuture(stored->readAll());

  QNetworkRequest request = requestWith(address, headers);
  // The signed address must not become a cache entry of its own.
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  QPointer<QNetworkDiskCache> disk = disk_;
  return lumo::continueOn(this, fetch(request, src), [disk, src](QByteArray bytes) {
    if (bytes.isEmpty() || !disk) return bytes;
    QNetworkCacheMetaData meta;
    meta.setUrl(QUrl(src));
    meta.setSaveToDisk(true);
    if (QIODevice* out = disk->prepare(meta)) {
      out->write(bytes);
      disk->insert(out);
    }
    return bytes;
  });
}

QFuture<QImage> ImageCache::load(const QString& src, const QMap<QString, QString>& headers, const QSize& decodeSize) {
  const QString key = keyOf(src, decodeSize);
  if (const QImage* img = memory_.object(key)) return QtFuture::makeReadyFuture(*img);
  if (auto it = pending_.constFind(key); it != pending_.constEnd()) return *it;

  if (src.isEmpty()) return QtFuture::makeReadyFuture(QImage());

  if (src.startsWith(QLatin1String("assets"))) {
    return finish(key, QtFuture::makeReadyFuture(assets::load(src, decodeSize)));
  }

  if (isNetworkSource(src)) {
    if (!isAllowedNetworkAddress(src)) {
      Log::e(QStringLiteral("只从 http/https 地址读取图片: ") + src);
      return QtFuture::makeReadyFuture(QImage());
    }
    QFuture<QByteArray> bytes;
    if (const std::optional<QString> address = *linkSigner() ? (*linkSigner())(src) : std::nullopt) {
      bytes = fetchSigned(src, *address, headers);
    } else {
      QNetworkRequest request = requestWith(src, headers);
      request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
      bytes = fetch(request, src);
    }
    QFuture<QImage> decoded = bytes.then(QtFuture::Launch::Async, [decodeSize](QByteArray data) {
      return data.isEmpty() ? QImage() : decodeBytes(std::move(data), decodeSize);
    });
    return finish(key, decoded);
  }

  return finish(key, QtConcurrent::run(decodeFile, src, decodeSize));
}
