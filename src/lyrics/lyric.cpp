#include "lyrics/lyric.h"

#include "lyrics/lyric_text.h"

#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace lumo {
namespace {

QString padded(quint64 value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); }

quint64 magnitude(qint64 v) { return v < 0 ? quint64(0) - quint64(v) : quint64(v); }

}  // namespace

const std::shared_ptr<const LrcLine>& LrcLine::defaultLine() {
  static const auto line = std::make_shared<const LrcLine>(milliseconds(0), QString(), false, milliseconds(0));
  return line;
}

QString LrcLine::toString() const {
  // The time in the hours:minutes:seconds.micros form of a duration.
  const qint64 ms = start.count();
  const quint64 us = magnitude(ms) * 1000;
  const quint64 hours = us / 3'600'000'000ULL;
  const quint64 minutes = us / 60'000'000ULL % 60;
  const quint64 seconds = us / 1'000'000ULL % 60;
  const quint64 micros = us % 1'000'000ULL;
  const QString time = QStringLiteral("%1%2:%3:%4.%5")
                           .arg(ms < 0 ? QStringLiteral("-") : QString())
                           .arg(hours)
                           .arg(padded(minutes, 2), padded(seconds, 2), padded(micros, 6));
  return QStringLiteral("{time: %1, content: %2}").arg(time, content_);
}

QString SyncLyricWord::toString() const {
  return QStringLiteral("(%1,%2)%3").arg(start.count()).arg(length.count()).arg(content);
}

SyncLyricLine::SyncLyricLine(milliseconds s, milliseconds len, const QList<SyncLyricWord>& w) : LyricLine(s), length(len) {
  QString content;
  qsizetype size = 0;
  for (const auto& word : w) size += word.content.size();
  content.reserve(size);
  std::vector<WordSpan> spans;
  spans.reserve(std::size_t(w.size()));
  for (const auto& word : w) {
    spans.push_back({word.start, word.length, content.size(), word.content.size()});
    content += word.content;
  }
  loaded_.store(keep({std::move(content), spans}), std::memory_order_relaxed);
}

SyncLyricLine::SyncLyricLine(const SyncLyricLine& other)
    : LyricLine(other), length(other.length), translation(other.translation) {
  const Read& read = other.loaded();
  loaded_.store(keep({read.content, read.spans()}), std::memory_order_relaxed);
}

SyncLyricLine::SyncLyricLine(SyncLyricLine&& other) noexcept
    : LyricLine(std::move(other)),
      length(other.length),
      translation(std::move(other.translation)),
      text_(other.text_),
      read_(other.read_),
      loaded_(other.loaded_.exchange(nullptr, std::memory_order_relaxed)) {}

SyncLyricLine::~SyncLyricLine() { drop(loaded_.load(std::memory_order_relaxed)); }

const SyncLyricLine::Read* SyncLyricLine::keep(Words words) {
  static_assert(sizeof(Read) % alignof(WordSpan) == 0);
  void* const memory = ::operator new(sizeof(Read) + words.spans.size() * sizeof(WordSpan));
  auto* const read = new (memory) Read{std::move(words.content), qsizetype(words.spans.size())};
  std::uninitialized_copy(words.spans.begin(), words.spans.end(), reinterpret_cast<WordSpan*>(read + 1));
  return read;
}

void SyncLyricLine::drop(const Read* read) {
  if (!read) return;
  read->~Read();
  ::operator delete(const_cast<Read*>(read));
}

const SyncLyricLine::Read& SyncLyricLine::load() const {
  static const Read none;
  if (!read_) return none;
  // Threads that ask at the same moment each read; the first to finish is kept.
  const Read* const read = keep(read_(text_, start));
  const Read* expected = nullptr;
  if (loaded_.compare_exchange_strong(expected, read, std::memory_order_acq_rel, std::memory_order_acquire)) return *read;
  drop(read);
  return *expected;
}

SyncLyricWord SyncLyricLine::word(qsizetype i) const {
  const WordSpan& span = wordSpans()[std::size_t(i)];
  return {span.start, span.length, wordText(i).toString()};
}

QList<SyncLyricWord> SyncLyricLine::words() const {
  QList<SyncLyricWord> out;
  out.reserve(wordCount());
  for (qsizetype i = 0; i < wordCount(); ++i) out.append(word(i));
  return out;
}

QString SyncLyricLine::toString() const {
  return QStringLiteral("[%1,%2]%3").arg(start.count()).arg(length.count()).arg(content());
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
  for (const auto& line : lines_)
    out.append(QStringLiteral("[%1] %2").arg(formatTime(line->start), line->content()));
  return out.join(QLatin1Char('\n'));
}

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
  clean = !bytes.isEmpty();
  // Editors on Windows save "Unicode" lyric files as UTF-16 with a byte-order mark.
  if (const auto bom = QStringConverter::encodingForData(bytes); bom && *bom != QStringConverter::Utf8) {
    QStringDecoder wide(*bom);
    QString text = wide.decode(bytes);
    if (wide.hasError()) clean = false;
    return text;
  }
  if (bytes.contains('\0')) clean = false;
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(bytes);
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

QString joinLyricTexts(const QString& lyric, const QString& translation) {
  if (translation.isEmpty()) return lyric;
  if (lyric.isEmpty() || lyric.endsWith(QLatin1Char('\n'))) return lyric + translation;
  return lyric + QLatin1Char('\n') + translation;
}

namespace lyric_text {

qsizetype timeTagEnd(QStringView s, qsizetype i) {
  auto digit = [&](qsizetype k) { return k < s.size() && s[k] >= u'0' && s[k] <= u'9'; };
  if (!(i < s.size() && s[i] == u'[' && digit(i + 1) && digit(i + 2) && i + 3 < s.size() && s[i + 3] == u':' && digit(i + 4) && digit(i + 5) &&
        i + 6 < s.size() && s[i + 6] == u'.' && digit(i + 7) && digit(i + 8)))
    return -1;
  qsizetype j = i + 9;
  while (digit(j)) ++j;
  return j < s.size() && s[j] == u']' ? j + 1 : -1;
}

QStringView removeTimeTags(QStringView s, QString& scratch) {
  qsizetype from = 0;  // start of the text not yet taken
  bool built = false;
  for (qsizetype i = find(s, u'['); i >= 0; i = find(s, u'[', i + 1)) {
    const qsizetype end = timeTagEnd(s, i);
    if (end < 0) continue;
    if (!built && i > from) {
      built = true;
      scratch.truncate(0);
      scratch.reserve(s.size());
    }
    if (built) scratch.append(s.sliced(from, i - from));
    from = end;
    i = end - 1;
  }
  if (!built) return s.sliced(from);
  scratch.append(s.sliced(from));
  return scratch;
}

QString removeTimeTags(QStringView s) {
  QString scratch;
  const QStringView out = removeTimeTags(s, scratch);
  if (out.data() == scratch.constData()) return scratch;
  return out.toString();
}

std::optional<LineHead> lineHead(QStringView line) {
  const QChar* const b = line.data();
  const QChar* const e = b + line.size();
  if (b < e && *b == u'[') {
    LineHead head;
    const QChar* p = digitsAt(b + 1, e, head.start);
    if (p && p < e && *p == u',' && (p = digitsAt(p + 1, e, head.length)) && p < e && *p == u']') {
      head.rest = QStringView(p + 1, e);
      head.plain = true;
      return head;
    }
  }
  // By searches, not a loop: the line may be a long tag (a KRC language tag
  // is hundreds of kilobytes) with no comma in it.
  const qsizetype close = find(line, u']');
  if (close < 0) return std::nullopt;
  const qsizetype open = find(line.first(close), u'[');
  const QStringView numbers = line.sliced(open + 1, close - open - 1);
  const qsizetype comma = find(numbers, u',');
  if (comma < 0 || find(numbers, u',', comma + 1) >= 0) return std::nullopt;
  const QChar* const n = numbers.data();
  return LineHead{intOrZero(n, n + comma), intOrZero(n + comma + 1, n + numbers.size()), line.sliced(close + 1)};
}

std::optional<QStringView> languagePayload(QStringView line) {
  const auto tag = bracketText(line);
  if (!tag) return std::nullopt;
  const qsizetype colon = find(*tag, u':');
  if (colon < 0 || !tag->first(colon).contains(QLatin1String("language"))) return std::nullopt;
  const qsizetype next = find(*tag, u':', colon + 1);
  return next < 0 ? tag->sliced(colon + 1) : tag->sliced(colon + 1, next - colon - 1);
}

}  // namespace lyric_text
}  // namespace lumo
