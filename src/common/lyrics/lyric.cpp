/*
 * Holds the text side of the lyric types: turning raw file bytes into a string, printing times,
 * words, lines and whole lyrics, and the two helpers the line parsers lean on. Bytes enter through
 * decodeLyricBytes, which refuses doubtful input, or decodeLyricText, which keeps whatever came
 * out; both share one decoder. The helpers in lyric_text scan a view from left to right and report
 * a missing match with an empty result, never by throwing.
 */
#include "common/lyrics/lyric.h"

#include "common/lyrics/lyric_text.h"

#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <cstdlib>

namespace lumo {
namespace {

QString padded(quint64 value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); }

// Negates in unsigned arithmetic, because the lowest 64-bit value has no positive counterpart and
// a signed negation would overflow.
quint64 magnitude(qint64 v) { return v < 0 ? quint64(0) - quint64(v) : quint64(v); }

}  // namespace

const std::shared_ptr<const LrcLine>& LrcLine::defaultLine() {
  static const auto line = std::make_shared<const LrcLine>(milliseconds(0), QString(), false, milliseconds(0));
  return line;
}

QString LrcLine::toString() const {
  // The time in the hours:minutes:seconds.micros form of a duration.
  const qint64 ms = start.count();
  // The sign is printed separately, so the divisions below work on the magnitude. Only hours grow
  // without limit: 3,723,004 ms becomes 1:02:03.004000.
  const quint64 us = magnitude(ms) * 1000;
  const quint64 hours = us / 3'600'000'000ULL;
  const quint64 minutes = us / 60'000'000ULL % 60;
  const quint64 seconds = us / 1'000'000ULL % 60;
  const quint64 micros = us % 1'000'000ULL;
  const QString time = QStringLiteral("%1%2:%3:%4.%5")
                           .arg(ms < 0 ? QStringLiteral("-") : QString())
                           .arg(hours)
                           .arg(padded(minutes, 2), padded(seconds, 2), padded(micros, 6));
  return QStringLiteral("{time: %1, content: %2}").arg(time, content);
}

QString SyncLyricWord::toString() const {
  // The content goes in last, so a "%1" inside a lyric is not taken for a placeholder by a later
  // arg call.
  return QStringLiteral("(%1,%2)%3").arg(start.count()).arg(length.count()).arg(content);
}

// The base gets an empty text first; content is then joined from the member `words`, since `w` has
// been moved from. Adding up the sizes beforehand lets the text grow in one allocation.
SyncLyricLine::SyncLyricLine(milliseconds s, milliseconds len, QList<SyncLyricWord> w)
    : LyricLine(s, QString()), length(len), words(std::move(w)) {
  qsizetype size = 0;
  for (const auto& word : words) size += word.content.size();
  content.reserve(size);
  for (const auto& word : words)
    if (!word.content.isEmpty()) content += word.content;
}

QString SyncLyricLine::toString() const {
  return QStringLiteral("[%1,%2]%3").arg(start.count()).arg(length.count()).arg(content);
}

QString Lyric::extension() const {
  switch (kind_) {
    case Kind::qrc:
      return QStringLiteral(".qrc");
    case Kind::krc:
      return QStringLiteral(".krc");
    case Kind::lrc:
      break;
  }
  return QStringLiteral(".lrc");
}

QString Lyric::toString() const {
  QStringList out;
  out.reserve(lines_.size());
  // One output line per lyric line, with no line break after the last. Both values go into a
  // single arg call, which leaves percent signs in the content alone.
  for (const auto& line : lines_)
    out.append(QStringLiteral("[%1] %2").arg(formatTime(line->start), line->content));
  return out.join(QLatin1Char('\n'));
}

// Minutes do not roll over into hours, and hundredths are cut, not rounded: 61,239 ms gives
// 01:01.23 and 3,723,004 ms gives 62:03.00.
QString formatTime(milliseconds time) {
  const qint64 ms = time.count();
  const quint64 m = magnitude(ms);
  const quint64 minutes = m / 60'000;
  const quint64 seconds = m / 1000 % 60;
  const QString hundredths = padded(m % 1000, 3).left(2);
  return QStringLiteral("%1%2:%3.%4")
      .arg(ms < 0 ? QStringLiteral("-") : QString(), padded(minutes, 2), padded(seconds, 2), hundredths);
}

namespace {

// Decodes by the rules of decodeLyricBytes; `clean` tells whether the bytes
// were text.
QString decode(const QByteArray& bytes, bool& clean) {
  // Empty input counts as not clean, so decodeLyricBytes yields nothing for it while
  // decodeLyricText yields an empty string.
  clean = !bytes.isEmpty();
  // Editors on Windows save "Unicode" lyric files as UTF-16 with a byte-order mark.
  if (const auto bom = QStringConverter::encodingForData(bytes); bom && *bom != QStringConverter::Utf8) {
    // Must return before the zero-byte test below: plain ASCII letters in UTF-16 carry a zero byte
    // each. A UTF-8 mark is left to the ordinary UTF-8 path.
    QStringDecoder wide(*bom);
    QString text = wide.decode(bytes);
    if (wide.hasError()) clean = false;
    return text;
  }
  // Only marks the bytes as unclean; decoding goes on, because decodeLyricText still wants the
  // text.
  if (bytes.contains('\0')) clean = false;
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(bytes);
  // UTF-8 is tried first because its strict byte patterns rarely fit other encodings, whereas
  // GB18030 accepts much that is really UTF-8.
  if (!utf8.hasError()) return text;
  QStringDecoder gb("GB18030");
  if (!gb.isValid()) {  // no GB18030 codec in this Qt: keep the replacement characters
    clean = false;
    return text;
  }
  text = gb.decode(bytes);
  // GB18030 maps most byte soups to some text; control characters other than
  // line breaks and tabs give binary data away.
  const bool binary = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
    return c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\r') && c != QLatin1Char('\t');
  });
  if (gb.hasError() || binary) clean = false;
  return text;
}

}  // namespace

std::optional<QString> decodeLyricBytes(const QByteArray& bytes) {
  bool clean = false;
  QString text = decode(bytes, clean);
  if (!clean) return std::nullopt;
  return text;
}

QString decodeLyricText(const QByteArray& bytes) {
  bool clean = false;
  return decode(bytes, clean);
}

// Puts the translation on a fresh line without creating a blank one: the break is added only when
// the lyric has text that does not already end in one.
QString joinLyricTexts(const QString& lyric, const QString& translation) {
  if (translation.isEmpty()) return lyric;
  if (lyric.isEmpty() || lyric.endsWith(QLatin1Char('\n'))) return lyric + translation;
  return lyric + QLatin1Char('\n') + translation;
}

namespace lyric_text {

QString removeTimeTags(QStringView s) {
  // Checks the upper bound itself, so the pattern test can look ahead past the end of the text.
  auto digit = [&](qsizetype i) { return i < s.size() && s[i] >= u'0' && s[i] <= u'9'; };
  QString out;
  qsizetype from = 0;  // start of the text not yet copied
  qsizetype i = find(s, u'[');
  while (i >= 0) {
    qsizetype end = -1;
    if (digit(i + 1) && digit(i + 2) && i + 3 < s.size() && s[i + 3] == u':' && digit(i + 4) && digit(i + 5) &&
        i + 6 < s.size() && s[i + 6] == u'.' && digit(i + 7) && digit(i + 8)) {
      // The two digits at i + 7 and i + 8 are already matched; further ones are skipped. In
      // "[00:12.34]la" j stops at 9, end becomes 10 and "la" remains.
      qsizetype j = i + 9;
      while (digit(j)) ++j;
      if (j < s.size() && s[j] == u']') end = j + 1;
    }
    if (end < 0) {
      // Resumes one character on, not after the failed tag, so "[[00:12.34]a" still loses its
      // inner tag and gives "[a".
      i = find(s, u'[', i + 1);
      continue;
    }
    if (out.isNull()) out.reserve(s.size());
    out.append(s.sliced(from, i - from));
    from = end;
    i = find(s, u'[', end);
  }
  // A matched tag ends at index 10 or later, so zero means that no tag was found and the text is
  // returned unchanged.
  if (from == 0) return s.toString();
  out.append(s.sliced(from));
  return out;
}

std::optional<LineHead> lineHead(QStringView line) {
  const qsizetype close = find(line, u']');
  if (close < 0) return std::nullopt;
  QStringView head = line.first(close);
  const qsizetype open = find(head, u'[');
  if (open >= 0) head = head.sliced(open + 1);
  const qsizetype comma = find(head, u',');
  // A header tag such as "[ti:Song]" has no comma and is turned away here.
  if (comma < 0 || find(head, u',', comma + 1) >= 0) return std::nullopt;
  LineHead out;
  out.start = intOrZero(head.first(comma));
  out.length = intOrZero(head.sliced(comma + 1));
  QStringView after = line.sliced(close + 1);
  const qsizetype next = find(after, u']');
  // Without a second "]" the rest runs to the end of the line. It is a view into `line`, so the
  // caller's text must outlive the result.
  out.rest = next < 0 ? after : after.first(next);
  return out;
}

}  // namespace lyric_text
}  // namespace lumo
