/*
 * Passes log messages through redaction and then to one process-wide destination: the installed
 * sink, or the console when there is none. A mutex guards both the replacement of the sink and
 * each delivery, so messages from several threads arrive one at a time.
 */
#include "common/utils/log.h"

#include <QDateTime>
#include <QMutex>
#include <QRegularExpression>

#include <cstdio>

namespace Log {
namespace {

// Created on first use, so logging works even while other statics are still being initialised.
QMutex& sinkMutex() {
  static QMutex mutex;
  return mutex;
}

Sink& currentSink() {
  static Sink sink;
  return sink;
}

void consoleOut(Level level, const QString& message) {
#ifdef NDEBUG
  // With NDEBUG defined nothing is printed; messages then go nowhere unless a sink is installed.
  Q_UNUSED(level);
  Q_UNUSED(message);
#else
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz"));
  const char* tag = level == Level::error ? "E" : "D";
  std::fprintf(stderr, "%s %s %s\n", tag, qPrintable(stamp), message.toUtf8().constData());
#endif
}

void write(Level level, const QString& message) {
  // Redacts before taking the lock, so the pattern work does not hold up other threads.
  const QString safe = redact(message);
  QMutexLocker lock(&sinkMutex());
  if (currentSink()) {
    // Runs with the mutex held, and QMutex is not recursive: a sink that logs or calls setSink on
    // the same thread would deadlock.
    currentSink()(level, safe);
  } else {
    consoleOut(level, safe);
  }
}

// Names whose values are secrets wherever they appear.
constexpr const char* kSecretNames =
    "password|passwd|pwd|p|t|s|token|access_token|refresh_token|accessToken|refreshToken|"
    "api_key|apikey|api_token|secret|client_secret|authorization|cookie|set-cookie|"
    "x-emby-token|x-mediabrowser-token|sessdata|bili_jct";

}  // namespace

void d(const QString& message) { write(Level::debug, message); }
void e(const QString& message) { write(Level::error, message); }

QString redact(const QString& text) {
  // The name must follow "?", "&", ";" or the start of the text and be followed by "=", so the
  // short names do not match inside longer ones: "step=2" stays, while "?u=me&p=x1" becomes
  // "?u=me&p=***".
  static const QRegularExpression query(
      QStringLiteral("([?&;]|^)(%1)=([^&#\\s\"']*)").arg(QLatin1String(kSecretNames)),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression json(
      QStringLiteral("(\"(?:%1)\"\\s*:\\s*)\"((?:[^\"\\\\]|\\\\.)*)\"").arg(QLatin1String(kSecretNames)),
      QRegularExpression::CaseInsensitiveOption);
  // Covers printed maps and pairs, where "{password: abc}" becomes "{password: ***}".
  static const QRegularExpression mapEntry(
      QStringLiteral("((?:^|[{,(\\s])(?:%1)\\s*[:=,]\\s*\"?)([^\",}\\)\\s]+)").arg(QLatin1String(kSecretNames)),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression header(
      QStringLiteral("((?:authorization|cookie|set-cookie|x-emby-authorization|x-emby-token)\\s*:\\s*)([^\\r\\n]+)"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression embyToken(
      QStringLiteral("(Token=\")([^\"]*)(\")"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression userInfo(QStringLiteral("(\\b[a-z][a-z0-9+.-]*://[^/\\s:@]+:)([^@/\\s]+)(@)"),
                                           QRegularExpression::CaseInsensitiveOption);

  QString out = text;
  // Masks up to the end of the line, since header values may contain spaces that would end a
  // mapEntry match.
  out.replace(header, QStringLiteral("\\1***"));
  out.replace(embyToken, QStringLiteral("\\1***\\3"));
  out.replace(json, QStringLiteral("\\1\"***\""));
  out.replace(query, QStringLiteral("\\1\\2=***"));
  out.replace(userInfo, QStringLiteral("\\1***\\3"));
  out.replace(mapEntry, QStringLiteral("\\1***"));
  return out;
}

// Returns the replaced sink so that a caller can put it back later; an empty sink switches back to
// the console.
Sink setSink(Sink sink) {
  QMutexLocker lock(&sinkMutex());
  Sink previous = std::move(currentSink());
  currentSink() = std::move(sink);
  return previous;
}

}  // namespace Log
