/*
 * Copies an answer with chosen fields replaced and writes answers as JSON text, using the ordered
 * writer so the keys stay in the order given where a QVariantMap would sort them.
 */
#include "api/online/answer.h"

#include "api/online/ordered_json.h"

namespace music_api {

QString toString(MusicSite site) {
  switch (site) {
    case MusicSite::Netease: return QStringLiteral("MusicSite.Netease");
    case MusicSite::KuGou: return QStringLiteral("MusicSite.KuGou");
    case MusicSite::QQ: return QStringLiteral("MusicSite.QQ");
  }
  return {};
}

Answer Answer::copy(const Changes& changes) const {
  Answer next = *this;
  // An unset optional keeps this answer's value, while a set but empty one, such as an empty
  // cookie list, replaces it.
  if (changes.code) next.code = *changes.code;
  if (changes.cookie) next.cookie = *changes.cookie;
  if (changes.data) next.data = *changes.data;
  return next;
}

QString Answer::toJsonText() const {
  QVariantList cookies;
  for (const auto& c : cookie) cookies.append(QString::fromUtf8(c.toRawForm()));
  return orderedJsonText({{"code", code}, {"msg", msg}, {"data", data}, {"cookie", cookies}});
}

QString Answer::toString() const { return orderedJsonText({{"code", code}, {"msg", msg}, {"data", data}}); }

}  // namespace music_api
