#pragma once

// Key rules of the Subsonic reply readers. "req" keys must be present with
// the stated type; "def" keys fall back to a default when missing or null;
// "opt" keys may be absent.
//
// Real servers differ in what they leave out (a song without art has no
// "coverArt", a playlist may have no "changed") and in the JSON types they
// use (ids as numbers, numbers as texts). The "loose" readers take a key of
// another type as absent; `idText` takes an id written as text or integer.
// An entry of a list that still breaks a rule is skipped with a log line
// (`readEach`): one odd song never costs the whole listing.

#include "api/subsonic/subsonic_reply.h"
#include "foundation/log.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <cmath>
#include <initializer_list>
#include <optional>
#include <type_traits>

namespace subsonic::rules {

[[noreturn]] inline void broken(const QString& key, const char* what) {
  throw ApiError(QStringLiteral("reply key \"%1\" %2").arg(key, QLatin1String(what)));
}

inline bool absent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

inline QString text(const QJsonValue& v, const QString& key) {
  if (!v.isString()) broken(key, "is not a text");
  return v.toString();
}

inline qint64 integer(const QJsonValue& v, const QString& key) {
  if (!v.isDouble()) broken(key, "is not an integer");
  const double d = v.toDouble();
  if (std::trunc(d) != d || std::abs(d) > 9.0e15) broken(key, "is not an integer");
  return static_cast<qint64>(d);
}

inline bool boolean(const QJsonValue& v, const QString& key) {
  if (!v.isBool()) broken(key, "is not a bool");
  return v.toBool();
}

inline QJsonObject object(const QJsonValue& v, const QString& key) {
  if (!v.isObject()) broken(key, "is not an object");
  return v.toObject();
}

inline QJsonArray list(const QJsonValue& v, const QString& key) {
  if (!v.isArray()) broken(key, "is not a list");
  return v.toArray();
}

// The three key rules, for any of the readers above.
template <typename Read>
auto requiredKey(const QJsonObject& o, const QString& key, Read read) {
  const QJsonValue v = o.value(key);
  if (absent(v)) broken(key, "is missing");
  return read(v, key);
}
template <typename T, typename Read>
T defaultedKey(const QJsonObject& o, const QString& key, T fallback, Read read) {
  const QJsonValue v = o.value(key);
  return absent(v) ? fallback : read(v, key);
}
template <typename Read>
auto optionalKey(const QJsonObject& o, const QString& key, Read read)
    -> std::optional<decltype(read(QJsonValue(), key))> {
  const QJsonValue v = o.value(key);
  if (absent(v)) return std::nullopt;
  return read(v, key);
}

inline QString reqText(const QJsonObject& o, const QString& key) { return requiredKey(o, key, text); }
inline QString defText(const QJsonObject& o, const QString& key, const QString& fallback = {}) {
  return defaultedKey(o, key, fallback, text);
}
inline std::optional<QString> optText(const QJsonObject& o, const QString& key) { return optionalKey(o, key, text); }

inline qint64 reqInt(const QJsonObject& o, const QString& key) { return requiredKey(o, key, integer); }
inline qint64 defInt(const QJsonObject& o, const QString& key, qint64 fallback = 0) {
  return defaultedKey(o, key, fallback, integer);
}
inline std::optional<qint64> optInt(const QJsonObject& o, const QString& key) { return optionalKey(o, key, integer); }

inline bool reqBool(const QJsonObject& o, const QString& key) { return requiredKey(o, key, boolean); }
inline bool defBool(const QJsonObject& o, const QString& key, bool fallback = false) {
  return defaultedKey(o, key, fallback, boolean);
}

inline std::optional<QJsonObject> optObject(const QJsonObject& o, const QString& key) {
  return optionalKey(o, key, object);
}
inline QJsonArray reqList(const QJsonObject& o, const QString& key) { return requiredKey(o, key, list); }
inline std::optional<QJsonArray> optList(const QJsonObject& o, const QString& key) {
  return optionalKey(o, key, list);
}

// A text, or an integer written as its decimal text; anything else is absent.
inline std::optional<QString> looseText(const QJsonObject& o, const QString& key) {
  const QJsonValue v = o.value(key);
  if (v.isString()) return v.toString();
  if (v.isDouble() && std::trunc(v.toDouble()) == v.toDouble() && std::abs(v.toDouble()) <= 9.0e15)
    return QString::number(static_cast<qint64>(v.toDouble()));
  return std::nullopt;
}
// A whole number, as a JSON number or a text of digits; anything else is absent.
inline std::optional<qint64> looseInt(const QJsonObject& o, const QString& key) {
  const QJsonValue v = o.value(key);
  if (v.isDouble() && std::isfinite(v.toDouble()) && std::abs(v.toDouble()) <= 9.0e15)
    return static_cast<qint64>(std::trunc(v.toDouble()));
  if (v.isString()) {
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    if (ok) return n;
  }
  return std::nullopt;
}
// A key the record cannot do without (an id, a title), as text or integer.
inline QString idText(const QJsonObject& o, const QString& key) {
  const auto t = looseText(o, key);
  if (!t) broken(key, o.contains(key) ? "is not a text" : "is missing");
  return *t;
}
// The first of `keys` that holds a text (Navidrome names an album "name",
// older servers "title" or "album"); `fallback` when none does.
inline QString firstText(const QJsonObject& o, std::initializer_list<const char*> keys, const QString& fallback = {}) {
  for (const char* key : keys)
    if (const auto t = looseText(o, QLatin1String(key))) return *t;
  return fallback;
}

// A payload that a reply cannot do without.
inline QJsonObject reqPayload(const QJsonObject& envelope, const QString& key) {
  const auto o = optObject(envelope, key);
  if (!o) {
    // A failed reply says why; that is what the log needs.
    const auto error = serverError(envelope);
    throw ApiError(QStringLiteral("reply has no \"%1\"%2").arg(key, error ? QStringLiteral(" (%1)").arg(*error) : QString()));
  }
  return *o;
}

// The inner list of a list payload: a missing outer key fails (the server
// answered something else, or an error); a missing inner list is an empty
// list, as servers leave empty lists out.
inline QJsonArray payloadList(const QJsonObject& envelope, const QString& outer, const QString& inner) {
  return optList(reqPayload(envelope, outer), inner).value_or(QJsonArray());
}

// Reads every element of a list named `key` with `read`. An element that is
// not an object or breaks a rule is skipped with a log line.
template <typename Read>
auto readEach(const QJsonArray& list, const QString& key, Read read) {
  QList<std::invoke_result_t<Read, const QJsonObject&>> out;
  out.reserve(list.size());
  for (qsizetype i = 0; i < list.size(); ++i) {
    try {
      out.append(read(object(list.at(i), key)));
    } catch (const ApiError& e) {
      Log::e(QStringLiteral("skipped \"%1\" entry %2 of %3: %4").arg(key).arg(i).arg(list.size()).arg(e.message()));
    }
  }
  return out;
}

}  // namespace subsonic::rules
