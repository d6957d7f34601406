#pragma once

// The two logging points of the program.
//
// Debug builds print to stderr; release builds print nothing (a test sink
// still sees every message, redacted, in any build; without a sink a release
// build skips the redaction).
// Every message passes through `Log::redact` first: passwords, tokens,
// Subsonic's `t`/`s`/`p`, and Authorization/Cookie values never reach an
// output, whichever of them appear in a URL, a query, a form or JSON body,
// or a header dump.
//
// Thread-safe: workers may log; the sink is called under a lock.

#include <QString>
#include <QDebug>

#include <functional>

namespace Log {

enum class Level { debug, error };

using Sink = std::function<void(Level, const QString&)>;

void d(const QString& message);
void e(const QString& message);

// Builds a message from any values QDebug can print, space separated.
template <typename... Args>
void d(const Args&... args) {
  QString text;
  QDebug dbg(&text);
  dbg.noquote();
  ((dbg << args), ...);
  d(text.trimmed());
}
template <typename... Args>
void e(const Args&... args) {
  QString text;
  QDebug dbg(&text);
  dbg.noquote();
  ((dbg << args), ...);
  e(text.trimmed());
}

// Masks the values of secret fields in free text: query and form pairs,
// JSON members, header lines, QDebug map dumps, "name: value" text, URL
// user info and bearer tokens.
QString redact(const QString& text);

// Control characters as visible escapes ("\n", "\r", "\x1b"; a tab stays),
// so one message is one line and a file name holding a line break cannot
// forge another. Every message passes through it after `redact`.
QString escapeControls(const QString& text);

// Bytes that are not valid UTF-8 text (a file name from the disk) as
// printable text: ASCII as it is, every other byte as "\xNN".
QString escapeBytes(const QByteArray& bytes);

// Whether a parameter, JSON member or header of this name holds a secret
// (case-insensitive): callers that log structured data mask by name first.
bool isSecretName(const QString& name);

// Replaces the output (tests capture the log this way). Passing an empty
// function restores the console output. Returns the previous sink.
Sink setSink(Sink sink);

}  // namespace Log
