#pragma once

// Shared by the fuzz targets of the servers' answers: the input as bytes
// and as the JSON object the shared HTTP client hands its callers, a quiet
// log, and running a reader that may refuse the answer with its own error.
// Anything else a reader throws (another exception type) escapes and ends
// the run as a crash, as does a sanitizer's report or a broken invariant.

#include "foundation/log.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace lumo::fuzz {

inline QByteArray bytesOf(const uint8_t* data, size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The readers log what they skip: counted, not printed.
inline void quietLog() {
  Log::setSink([](Log::Level, const QString&) {});
}

// What Http::get<QJsonObject> gives for a body: none where it throws (an
// empty body, one that is not JSON, JSON that is not an object).
inline std::optional<QJsonObject> jsonObjectOf(const QByteArray& body) {
  if (body.trimmed().isEmpty()) return std::nullopt;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return doc.object();
}

// Runs `read`; an exception of one of the listed refusal types (a reader's
// own error) is a good outcome.
template <typename Read>
void tolerate(const Read& read) {
  read();
}
template <typename Refusal, typename... More, typename Read>
void tolerate(const Read& read) {
  try {
    tolerate<More...>(read);
  } catch (const Refusal&) {
  }
}

[[noreturn]] inline void broken(const char* what) {
  std::fprintf(stderr, "broken invariant: %s\n", what);
  std::abort();
}

}  // namespace lumo::fuzz
