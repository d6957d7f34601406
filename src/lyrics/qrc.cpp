#include "lyrics/qrc.h"

#include "lyrics/lyric_text.h"

namespace lumo {

using namespace lyric_text;

namespace {

// Reads the words of a line from its word text (ending at the first "]"),
// split at ")": each piece "text(start,length" with exactly one "(" and one
// "," after it is a word. One pass, no copies.
void collectWords(QStringView rest, WordCollector& words) {
  const QChar* p = rest.data();
  const QChar* const e = p + rest.size();
  while (true) {
    const QChar* const text = p;
    const QChar* open = nullptr;
    qint64 start = 0;
    qint64 length = 0;
    bool word = false;
    bool last = false;  // the word text ends in this piece

    // The usual word, "text(start,length)" in plain digits, is read in passing.
    for (; p < e && *p != u'(' && *p != u')' && *p != u']'; ++p) {
    }
    if (p < e && *p == u'(') {
      open = p;
      const QChar* q = digitsAt(p + 1, e, start);
      if (q && q < e && *q == u',' && (q = digitsAt(q + 1, e, length)) && (q == e || *q == u')' || *q == u']')) {
        word = true;
        last = q < e && *q == u']';
        p = q;
      }
    }
    if (!word) {
      // Anything else: the long way, from the start of the piece.
      const QChar* comma = nullptr;
      bool broken = false;  // a second "(", or a second "," after the "("
      open = nullptr;
      for (p = text; p < e; ++p) {
        const char16_t u = p->unicode();
        if (u > u')') {
          if (u == u',') {
            if (open) {
              broken |= comma != nullptr;
              comma = p;
            }
          } else if (u == u']') {
            last = true;
            break;
          }
          continue;
        }
        if (u == u')') break;
        if (u == u'(') {
          broken |= open != nullptr;
          open = p;
        }
      }
      if (open && comma && !broken) {
        word = true;
        start = intOrZero(open + 1, comma);
        length = intOrZero(comma + 1, p);
      }
    }
    if (word) words.add(start, length, text, open - text);
    if (last || p == e) return;
    ++p;  // past the ")"
  }
}

SyncLyricLine::Words readWords(QStringView rest, milliseconds) {
  WordCollector& words = WordCollector::ofThisThread();
  collectWords(rest, words);
  return words.words();
}

// The translations of a QRC translation text, in the order the lines take
// them: the timed pieces that are not empty once their time tags are gone.
class Translations {
 public:
  explicit Translations(QStringView text) : rest_(text), limit_(text.data() + text.size()) {}

  std::optional<QString> next() {
    while (!done_) {
      QStringView piece;
      const qsizetype at = find(rest_, u'\n');
      if (at < 0) {
        piece = rest_;
        done_ = true;
      } else {
        piece = rest_.first(at);
        rest_ = rest_.sliced(at + 1);
      }
      // The usual piece: one time tag, or a tag of more minutes ("[100:00.00]",
      // not a time tag to cut), then text without a "[".
      const qsizetype tag = timeTagEnd(piece, 0);
      if (tag >= 0 || minutesTag(piece)) {
        const QStringView rest = piece.sliced(tag >= 0 ? tag : 1);
        if (!hasChar(rest, u'[', limit_)) {
          if (tag >= 0 && rest.isEmpty()) continue;
          return trimmedEnd(tag >= 0 ? rest : piece).toString();
        }
      }
      // The usual piece opens with a time tag, whose minutes read as an integer.
      if (tag < 0) {
        const auto tag = bracketText(piece);
        if (!tag) continue;
        const qsizetype colon = find(*tag, u':');
        if (!tryInt(colon < 0 ? *tag : tag->first(colon))) continue;  // header tags such as "[ti:…]"
      }
      const QStringView rest = removeTimeTags(piece, scratch_);
      // Tested before trimming: a time tag followed by blanks still takes its line.
      if (rest.isEmpty()) continue;
      return trimmedEnd(rest).toString();
    }
    return std::nullopt;
  }

 private:
  // "[digits:" at the start of a piece and a "]" after it: a tag whose
  // minutes read as an integer.
  bool minutesTag(QStringView piece) const {
    if (piece.isEmpty() || piece[0] != u'[') return false;
    qsizetype i = 1;
    while (i < piece.size() && i <= 18 && unsigned(piece[i].unicode()) - u'0' < 10u) ++i;
    return i > 1 && i < piece.size() && piece[i] == u':' && hasChar(piece.sliced(i), u']', limit_);
  }

  QStringView rest_;
  const QChar* limit_;
  bool done_ = false;
  QString scratch_;
};

}  // namespace

std::optional<QrcWord> QrcWord::fromWord(QStringView text) {
  const qsizetype open = find(text, u'(');
  if (open < 0 || find(text, u'(', open + 1) >= 0) return std::nullopt;
  const QStringView numbers = text.sliced(open + 1);
  const qsizetype comma = find(numbers, u',');
  if (comma < 0 || find(numbers, u',', comma + 1) >= 0) return std::nullopt;
  QrcWord word;
  word.start = milliseconds(intOrZero(numbers.first(comma)));
  word.length = milliseconds(intOrZero(numbers.sliced(comma + 1)));
  word.content = text.first(open).toString();
  return word;
}

std::optional<QrcLine> QrcLine::fromLine(QStringView text) {
  const auto head = lineHead(text);
  if (!head) return std::nullopt;
  // The copy reads the words now: the text is the caller's.
  const QrcLine unread(milliseconds(head->start), milliseconds(head->length), head->rest, readWords);
  return QrcLine(unread);
}

Qrc Qrc::empty() { return Qrc(QString(), {}, std::nullopt); }

Qrc Qrc::fromQrcText(const QString& text, const std::optional<QString>& transContent) {
  std::vector<QrcLine> lines;
  lines.reserve(std::size_t(text.size() / 48 + 8));
  GapLines<QrcLine> parsed(lines);
  std::optional<Translations> translations;
  if (transContent) translations.emplace(*transContent);
  forEachPiece(text, u'\n', [&](QStringView piece) {
    const auto head = lineHead(trimmedEnd(piece));
    if (!head) return;
    QrcLine line(milliseconds(head->start), milliseconds(head->length), head->rest, readWords);
    if (translations) line.translation = translations->next();
    parsed.append(std::move(line));
  });
  return Qrc(text, shareLines(std::move(lines), text), transContent);
}

}  // namespace lumo
