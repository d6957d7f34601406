/*
 * Takes a reply from raw bytes to its envelope in fixed steps: content type, charset, text, JSON,
 * "subsonic-response". The first step that fails throws an ApiError, so later steps can rely on
 * the earlier ones. An envelope that reports a failure is still returned as it is; serverError is
 * the separate call that puts its error into words.
 */
#include "api/subsonic/subsonic_reply.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QList>
#include <QStringDecoder>

namespace subsonic {
namespace {

// The parameter name matches in any case and the value comes back in lower case without quotes:
// application/json; Charset="UTF-8" gives utf-8. Empty when no charset is named.
QString charsetOf(const QByteArray& contentType) {
  for (const QByteArray& part : contentType.split(';')) {
    const QByteArray p = part.trimmed();
    if (p.toLower().startsWith("charset=")) {
      QByteArray value = p.mid(8).trimmed();
      // The size test keeps a lone quote from counting as both the opening and the closing one.
      if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
      return QString::fromLatin1(value).toLower();
    }
  }
  return {};
}

}  // namespace

QJsonObject decodeReply(const QByteArray& body, const QByteArray& contentType) {
  // Parameters are cut off first, so "json" must stand in the type itself. An empty header leaves
  // an empty type and is refused.
  const QByteArray mime = contentType.split(';').value(0).trimmed().toLower();
  if (!mime.contains("json"))
    throw ApiError(QStringLiteral("unexpected content type \"%1\"").arg(QString::fromLatin1(mime)));

  // JSON is UTF-8 unless the server names something else; the text is decoded
  // once here and never again by the readers.
  const QString charset = charsetOf(contentType);
  // Each charset branch fills one of these two; utf8 left null means that text still has to be
  // converted.
  QString text;
  QByteArray utf8;
  if (charset.isEmpty() || charset == QLatin1String("utf-8") || charset == QLatin1String("utf8")) {
    // Already what the JSON parser reads: checked, not converted there and back.
    // A leading byte order mark is dropped, as a UTF-8 decoder would.
    utf8 = body.startsWith("\xEF\xBB\xBF") ? body.mid(3) : body;
    if (!utf8.isValidUtf8()) throw ApiError(QStringLiteral("reply is not valid UTF-8"));
  } else if (charset == QLatin1String("us-ascii") || charset == QLatin1String("ascii")) {
    // fromLatin1 accepts any byte, so bytes above 0x7f have to be caught before it.
    for (char ch : body)
      if (static_cast<unsigned char>(ch) > 0x7f) throw ApiError(QStringLiteral("reply is not valid ASCII"));
    text = QString::fromLatin1(body);
  } else if (charset == QLatin1String("iso-8859-1") || charset == QLatin1String("latin1") ||
             charset == QLatin1String("latin-1")) {
    text = QString::fromLatin1(body);
  } else {
    // Stateless makes a character cut off at the end of the body an error instead of input held
    // back for a next call.
    QStringDecoder decoder(charset.toLatin1().constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid()) throw ApiError(QStringLiteral("unknown charset \"%1\"").arg(charset));
    // The assignment to text runs the conversion, so hasError tells something only after it.
    text = decoder(body);
    if (decoder.hasError()) throw ApiError(QStringLiteral("reply is not valid %1").arg(charset));
  }

  QJsonParseError error;
  if (utf8.isNull()) utf8 = text.toUtf8();
  const QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
  if (error.error != QJsonParseError::NoError)
    throw ApiError(QStringLiteral("reply is not JSON: %1").arg(error.errorString()));
  if (!doc.isObject()) throw ApiError(QStringLiteral("reply is not a JSON object"));
  const QJsonValue envelope = doc.object().value(QStringLiteral("subsonic-response"));
  if (!envelope.isObject()) throw ApiError(QStringLiteral("reply has no \"subsonic-response\""));
  return envelope.toObject();
}

std::optional<QString> serverError(const QJsonObject& envelope) {
  const QJsonValue error = envelope.value(QStringLiteral("error"));
  if (!error.isObject()) return std::nullopt;
  const QJsonObject e = error.toObject();
  const QJsonValue code = e.value(QStringLiteral("code"));
  // Code 40 with message "Denied" gives "error 40: Denied". A code sent as text is used as it
  // stands, and a missing one shows as "?".
  return QStringLiteral("error %1: %2")
      .arg(code.isDouble() ? QString::number(code.toInteger()) : code.toString(QStringLiteral("?")),
           e.value(QStringLiteral("message")).toString());
}

}  // namespace subsonic
