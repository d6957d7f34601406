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
// token reaches the disk, and a new salt does not make a new entry. A link
// the signer refuses (a media server's link while that server is not logged
// in) is not fetched at all: it fails at once, and stays failed until the
// signer takes it.
//
// One body per link: the loads of a link at several decode sizes share one
// fetch (or one disk read) and decode it at each size. The disk keeps only
// bodies that decoded as a picture (a server's error answer is never stored),
// under the link, whatever caching the server asks for; a stored body that no
// longer decodes is dropped when met and fetched again.
//
// Failures are remembered per source (network link or file): a failed source
// answers a null image at once, without a request, for a while that starts at
// `kFirstRetryMs` and doubles with every further failure up to
// `kLastRetryMs`; the next load after that tries again. A success forgets the
// failures. Views that paint covers ask `isFailing` and show their
// placeholder instead of loading again on every paint.
//
// Only http and https addresses are fetched; any other scheme fails. A fetch
// runs under the rules of every request of the program (foundation/
// reply_guard.h) with `kFetchLimits`: it ends within 30 s, a body longer than
// 16 MiB is cut off, and a link sent with a header or a signature never
// follows a redirect to another server. Files
// are read and pictures decoded on worker threads of the cache's own, never
// the global pool's, whose threads Qt's painting borrows and waits for (a
// failed fetch, with nothing to decode, settles without one); `load` must be called on the UI
// thread and its future finishes there. A failed load gives a null image
// and is logged: a failed fetch once, with its reason, whatever the number
// of sizes waiting for it.

#include "foundation/reply_guard.h"
#include "foundation/seam.h"

#include <QCache>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QPromise>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;

class ImageCache : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kMemoryLimitBytes = 64LL * 1024 * 1024;
  static constexpr qint64 kDiskLimitBytes = 256LL * 1024 * 1024;
  static constexpr int kDefaultMaxSide = 1024;
  static constexpr qint64 kFirstRetryMs = 10'000;
  static constexpr qint64 kLastRetryMs = 10 * 60'000;
  static constexpr net::Limits kFetchLimits{15'000, 30'000, std::nullopt, 16LL * 1024 * 1024};

  static ImageCache& instance();

  // `src`: an "http"/"https" address, an "assets/..." name or a local path.
  // `decodeSize`: the largest size the picture is needed at, in device pixels.
  // `headers` go with a fetch this load starts; a load that joins a fetch
  // under way (or finds the body on disk) sends nothing of its own.
  QFuture<QImage> load(const QString& src, const QMap<QString, QString>& headers = {},
                       const QSize& decodeSize = {});
  // The decoded picture when it is in memory already.
  std::optional<QImage> cached(const QString& src, const QSize& decodeSize = {}) const;
  // Whether `src` failed and is not to be tried yet: `load` answers a null
  // image at once.
  bool isFailing(const QString& src) const;
  // How many network bodies are being fetched or decoded for the first time.
  int bodiesUnderWay() const { return int(bodies_.size()); }

  qint64 memoryBytes() const { return memory_.totalCost(); }
  qint64 memoryLimit() const { return memory_.maxCost(); }
  int count() const { return memory_.count(); }
  void setMemoryLimit(qint64 bytes) { memory_.setMaxCost(bytes); }
  // Drops the decoded pictures and the remembered failures (the disk stays).
  void clear();

  static bool isNetworkSource(const QString& src);
  static bool isAllowedNetworkAddress(const QString& src);

  // What a link is fetched as: itself, a signed address, or nothing at all.
  struct Signing {
    enum class Outcome { asIs, signedAddress, refused };
    Outcome outcome = Outcome::asIs;
    QString address;  // with signedAddress
    QMap<QString, QString> headers;  // with signedAddress: sent with it (a token header)

    static Signing signedAs(const QString& address, const QMap<QString, QString>& headers = {}) {
      return {Outcome::signedAddress, address, headers};
    }
    static Signing refusal() { return {Outcome::refused, {}, {}}; }
  };
  // A seam that start-up fills; empty, every link is fetched as it is.
  using LinkSigner = std::function<Signing(const QString& link)>;
  static lumo::Seam<LinkSigner>& linkSigner();

  // Milliseconds of a steady clock: when a failed source may be tried again.
  // The default is QElapsedTimer's; tests install their own. Returns the
  // previous clock; an empty one restores the default.
  using Clock = std::function<qint64()>;
  Clock setClock(Clock clock);

 private:
  // The bytes of a network link, shared by the loads of every decode size.
  struct Body {
    QByteArray bytes;  // empty when the fetch failed
    bool fromDisk = false;
    bool settled = false;  // its first decode has stored, dropped or remembered it
  };
  using BodyPtr = std::shared_ptr<Body>;
  struct Decoded {
    QImage image;
    BodyPtr body;  // none for files and assets
  };
  struct Failure {
    int count = 0;
    qint64 retryAt = 0;
    bool refused = false;  // by the signer: failing while it refuses
  };

  ImageCache();
  static QString keyOf(const QString& src, const QSize& decodeSize);
  qint64 now() const;
  Signing signingOf(const QString& src) const;
  QNetworkAccessManager* network();
  // A load under way: its promise, kept in `pending_`, finishes on this thread.
  using Handover = std::shared_ptr<QPromise<QImage>>;
  QFuture<QImage> underWay(const QString& key);
  // A finished decode taken in: kept when it fits, its source settled.
  QImage accept(const QString& key, const QString& src, const Decoded& decoded);
  // ... and handed to the callers of the load under way.
  void hand(const QString& key, const QString& src, const Decoded& decoded);
  // `decode` run on a decoding worker, its picture handed over on this thread.
  void decodeThenHand(const QString& key, const QString& src, std::function<Decoded()> decode);
  // What a finished decode teaches about its source: a failure to remember
  // or forget, a body to store or a stored one to drop.
  void settle(const QString& src, const Decoded& decoded);
  void remember(const QString& src);
  // The body of `src`: the one under way, the stored one, or a new fetch.
  QFuture<BodyPtr> bodyOf(const QString& src, const Signing& signing, const QMap<QString, QString>& headers);
  // The body of a GET (empty on failure); `src` names it in the log.
  QFuture<BodyPtr> fetch(QNetworkRequest request, const QString& src, net::Carries carries);
  void store(const QString& src, const QByteArray& bytes);

  QCache<QString, QImage> memory_;
  QHash<QString, Handover> pending_;
  QHash<QString, QFuture<BodyPtr>> bodies_;
  QHash<QString, Failure> failures_;
  Clock clock_;
  QNetworkAccessManager* network_ = nullptr;
  bool closer_ = false;  // the closer that ends the fetches at quit is added
  class QNetworkDiskCache* disk_ = nullptr;
};
