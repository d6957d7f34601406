/*
 * Searches Bilibili, lists a video's pages as tracks, resolves a stored source to playable stream
 * links and downloads videos to the video folder. Search and playback send a cookie built from
 * device identifiers, which are fetched on first need and held until forgetDeviceIds(). Hosts are
 * read from the settings at each call, so a change counts from the next one. The identifiers and
 * the table of running downloads are function statics without a lock, so calls belong on one
 * thread.
 */
#include "sources/online/bilibili_service.h"

#include "database/audio_ex.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "foundation/storage.h"

#include <QCoroFuture>
#include <QFuture>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QRegularExpression>
#include <QTimer>

namespace bilibili_service {
namespace {

// Empty means not fetched yet, or forgotten; both make the next cookie() ask again.
std::optional<QVariantMap>& held() {
  static std::optional<QVariantMap> ids;
  return ids;
}

// When the fetch yields nothing, the cookie is built from an empty map and the caller's request
// still goes out; the next call tries the fetch again.
QCoro::Task<QString> cookie() {
  if (!held()) co_await getCookie();
  co_return bilibili_api::cookieOf(held().value_or(QVariantMap()));
}

// The downloads under way, by id: a second ask for an id waits for the first.
QHash<QString, QFuture<QString>>& downloads() {
  static QHash<QString, QFuture<QString>> running;
  return running;
}

QCoro::Task<QString> fetchVideo(QString url, QString path) {
  Http::Options options;
  options.headers = {{"referer", sites().videoSite.toUtf8()}};
  options.connectTimeoutMs = 4000;
  // A silence limit, not a whole-transfer one: a video rarely arrives in 4 s.
  options.receiveTimeoutMs = 4000;
  options.maxBodyBytes = kMaxVideoBytes;
  auto transfer = Http::download(url, path, options);
  co_await std::move(transfer);
  co_return path;
}

// Adapts the free functions to the playback interface. The qualified names are needed:
// unqualified, each call would find the member itself and recurse.
class Media final : public source::BilibiliMedia {
 public:
  QCoro::Task<source::MediaSource> getMediaSource(QString stored) override {
    return bilibili_service::getMediaSource(std::move(stored));
  }
  QCoro::Task<QString> download(QString videoAddress, QString name) override {
    return bilibili_service::download(std::move(videoAddress), std::move(name));
  }
};

}  // namespace

bilibili_api::Sites sites() {
  return {sBilibiliApiHost().get(), sBilibiliVideoSite().get(), sBilibiliSearchSite().get()};
}

QCoro::Task<> getCookie() {
  if (held()) co_return;
  const QString host = sBilibiliApiHost().get();
  if (host.isEmpty()) {
    Log::d("bilibili_service: no API host set, asking for no device identifiers");
    co_return;
  }
  auto request = bilibili_api::fetchDeviceIds(host);
  std::optional<QVariantMap> ids = co_await std::move(request);
  // An answer without identifiers stores nothing, so it is not mistaken for a finished fetch.
  if (ids) held() = std::move(ids);
}

// Refers to the live value, so a reference kept by the caller turns empty after forgetDeviceIds().
const std::optional<QVariantMap>& deviceIds() { return held(); }

void forgetDeviceIds() { held().reset(); }

QCoro::Task<QList<BilibiliItem>> search(QString keyword) {
  // Switched off like the remote switches: nothing asked, nothing found.
  if (sBilibiliApiHost().get().isEmpty()) co_return QList<BilibiliItem>{};
  auto asked = cookie();
  const QString text = co_await std::move(asked);
  auto request = bilibili_api::search(sites(), keyword, text);
  co_return co_await std::move(request);
}

lumo::Stream<QList<BilibiliItem>> watchBilibiliItems(const QString& keyword) {
  lumo::StreamController<QList<BilibiliItem>> out(true);
  // Captures nothing and takes its arguments by value: they are copied into the coroutine's frame
  // and outlive the lambda object, which may be gone while the search is still waiting. Either
  // outcome ends in close(), so a listener gets one list or one error and then the end.
  auto run = [](lumo::StreamController<QList<BilibiliItem>> out, QString keyword) -> QCoro::Task<> {
    try {
      auto request = search(keyword);
      out.add(co_await std::move(request));
    } catch (const std::exception& e) {
      Log::e(QStringLiteral("Bilibili search failed: %1").arg(QString::fromUtf8(e.what())));
      out.addError(failure::cannotReach(QStringLiteral("Bilibili"), e));
    }
    out.close();
  };
  // Started after the first listener is in place (even a failure at once
  // reaches it), so a screen that never listens asks nothing.
  out.setOnListen([weak = out.weak(), keyword, run] {
    // Posted to the event loop with a weak handle, so the pending timer does not keep the stream
    // alive; if the controller is gone by then, no search is sent.
    QTimer::singleShot(0, [weak, keyword, run] {
      if (auto controller = lumo::StreamController<QList<BilibiliItem>>::lock(weak)) run(*controller, keyword);
    });
  });
  return out.stream();
}

QCoro::Task<QVariantMap> getCid(BilibiliItem item) {
  auto request = bilibili_api::view(sBilibiliApiHost().get(), item.bvid, item.aid);
  co_return co_await std::move(request);
}

// Pages, cid and picture come from one view answer, while author, bvid and aid are taken from the
// given item.
QCoro::Task<QList<Audio>> getBilibiliItems(BilibiliItem item) {
  auto request = getCid(item);
  const QVariantMap data = co_await std::move(request);
  const bilibili_api::VideoPages video = bilibili_api::videoPagesOf(data);
  co_return AudioEx::fromBiliJsons(AudioEx::BiliItem{item.author, item.bvid, item.aid}, video.pages, video.cid,
                                   video.pic);
}

QCoro::Task<source::MediaSource> getMediaSource(QString stored) {
  const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8());
  const QJsonObject source = doc.object();
  // Text that is not JSON parses to an empty object and so fails here too, before any request is
  // made.
  if (!source.value(QStringLiteral("params")).isObject() || !source.contains(QStringLiteral("cid")))
    throw bilibili_api::BadAnswer(QStringLiteral("the stored source is not {\"params\", \"cid\"}"));
  const QJsonObject storedParams = source.value(QStringLiteral("params")).toObject();
  Http::Params params;
  // The stored parameters are passed on as they are; cid lies beside them in the stored source, so
  // it is added separately.
  for (auto it = storedParams.begin(); it != storedParams.end(); ++it) params.add(it.key(), it.value().toVariant());
  params.add(QStringLiteral("cid"), source.value(QStringLiteral("cid")).toVariant());
  params.add(QStringLiteral("fnval"), 16);

  auto request = bilibili_api::playUrl(sBilibiliApiHost().get(), params);
  const QVariantMap data = co_await std::move(request);
  const bilibili_api::Streams streams = bilibili_api::pickStreams(data, sMusicQuality().get());

  auto asked = cookie();
  const QString text = co_await std::move(asked);
  const QString bvid = storedParams.value(QStringLiteral("bvid")).toString();
  // The bvid wins when there is one; otherwise the path uses the aid, so aid 123 gives
  // "/video/av123". The path goes into the stream headers.
  const QString videoPath = !bvid.isEmpty()
                                ? QStringLiteral("/video/") + bvid
                                : QStringLiteral("/video/av") + storedParams.value(QStringLiteral("aid")).toVariant().toString();
  co_return source::MediaSource{streams.audio, streams.video,
                                bilibili_api::streamHeaders(sites(), streams.audio, videoPath, text)};
}

QCoro::Task<QString> download(QString url, QString id) {
  static const QRegularExpression plainId(QStringLiteral("^-?[0-9]{1,20}$"));
  // The id becomes the file name, so "-12" is accepted and "a/b" is refused before a path is
  // formed.
  if (!plainId.match(id).hasMatch()) throw bilibili_api::BadAnswer(QStringLiteral("a video id must be a number"));
  const QString folder = sVideoPath().get();
  if (folder.isEmpty()) throw bilibili_api::BadAnswer(QStringLiteral("no video folder is set"));

  // For an unknown id this is only a default future, replaced below. For a running one it is the
  // shared future, and the second caller's url is not used.
  QFuture<QString> future = downloads().value(id);
  if (!downloads().contains(id)) {
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    future = promise->future();
    // Entered before fetch() is called: QCoro tasks start eagerly, so a transfer that ends at once
    // would otherwise remove nothing and leave a finished entry behind.
    downloads().insert(id, future);
    const QString path = folder + QLatin1Char('/') + id + QStringLiteral(".mp4");
    auto fetch = [](QString url, QString path, QString id, std::shared_ptr<QPromise<QString>> promise) -> QCoro::Task<> {
      try {
        auto transfer = fetchVideo(url, path);
        promise->addResult(co_await std::move(transfer));
      } catch (...) {
        // Everyone waiting on the shared future gets this same failure, rethrown from their
        // co_await.
        promise->setException(std::current_exception());
      }
      // Removed before finish() wakes the waiters, so one that asks for the id again starts a new
      // download instead of getting the old result.
      downloads().remove(id);
      promise->finish();
    };
    // The returned task is dropped on purpose: the coroutine runs on by itself and reports through
    // the promise, so the download does not depend on the caller that began it.
    fetch(url, path, id, promise);
  }
  co_return co_await future;
}

std::shared_ptr<source::BilibiliMedia> media() {
  static const auto shared = std::make_shared<Media>();
  return shared;
}

lumo::StateProvider<std::optional<BilibiliItem>>& bilibiliProvider() {
  static lumo::StateProvider<std::optional<BilibiliItem>> p([] { return std::optional<BilibiliItem>{}; });
  return p;
}

}  // namespace bilibili_service
