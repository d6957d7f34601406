#include "ui/kit/control_kit/image_cache.h"

#include "foundation/closing.h"
#include "foundation/future_ops.h"
#include "foundation/log.h"
#include "ui/kit/control_kit/assets.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUrl>

#include <memory>
#include <type_traits>

namespace {

// Decodes run on a pool of their own. Qt's raster engine hands the parts of
// a large fill or blend to the global pool and waits for them on the UI
// thread: with decodes queued there, a frame waited for covers to finish.
QThreadPool& decoders() {
  static QThreadPool* const pool = [] {
    auto* p = new QThreadPool;  // never destroyed: a decode may still run at exit
    p->setExpiryTimeout(30000);
    return p;
  }();
  return *pool;
}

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

void ImageCache::clear() {
  memory_.clear();
  failures_.clear();
}

ImageCache::Clock ImageCache::setClock(Clock clock) { return std::exchange(clock_, std::move(clock)); }

qint64 ImageCache::now() const {
  if (clock_) return clock_();
  static const QElapsedTimer steady = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return steady.elapsed();
}

ImageCache::Signing ImageCache::signingOf(const QString& src) const {
  return *linkSigner() ? (*linkSigner())(src) : Signing{};
}

bool ImageCache::isFailing(const QString& src) const {
  const auto it = failures_.constFind(src);
  if (it == failures_.constEnd()) return false;
  // Refused links cost nothing to ask about: they come back as soon as their server logs in.
  if (it->refused) return signingOf(src).outcome == Signing::Outcome::refused;
  return now() < it->retryAt;
}

void ImageCache::remember(const QString& src) {
  Failure& f = failures_[src];
  f.refused = false;
  f.count = std::min(f.count + 1, 32);
  qint64 wait = kFirstRetryMs;
  for (int i = 1; i < f.count && wait < kLastRetryMs; ++i) wait *= 2;
  f.retryAt = now() + std::min(wait, kLastRetryMs);
}

QNetworkAccessManager* ImageCache::network() {
  if (!network_) {
    if (!closer_) {
      closer_ = true;
      // At the end: the open fetches fail (their loads settle with a null
      // picture), then the network manager and its threads go while the
      // application still stands.
      lumo::addCloser("cover fetches", [this] {
        if (!network_) return false;
        const auto open = network_->findChildren<QNetworkReply*>();
        bool running = false;
        for (QNetworkReply* reply : open) {
          if (reply->isRunning()) {
            reply->abort();
            running = true;
          }
        }
        if (running) return true;  // their completions are delivered before the next round
        delete network_;
        network_ = nullptr;
        disk_ = nullptr;
        return false;
      });
    }
    network_ = new QNetworkAccessManager(this);
    disk_ = new QNetworkDiskCache(network_);
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images");
    QDir().mkpath(dir);
    disk_->setCacheDirectory(dir);
    disk_->setMaximumCacheSize(kDiskLimitBytes);
    network_->setCache(disk_);
  }
  return network_;
}

QImage ImageCache::accept(const QString& key, const QString& src, const Decoded& d) {
  settle(src, d);
  if (d.image.isNull()) {
    // A failed fetch was logged with its reason, once for every size.
    const bool fetchFailed = d.body && !d.body->fromDisk && d.body->bytes.isEmpty();
    if (!fetchFailed) Log::e(QStringLiteral("图片无法读取: ") + src);
    return d.image;
  }
  const qint64 cost = d.image.sizeInBytes();
  if (cost <= memory_.maxCost()) memory_.insert(key, new QImage(d.image), cost);
  return d.image;
}

QFuture<QImage> ImageCache::underWay(const QString& key) {
  auto promise = std::make_shared<QPromise<QImage>>();
  promise->start();
  pending_.insert(key, promise);
  return promise->future();
}

void ImageCache::hand(const QString& key, const QString& src, const Decoded& d) {
  const Handover promise = pending_.take(key);
  const QImage image = accept(key, src, d);
  if (promise) {
    promise->addResult(image);
    promise->finish();
  }
}

void ImageCache::decodeThenHand(const QString& key, const QString& src, std::function<Decoded()> decode) {
  // One posted call hands the picture over: a future watcher on this thread
  // would cost an object and three events for every cover, and the UI
  // thread turns a page of covers over together. The call carries no
  // promise: one still queued at exit is dropped with the application's
  // events, and an unfinished promise dropped there would post its
  // cancellation into the queue being emptied.
  decoders().start([this, key, src, decode = std::move(decode)] {
    QMetaObject::invokeMethod(
        this, [this, key, src, d = decode()] { hand(key, src, d); }, Qt::QueuedConnection);
  });
}

void ImageCache::settle(const QString& src, const Decoded& d) {
  if (d.body) {
    // One body is one outcome of its link, however many sizes decode it.
    if (d.body->settled) return;
    d.body->settled = true;
    // The first decode of a body ends its sharing: from now on the disk (or
    // the remembered failure) answers.
    if (auto it = bodies_.find(src); it != bodies_.end() && it->isFinished() && it->result() == d.body)
      bodies_.erase(it);
    if (d.image.isNull() && d.body->fromDisk) {
      // A stored body that does not decode is not the link's fault: drop it
      // and let the next load fetch the link again.
      if (disk_) disk_->remove(QUrl(src));
      return;
    }
    if (!d.image.isNull() && !d.body->fromDisk) store(src, d.body->bytes);
  }
  if (d.image.isNull()) remember(src);
  else failures_.remove(src);
}

void ImageCache::store(const QString& src, const QByteArray& bytes) {
  if (!disk_) return;
  QNetworkCacheMetaData meta;
  meta.setUrl(QUrl(src));
  meta.setSaveToDisk(true);
  if (QIODevice* out = disk_->prepare(meta)) {
    out->write(bytes);
    disk_->insert(out);
  }
}

QFuture<ImageCache::BodyPtr> ImageCache::fetch(QNetworkRequest request, const QString& src, net::Carries carries) {
  net::prepare(request);
  QNetworkReply* reply = network()->get(request);
  // The guard lives as long as the reply's connection: time, size and the
  // redirect rule of every request of the program.
  auto guard = std::make_shared<net::ReplyGuard>(reply, kFetchLimits, carries);
  auto promise = std::make_shared<QPromise<BodyPtr>>();
  promise->start();
  connect(reply, &QNetworkReply::finished, this, [reply, guard, promise, src] {
    reply->deleteLater();
    auto body = std::make_shared<Body>();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!guard->failure().isEmpty() || reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
      // The link as stored: the fetched address may carry a token.
      const QString why = !guard->failure().isEmpty() ? guard->failure()
                          : reply->error() != QNetworkReply::NoError ? reply->errorString()
                                                                      : QStringLiteral("HTTP %1").arg(status);
      Log::e(QStringLiteral("图片下载失败: ") + src + QStringLiteral(" ") + Log::redact(why));
    } else {
      body->bytes = reply->readAll();
    }
    promise->addResult(body);
    promise->finish();
  });
  return promise->future();
}

QFuture<ImageCache::BodyPtr> ImageCache::bodyOf(const QString& src, const Signing& signing,
                                                const QMap<QString, QString>& headers) {
  if (auto it = bodies_.constFind(src); it != bodies_.constEnd()) return *it;
  if (lumo::closing()) return QtFuture::makeReadyFuture(std::make_shared<Body>());  // nothing new at the end
  network();  // makes the disk cache
  QFuture<BodyPtr> body;
  if (std::unique_ptr<QIODevice> stored{disk_->data(QUrl(src))}) {
    body = QtFuture::makeReadyFuture(std::make_shared<Body>(Body{stored->readAll(), true}));
  } else {
    const bool signedAddress = signing.outcome == Signing::Outcome::signedAddress;
    QMap<QString, QString> sent = headers;
    if (signedAddress) sent.insert(signing.headers);
    QNetworkRequest request = requestWith(signedAddress ? signing.address : src, sent);
    // A header we add (a token, a cookie) or a signed address never follows
    // a redirect to another server; a plain link may, never down to http.
    const net::Carries carries = signedAddress || !sent.isEmpty() ? net::Carries::credentials : net::Carries::nothing;
    // The disk keeps bodies under the link once they decode, never what the
    // network layer would store on its own (a signed address, an error answer).
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    body = fetch(request, src, carries);
  }
  bodies_.insert(src, body);
  return body;
}

QFuture<QImage> ImageCache::load(const QString& src, const QMap<QString, QString>& headers, const QSize& decodeSize) {
  const QString key = keyOf(src, decodeSize);
  if (const QImage* img = memory_.object(key)) return QtFuture::makeReadyFuture(*img);
  if (auto it = pending_.constFind(key); it != pending_.constEnd()) return (*it)->future();

  if (src.isEmpty() || isFailing(src)) return QtFuture::makeReadyFuture(QImage());

  if (src.startsWith(QLatin1String("assets"))) {
    return QtFuture::makeReadyFuture(accept(key, src, Decoded{assets::load(src, decodeSize), nullptr}));
  }

  if (isNetworkSource(src)) {
    if (!isAllowedNetworkAddress(src)) {
      Log::e(QStringLiteral("只从 http/https 地址读取图片: ") + src);
      remember(src);
      return QtFuture::makeReadyFuture(QImage());
    }
    const Signing signing = signingOf(src);
    if (signing.outcome == Signing::Outcome::refused) {
      Log::e(QStringLiteral("图片的服务器未登录，不下载: ") + src);
      Failure& f = failures_[src];
      f.refused = true;
      return QtFuture::makeReadyFuture(QImage());
    }
    // The loads of every size share the body; a body that failed has
    // nothing to decode and settles here, without a worker: the covers of
    // an unreachable server fail together, a hundred at a time.
    QFuture<QImage> done = underWay(key);
    lumo::continueOn(this, bodyOf(src, signing, headers), [this, key, src, decodeSize](BodyPtr body) {
      if (body->bytes.isEmpty()) {
        hand(key, src, Decoded{QImage(), std::move(body)});
        return;
      }
      decodeThenHand(key, src, [body = std::move(body), decodeSize] {
        return Decoded{decodeBytes(body->bytes, decodeSize), body};
      });
    });
    return done;
  }

  QFuture<QImage> done = underWay(key);
  decodeThenHand(key, src, [src, decodeSize] { return Decoded{decodeFile(src, decodeSize), nullptr}; });
  return done;
}
