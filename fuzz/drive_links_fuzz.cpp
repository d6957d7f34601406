// The drives' download-link answers as playback reads them: the first byte
// picks the reader (Baidu's file metas, 123pan's download info and the
// address inside its link, Quark's download answer, or 123pan's link read
// from the text itself); the rest is the answer. A 123pan address found is
// always an http or https one.

#include "answer_fuzz.h"
#include "playback/drive_links.h"

#include <QUrl>

namespace {

void checkPan123(const QString& address) {
  const QString scheme = QUrl(address, QUrl::StrictMode).scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) lumo::fuzz::broken("a 123pan address off the web");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const QByteArray answer = lumo::fuzz::bytesOf(data + 1, size - 1);
  lumo::fuzz::tolerate<play_sources::SourceError>([&] {
    switch (data[0] % 4) {
      case 0: (void)play_sources::baiduDownloadLink(answer); break;
      case 1: checkPan123(play_sources::pan123Address(play_sources::pan123DownloadUrl(answer))); break;
      case 2: (void)play_sources::quarkDownloadUrl(answer); break;
      default: checkPan123(play_sources::pan123Address(QString::fromUtf8(answer))); break;
    }
  });
  return 0;
}
