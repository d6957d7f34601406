#pragma once

// A number from outside (a JSON answer, a header) as a whole number: only
// when it is finite, has no fraction and fits, so that no cast of a hostile
// double (1e300, NaN) is undefined. Pure functions, any thread.

#include <QJsonValue>
#include <QVariant>

#include <cmath>
#include <optional>

namespace lumo {

// 2^63 as a double: every double below it (in size) converts to qint64.
inline constexpr double kInt64Bound = 9223372036854775808.0;

inline std::optional<qint64> wholeNumber(double d) {
  if (!std::isfinite(d) || std::trunc(d) != d || d >= kInt64Bound || d < -kInt64Bound) return std::nullopt;
  return static_cast<qint64>(d);
}

// The whole part of `d` when it fits (durations given with a fraction).
inline std::optional<qint64> truncatedNumber(double d) {
  if (!std::isfinite(d)) return std::nullopt;
  return wholeNumber(std::trunc(d));
}

inline std::optional<qint64> wholeNumber(const QJsonValue& v) {
  if (!v.isDouble()) return std::nullopt;
  return wholeNumber(v.toDouble());
}

// A JSON number read into a variant: an integer type as it is, a double
// only when whole and in range.
inline std::optional<qint64> wholeNumber(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
      return v.toLongLong();
    case QMetaType::Double:
      return wholeNumber(v.toDouble());
    default:
      return std::nullopt;
  }
}

}  // namespace lumo
