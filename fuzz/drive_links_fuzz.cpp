// The drives' download-link answers as their link resolution reads them:
// the first byte picks the reader (Baidu's file metas, 123pan's download
// info and the address inside its link, Quark's download answer, or
// 123pan's link read from the text itself); the rest is the answer. A 123pan
// address found is always an http or https one.

#include "answer_fuzz.h"
#include "api/baidu/baidu_answers.h"
#include "api/pan123/pan123_answers.h"
#include "api/quark/quark_answers.h"

#include <QJsonDocument>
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
  const QJsonObject object = QJsonDocument::fromJson(answer).object();
  lumo::fuzz::tolerate<baidu::BaiduError, pan123::Pan123Error, quark::QuarkError>([&] {
    switch (data[0] % 4) {
      case 0: (void)baidu::downloadLinkOf(object); break;
      case 1: checkPan123(pan123::realAddressOf(pan123::downloadUrlOf(object))); break;
      case 2: (void)quark::downloadUrlOf(object); break;
      default: checkPan123(pan123::realAddressOf(QString::fromUtf8(answer))); break;
    }
  });
  return 0;
}
