/*
 * Turns loosely typed JSON values into checked texts, integers, dates and lists. Callers walk to a
 * value with at() and hand the result to a reader. The optional readers give no value for an
 * absent field and throw for a wrong type; the required ones build on them and throw for absence
 * too, so each type rule stands in one place. No state is kept between calls.
 */
#include "api/online/answer_reading.h"

#include <QCoreApplication>
#include <QDate>
#include <QStringList>
#include <QTime>

#include <cmath>

namespace music_api {

QVariant at(const QVariant& value, std::initializer_list<const char*> path) {
  QVariant here = value;
  for (const char* key : path) {
    // Tested before every step, so a text or list in mid-path ends the walk; a missing key gives
    // an invalid QVariant, and an empty path returns the value itself.
    if (here.typeId() != QMetaType::QVariantMap) return {};
    here = here.toMap().value(QString::fromLatin1(key));
  }
  return here;
}

// A JSON null arrives as a valid but null QVariant and a missing key as an invalid one; both count
// as absent.
bool absent(const QVariant& v) { return !v.isValid() || v.isNull(); }

bool hasText(const QVariant& v) { return v.typeId() == QMetaType::QString && !v.toString().trimmed().isEmpty(); }

std::optional<qint64> integerOf(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      return v.toLongLong();
    case QMetaType::Double: {
      // Qt reads a large JSON integer as a double.
      const double d = v.toDouble();
      // 3.0 gives 3, while 3.5, NaN and 9.0e15 give none. Below that bound a double holds whole
      // numbers exactly and the cast cannot overflow.
      if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9.0e15) return qint64(d);
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

std::optional<QString> optionalText(const QVariant& v, const char* name) {
  if (absent(v)) return std::nullopt;
  if (v.typeId() != QMetaType::QString) throw ShapeError(QCoreApplication::translate("Lyrics", "“%1”不是文本").arg(name));
  return v.toString();
}

std::optional<qint64> optionalInteger(const QVariant& v, const char* name) {
  if (absent(v)) return std::nullopt;
  if (auto n = integerOf(v)) return n;
  throw ShapeError(QCoreApplication::translate("Lyrics", "“%1”不是整数").arg(name));
}

QString requiredText(const QVariant& v, const char* name) {
  if (auto text = optionalText(v, name)) return *text;
  throw ShapeError(QCoreApplication::translate("Lyrics", "缺少“%1”").arg(name));
}

qint64 requiredInteger(const QVariant& v, const char* name) {
  if (auto n = optionalInteger(v, name)) return *n;
  throw ShapeError(QCoreApplication::translate("Lyrics", "缺少“%1”").arg(name));
}

QString joined(const QVariant& list, const char* key, const char* name) {
  if (list.typeId() != QMetaType::QVariantList) throw ShapeError(QCoreApplication::translate("Lyrics", "缺少列表“%1”").arg(name));
  QStringList parts;
  // An entry without a text under the key throws, naming the key rather than the list. "A" and "B"
  // give "A/B"; an empty list gives an empty text.
  for (const QVariant& entry : list.toList()) parts << requiredText(at(entry, {key}), key);
  return parts.join(QLatin1Char('/'));
}

std::optional<QDateTime> dateOf(const QString& text) {
  QString iso = text.trimmed();
  // Index 10 is just past a ten-character date: "2004-08-03 10:20:30" becomes
  // "2004-08-03T10:20:30".
  if (iso.size() > 10 && iso[10] == QLatin1Char(' ')) iso[10] = QLatin1Char('T');
  QDateTime date = QDateTime::fromString(iso, Qt::ISODate);
  if (!date.isValid()) date = QDateTime(QDate::fromString(iso, Qt::ISODate), QTime(0, 0));
  if (!date.isValid()) return std::nullopt;
  return date;
}

QDateTime requiredDate(const QVariant& v, const char* name) {
  if (auto date = dateOf(requiredText(v, name))) return *date;
  throw ShapeError(QCoreApplication::translate("Lyrics", "“%1”不是日期").arg(name));
}

QVariantList songsOf(const Answer& answer, std::initializer_list<const char*> path) {
  const QVariant songs = at(answer.data, path);
  if (songs.typeId() != QMetaType::QVariantList) throw ShapeError(QCoreApplication::translate("Lyrics", "回复里没有歌曲列表"));
  return songs.toList();
}

std::optional<QList<QNetworkCookie>> cookiesOf(const Reply& reply) {
  QList<QNetworkCookie> cookies;
  for (const auto& value : reply.headerValues("set-cookie")) {
    const auto parsed = QNetworkCookie::parseCookies(value);
    // One unreadable header discards the cookies read so far; a reply without Set-Cookie gives an
    // empty list instead.
    if (parsed.isEmpty()) return std::nullopt;
    cookies += parsed;
  }
  return cookies;
}

}  // namespace music_api
