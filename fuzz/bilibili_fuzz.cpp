// The video site's answer readers: any bytes as the JSON answer of the
// device identifiers, a search, a video's detail and its play URL (each
// stream quality), and the object itself as a search result and a stream.
// A stream picked is always an http or https address.

#include "answer_fuzz.h"
#include "api/bilibili/bilibili_answers.h"

#include <QUrl>

namespace {

using bilibili_api::BadAnswer;
using lumo::fuzz::tolerate;

void checkAddress(const QString& address) {
  const QString scheme = QUrl(address).scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) lumo::fuzz::broken("a stream not on the web");
}

void readStreams(const QVariantMap& data) {
  for (int quality : {0, 1, 2, 3}) {
    tolerate<BadAnswer>([&] {
      const bilibili_api::Streams streams = bilibili_api::pickStreams(data, quality);
      checkAddress(streams.audio);
      if (streams.video) checkAddress(*streams.video);
    });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto answer = lumo::fuzz::jsonObjectOf(lumo::fuzz::bytesOf(data, size));
  if (!answer) return 0;
  const QVariantMap map = answer->toVariantMap();
  tolerate<BadAnswer>([&] {
    if (const auto ids = bilibili_api::deviceIdsOf(map)) (void)bilibili_api::cookieOf(*ids);
  });
  tolerate<BadAnswer>([&] { bilibili_api::searchResultsOf(map); });
  tolerate<BadAnswer>([&] { bilibili_api::BilibiliItem::fromJson(map); });
  tolerate<BadAnswer>([&] {
    const QVariantMap detail = bilibili_api::dataOf(map);
    tolerate<BadAnswer>([&] { bilibili_api::videoPagesOf(detail); });
    readStreams(detail);
  });
  readStreams(map);
  (void)bilibili_api::getUrl(map);
  return 0;
}
