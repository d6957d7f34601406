/*
 * Resolves a stored fid to a playable link: it posts the fid to the drive, reads the link from the
 * answer, and filters the client's headers by that link's scheme and host before handing both on.
 */
#include "sources/cloud/quark_links.h"

#include "api/quark/quark_answers.h"
#include "foundation/storage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace source {

QCoro::Task<MediaSource> QuarkLinks::resolve(StoredTrack track) {
  // The coroutine's own reference keeps the drive alive across the await, since its headers are
  // read afterwards.
  const std::shared_ptr<QuarkDrive> drive = drive_;
  const QByteArray request =
      QJsonDocument(QJsonObject{{QStringLiteral("fids"), QJsonArray{track.url}}}).toJson(QJsonDocument::Compact);
  auto asking = drive->post(QStringLiteral("/1/clouddrive/file/download?fr=pc&pr=ucpro"), request);
  const QByteArray body = co_await std::move(asking);
  const QString link = quark::downloadUrlOf(jsonObjectOf(body, "Quark answer"));
  co_return MediaSource{link, std::nullopt, quarkHeadersFor(link, drive->headers())};
}

QMap<QString, QString> quarkHeadersFor(const QString& link, QMap<QString, QString> headers) {
  const QUrl url(link);
  const QString host = url.host().toLower();
  bool trusted = false;
  if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && !host.isEmpty()) {
    for (QString domain : sQuarkDomains().get().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      domain = domain.trimmed().toLower();
      // The added dot limits the suffix match to whole labels: for the domain "a.b", the host
      // "x.a.b" matches and "xa.b" does not.
      if (!domain.isEmpty() && (host == domain || host.endsWith(QLatin1Char('.') + domain))) trusted = true;
    }
  }
  if (!trusted) {
    headers.remove(QStringLiteral("Cookie"));
    headers.remove(QStringLiteral("Referer"));
  }
  return headers;
}

}  // namespace source
