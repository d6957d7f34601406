#pragma once

// Key rules of the Subsonic reply readers. "req" keys must be present with
// the stated type; "def" keys fall back to a default when missing or null;
// "opt" keys may be absent. A present key of the wrong type always fails:
// a reader either keeps a whole reply or nothing of it.

#include "api/subsonic/subsonic_request.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <cmath>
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

// A payload that a reply cannot do without.
inline QJsonObject reqPayload(const QJsonObject& envelope, const QString& key) {
  const auto o = optObject(envelope, key);
  if (!o) throw ApiError(QStringLiteral("reply has no \"%1\"").arg(key));
  return *o;
}

// Reads every element of a list named `key` with `read`; an element that is
// not an object fails the whole list.
template <typename Read>
auto readEach(const QJsonArray& list, const QString& key, Read read) {
  QList<std::invoke_result_t<Read, const QJsonObject&>> out;
  out.reserve(list.size());
  for (const QJsonValue& v : list) out.append(read(object(v, key)));
  return out;
}

}  // namespace subsonic::rules
