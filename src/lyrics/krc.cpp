#include "lyrics/krc.h"

#include "lyrics/krc_language.h"
#include "lyrics/lyric_text.h"

#include <array>

namespace lumo {

using namespace lyric_text;

namespace {

// Strict standard Base64 (padding optional). Written out because a long
// lyric's tag is hundreds of kilobytes and Qt's decoder is the slow part of
// reading it.
std::optional<QByteArray> fromBase64(QStringView text) {
  static const auto table = [] {
    std::array<qint8, 128> t;
    t.fill(-1);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) t[std::size_t(alphabet[i])] = qint8(i);
    return t;
  }();
  qsizetype n = text.size();
  qsizetype padding = 0;
  while (n > 0 && padding < 2 && text[n - 1] == u'=') --n, ++padding;
  if (n % 4 == 1 || (padding > 0 && (n + padding) % 4 != 0)) return std::nullopt;
  QByteArray out;
  out.resize(n / 4 * 3 + (n % 4 == 0 ? 0 : n % 4 - 1));
  char* o = out.data();
  const char16_t* const in = text.utf16();
  // Whole groups of four, then the two or three left over.
  qsizetype i = 0;
  for (; i + 4 <= n; i += 4) {
    const char16_t c0 = in[i], c1 = in[i + 1], c2 = in[i + 2], c3 = in[i + 3];
    if ((c0 | c1 | c2 | c3) >= 128) return std::nullopt;
    const qint8 v0 = table[c0], v1 = table[c1], v2 = table[c2], v3 = table[c3];
    if ((v0 | v1 | v2 | v3) < 0) return std::nullopt;
    const quint32 bits = quint32(v0) << 18 | quint32(v1) << 12 | quint32(v2) << 6 | quint32(v3);
    *o++ = char(bits >> 16);
    *o++ = char(bits >> 8);
    *o++ = char(bits);
  }
  quint32 bits = 0;
  const qsizetype count = n - i;
  for (; i < n; ++i) {
    const char16_t c = in[i];
    const qint8 v = c < 128 ? table[c] : qint8(-1);
    if (v < 0) return std::nullopt;
    bits = bits << 6 | quint32(v);
  }
  if (count == 2) {
    *o++ = char(bits >> 4);
  } else if (count == 3) {
    *o++ = char(bits >> 10);
    *o++ = char(bits >> 2);
  }
  return out;
}

// The translations of a language payload, in line order.
QList<QString> translationsOf(QStringView payload) {
  const auto decoded = fromBase64(payload);
  if (!decoded) throw LyricError(QStringLiteral("KRC language tag is not Base64"));
  return krc_language::translationsOfJson(*decoded);
}

// Reads the words of a line from its word text (ending at the first "]"),
// split at "<": each piece "offset,length[,…]>text" with exactly one ">" is a
// word. One pass, no copies: the collector keeps pointers into the text.
void collectWords(QStringView rest, qint64 lineStart, WordCollector& words) {
  const QChar* p = rest.data();
  const QChar* const e = p + rest.size();
  while (true) {
    const QChar* const piece = p;
    const QChar* gt = nullptr;
    qint64 offset = 0;
    qint64 length = 0;
    bool numbered = true;  // at least two numbers before the ">"
    bool last = false;     // the word text ends in this piece

    // The usual word, "offset,length,x>" in plain digits, is read in passing.
    const QChar* q = digitsAt(piece, e, offset);
    if (q && q < e && *q == u',' && (q = digitsAt(q + 1, e, length)) && q < e) {
      if (*q == u',') {
        for (++q; q < e && *q != u'>' && *q != u'<' && *q != u']'; ++q) {
        }
      }
      if (q < e && *q == u'>') gt = q;
    }
    if (!gt) {
      // Anything else: find the ">" and the first two "," the long way.
      const QChar* first = nullptr;
      const QChar* second = nullptr;
      for (p = piece; p < e; ++p) {
        const char16_t u = p->unicode();
        if (u > u'>') {
          if (u == u']') {
            last = true;
            break;
          }
          continue;
        }
        if (u == u'>' || u == u'<') break;
        if (u == u',') {
          if (!first) first = p;
          else if (!second) second = p;
        }
      }
      if (!last && p < e && p->unicode() == u'>') {
        gt = p;
        numbered = first != nullptr;  // without, no word, but its text still runs to the next "<"
        if (numbered) {
          offset = intOrZero(piece, first);
          length = intOrZero(first + 1, second ? second : gt);
        }
      }
    }
    if (gt) {
      bool twice = false;
      for (p = gt + 1; p < e; ++p) {
        const char16_t u = p->unicode();
        if (u > u'>') {
          if (u == u']') {
            last = true;
            break;
          }
          continue;
        }
        if (u == u'<') break;
        twice |= u == u'>';
      }
      if (!twice && numbered) words.add(addTimes(lineStart, offset), length, gt + 1, p - gt - 1);
    }
    if (last || p == e) return;
    ++p;  // past the "<"
  }
}

SyncLyricLine::Words readWords(QStringView rest, milliseconds lineStart) {
  WordCollector& words = WordCollector::ofThisThread();
  collectWords(rest, lineStart.count(), words);
  return words.words();
}

}  // namespace

std::optional<KrcWord> KrcWord::fromWord(QStringView text, milliseconds lineStart) {
  const qsizetype gt = find(text, u'>');
  if (gt < 0 || find(text, u'>', gt + 1) >= 0) return std::nullopt;
  const QStringView numbers = text.first(gt);
  const qsizetype comma = find(numbers, u',');
  if (comma < 0) return std::nullopt;
  const qsizetype next = find(numbers, u',', comma + 1);
  KrcWord word;
  word.start = milliseconds(addTimes(lineStart.count(), intOrZero(numbers.first(comma))));
  word.length = milliseconds(intOrZero(next < 0 ? numbers.sliced(comma + 1) : numbers.sliced(comma + 1, next - comma - 1)));
  word.content = text.sliced(gt + 1).toString();
  return word;
}

std::optional<KrcLine> KrcLine::fromLine(QStringView text) {
  const auto head = lineHead(text);
  if (!head) return std::nullopt;
  // The copy reads the words now: the text is the caller's.
  const KrcLine unread(milliseconds(head->start), milliseconds(head->length), head->rest, readWords);
  return KrcLine(unread);
}

Krc Krc::empty() { return Krc(QString(), {}); }

Krc Krc::fromKrcText(const QString& text, QString* translationError) {
  std::optional<QStringView> payload;
  std::vector<KrcLine> lines;
  lines.reserve(std::size_t(text.size() / 48 + 8));
  GapLines<KrcLine> parsed(lines);
  forEachPiece(text, u'\n', [&](QStringView piece) {
    const auto head = lineHead(trimmedEnd(piece));
    // A plain "[digits,digits]" head is no language tag.
    if (!payload && !piece.isEmpty() && !(head && head->plain)) payload = languagePayload(piece);
    if (head) parsed.append(KrcLine(milliseconds(head->start), milliseconds(head->length), head->rest, readWords));
  });

  if (payload) {
    try {
      QList<QString> translations = translationsOf(*payload);
      if (translations.size() >= parsed.parsedCount())
        for (qsizetype i = 0; i < parsed.parsedCount(); ++i) parsed.parsed(i).translation = std::move(translations[i]);
    } catch (const LyricError& e) {
      if (!translationError) throw;
      *translationError = e.message();
    }
  }
  return Krc(text, shareLines(std::move(lines), text));
}

}  // namespace lumo
