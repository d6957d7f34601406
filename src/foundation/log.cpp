#include "foundation/log.h"

#include <algorithm>

#include <QDateTime>
#include <QMutex>
#include <QRegularExpression>

#include <cstdio>

namespace Log {
namespace {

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
  Q_UNUSED(level);
  Q_UNUSED(message);
#else
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz"));
  const char* tag = level == Level::error ? "E" : "D";
  std::fprintf(stderr, "%s %s %s\n", tag, qPrintable(stamp), message.toUtf8().constData());
#endif
}

void write(Level level, const QString& message) {
#ifdef NDEBUG
  {
    // Release builds print nothing: without a sink there is no reader, and
    // the redaction (a dozen compiled patterns) is not worth running.
    QMutexLocker lock(&sinkMutex());
    if (!currentSink()) return;
  }
#endif
  const QString safe = escapeControls(redact(message));
  QMutexLocker lock(&sinkMutex());
  if (currentSink()) {
    currentSink()(level, safe);
  } else {
    consoleOut(level, safe);
  }
}

// Names whose values are secrets wherever they appear: the usual password and
// token fields (any name ending in token/secret/password), Subsonic's salted
// login `t`/`s`/`p`, session cookies of the online services.
const QString& secretNames() {
  static const QString names = QStringLiteral(
      "p|t|s|pw|pwd|pass|passwd|password|passphrase|"
      "[a-z0-9_.-]*(?:token|secret|password|passwd|authorization|credentials?)|"
      "cookie|set-cookie|api[_-]?key|sessdata|bili_jct|music_u|musicu");
  return names;
}

// The same without the one-letter names: in free "name: value" text those
// would hit ordinary words.
const QString& longSecretNames() {
  static const QString names = QStringLiteral(
      "pw|pwd|passwd|password|passphrase|"
      "[a-z0-9_.-]*(?:token|secret|password|passwd|authorization|credentials?)|"
      "cookie|set-cookie|api[_-]?key|sessdata|bili_jct|music_u");
  return names;
}

}  // namespace

QString escapeControls(const QString& text) {
  auto isControl = [](QChar c) {
    const char16_t u = c.unicode();
    return (u < 0x20 && u != u'\t') || u == 0x7F || u == 0x2028 || u == 0x2029;
  };
  if (std::none_of(text.cbegin(), text.cend(), isControl)) return text;
  QString out;
  out.reserve(text.size() + 8);
  for (const QChar c : text) {
    if (!isControl(c)) {
      out += c;
    } else if (c == QLatin1Char('\n')) {
      out += QLatin1String("\\n");
    } else if (c == QLatin1Char('\r')) {
      out += QLatin1String("\\r");
    } else {
      out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
  }
  return out;
}

QString escapeBytes(const QByteArray& bytes) {
  QString out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b < 0x7F && b != '\\') out += QLatin1Char(ch);
    else out += QStringLiteral("\\x%1").arg(b, 2, 16, QLatin1Char('0'));
  }
  return out;
}

void d(const QString& message) { write(Level::debug, message); }
void e(const QString& message) { write(Level::error, message); }

bool isSecretName(const QString& name) {
  static const QRegularExpression exact(QStringLiteral("^(?:%1)$").arg(secretNames()),
                                        QRegularExpression::CaseInsensitiveOption);
  return exact.match(name.trimmed()).hasMatch();
}

QString redact(const QString& text) {
  using RE = QRegularExpression;
  constexpr auto ci = RE::CaseInsensitiveOption;
  // A name starts where no identifier character stands before it.
  const QString lead = QStringLiteral("(?<![A-Za-z0-9_.-])");
  const QString quoted = QStringLiteral("\"(?:[^\"\\\\]|\\\\.)*\"");

  // "Authorization: Bearer x" / "Cookie: a=b; c=d" up to the end of the line.
  static const RE header(QStringLiteral("%1((?:[a-z0-9-]*authorization|cookie|set-cookie|x-emby-token|"
                                        "x-mediabrowser-token)\\s*:\\s*+)(?!\\*\\*\\*(?:[,}\\s]|$))([^\\r\\n]+)")
                             .arg(lead),
                         ci);
  // Emby's MediaBrowser header written on one line: Token="...".
  static const RE embyToken(QStringLiteral("(Token=\")([^\"]*)(\")"), ci);
  // "password":"x", "token": 123 (and the same inside an escaped JSON string).
  static const RE json(QStringLiteral("(\"(?:%1)\"\\s*:\\s*)(%2|-?\\d[\\d.eE+-]*|true|false)")
                           .arg(secretNames(), quoted),
                       ci);
  static const RE escapedJson(
      QStringLiteral("(\\\\\"(?:%1)\\\\\"\\s*:\\s*)\\\\\"(?:[^\"\\\\]|\\\\[^\"])*\\\\\"").arg(secretNames()), ci);
  // QDebug's map and pair forms: ("password", "x"), ("p", QVariant(QString, "x")).
  static const RE debugPair(
      QStringLiteral("(\\(\\s*\"(?:%1)\"\\s*,\\s*)(QVariant\\(\\w+,\\s*(?:%2|[^)]*)\\)|%2|[^)\\s]+)")
          .arg(secretNames(), quoted),
      ci);
  // scheme://user:password@host
  static const RE userInfo(QStringLiteral("(\\b[a-z][a-z0-9+.-]*://[^/\\s:@]+:)([^@/\\s]+)(@)"), ci);
  // Queries, forms and cookie strings: password=x&..., SESSDATA=x; ...
  static const RE assignment(QStringLiteral("%1(%2)=(?!\\*\\*\\*)([^&#\\s\"';]*)").arg(lead, secretNames()), ci);
  // Free text and map dumps: {password: x, user: y}, "token: x".
  static const RE colon(
      QStringLiteral("%1((?:%2)\\s*:\\s*+)(?!\\*\\*\\*)(?![\\s,}\\)\\]]|$)([^,}\\)\\]\\r\\n]+)").arg(lead, longSecretNames()), ci);
  static const RE bearer(QStringLiteral("\\b(Bearer\\s+)(?!\\*\\*\\*)([A-Za-z0-9._~+/=-]+)"), ci);

  QString out = text;
  out.replace(header, QStringLiteral("\\1***"));
  out.replace(embyToken, QStringLiteral("\\1***\\3"));
  out.replace(escapedJson, QStringLiteral("\\1\\\\\"***\\\\\""));
  out.replace(json, QStringLiteral("\\1\"***\""));
  out.replace(debugPair, QStringLiteral("\\1\"***\""));
  out.replace(userInfo, QStringLiteral("\\1***\\3"));
  out.replace(assignment, QStringLiteral("\\1=***"));
  out.replace(colon, QStringLiteral("\\1***"));
  out.replace(bearer, QStringLiteral("\\1***"));
  return out;
}

Sink setSink(Sink sink) {
  QMutexLocker lock(&sinkMutex());
  Sink previous = std::move(currentSink());
  currentSink() = std::move(sink);
  return previous;
}

}  // namespace Log
