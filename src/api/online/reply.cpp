#include "api/online/reply.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QString>

namespace music_api {

QList<QByteArray> Reply::headerValues(const QByteArray& name) const {
  QList<QByteArray> values;
  for (const auto& [n, v] : headers)
    if (sameHeaderName(n, name)) values.append(v);
  return values;
}

bool sameHeaderName(const QByteArray& a, const QByteArray& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QVariant replyData(const QByteArray& body, const QByteArray& contentType) {
  if (body.isEmpty()) return {};
  if (contentType.toLower().contains("json")) {
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(body, &error);
    // A body that claims JSON but is not stays text: the client's own
    // reading step then reports it as unreadable.
    if (error.error == QJsonParseError::NoError) return doc.toVariant();
  }
  return QString::fromUtf8(body);
}

}  // namespace music_api
