// The track converters (database/audio_ex.h) over what the drives, the
// media servers, Netease and the video site list: any bytes, when they are a
// JSON object, as one entry of each source, its "songs" / "pages" lists as
// Netease's songs and a video's pages. A converter may refuse an entry with
// ConvertError only.

#include "answer_fuzz.h"
#include "database/audio_ex.h"

#include <QJsonArray>

namespace {

using lumo::fuzz::tolerate;

const AudioEx::MediaServerLinks kLinks{
    [](const QString& id) { return QStringLiteral("http://127.0.0.1:1/Audio/") + id + QStringLiteral("/stream"); },
    [](const QJsonObject&) { return std::optional<QString>(QStringLiteral("http://127.0.0.1:1/cover")); },
    [](const QString& id) { return std::optional<QString>(QStringLiteral("http://127.0.0.1:1/c?id=") + id); }};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lumo::fuzz::quietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto entry = lumo::fuzz::jsonObjectOf(lumo::fuzz::bytesOf(data, size));
  if (!entry) return 0;
  const QJsonObject& o = *entry;
  tolerate<ConvertError>([&] { AudioEx::fromAlistJson(o); });
  tolerate<ConvertError>([&] { AudioEx::fromBaiduFile(o); });
  tolerate<ConvertError>([&] { AudioEx::fromPan123File(o, {{QStringLiteral("fileId"), o.value(QLatin1String("FileId"))}}); });
  tolerate<ConvertError>([&] { AudioEx::fromQuarkFile(o); });
  tolerate<ConvertError>([&] { AudioEx::fromJellyfin(o, kLinks); });
  tolerate<ConvertError>([&] { AudioEx::fromEmby(o, kLinks); });
  tolerate<ConvertError>([&] { AudioEx::fromNeteJsons(o.value(QLatin1String("songs")).toArray()); });
  tolerate<ConvertError>([&] {
    const AudioEx::BiliItem item{o.value(QLatin1String("author")).toString(), o.value(QLatin1String("bvid")).toString(),
                                 o.value(QLatin1String("aid")).toInteger()};
    const QJsonValue cid = o.value(QLatin1String("cid"));
    AudioEx::fromBiliJsons(item, o.value(QLatin1String("pages")).toArray(),
                           cid.isDouble() ? std::optional<qint64>(cid.toInteger()) : std::nullopt,
                           o.value(QLatin1String("pic")).toString());
  });
  return 0;
}
