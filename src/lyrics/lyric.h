#pragma once

// The lyric model shared by every lyric the program shows, caches, offers as
// a search result or attaches to a scrape result.
//
// A `Lyric` is a plain value: the text it was parsed from, its kind (which
// decides the cache extension and the search-result label) and its lines.
// Lines are immutable once a parser has built them and are shared between
// copies of a lyric (and with the `LyricTool` lookups), so a line's identity
// can key a view: `line.get() == shown.get()` means "the same line".
//
// Line kinds:
//   LrcLine       line-timed (LRC), with `blank` and `length`
//   KrcLine       word-timed (KRC), words with offsets made absolute
//   QrcLine       word-timed (QRC)
// Test a line with `dynamic_cast<const SyncLyricLine*>` (or `asSync`).
//
// All times are whole milliseconds from the start of the track. A lyric with
// no lines means "no lyric" everywhere.
//
// Pure data and functions: usable from any thread.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>

namespace lumo {

using std::chrono::milliseconds;

// The separator between a line and its translation in one combined line.
inline constexpr char16_t kLyricSeparator = u'\u2503';  // "┃"
inline QString lyricSeparator() { return QString(QChar(kLyricSeparator)); }

// Raised by parsers where a format defines a failure (a KRC language tag
// that does not decode) and by cache reads that cannot read a file.
class LyricError : public std::runtime_error {
 public:
  explicit LyricError(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString message() const { return QString::fromStdString(what()); }
};

struct LyricLine {
  milliseconds start{0};

  virtual ~LyricLine() = default;
  // The line's text (a word-timed line reads its words when first asked).
  virtual const QString& content() const = 0;
  virtual QString toString() const = 0;

 protected:
  LyricLine() = default;
  explicit LyricLine(milliseconds s) : start(s) {}
  LyricLine(const LyricLine&) = default;
  LyricLine(LyricLine&&) = default;
  LyricLine& operator=(const LyricLine&) = default;
  LyricLine& operator=(LyricLine&&) = default;
};

using LyricLinePtr = std::shared_ptr<const LyricLine>;

// A line-timed line.
struct UnsyncLyricLine : LyricLine {
 protected:
  using LyricLine::LyricLine;
};

struct LrcLine final : UnsyncLyricLine {
  bool blank = false;        // the time tag stood without text
  milliseconds length{0};    // to the next line in text order; zero for the last

  LrcLine() = default;
  LrcLine(milliseconds s, QString c, bool b, milliseconds len)
      : UnsyncLyricLine(s), blank(b), length(len), content_(std::move(c)) {}

  const QString& content() const override { return content_; }

  // One LRC text line, or none when it is not a timed lyric line.
  static std::optional<LrcLine> fromLine(QStringView line);

  // Stands for "no line near the position": start 0, content "", not blank, length 0.
  static const std::shared_ptr<const LrcLine>& defaultLine();

  // '{time: 0:01:05.120000, content: Hello}'
  QString toString() const override;

 private:
  QString content_;
};

// One timed word as a value: what a caller builds a line from and what
// `SyncLyricLine::word` gives back.
struct SyncLyricWord {
  milliseconds start{0};
  milliseconds length{0};
  QString content;

  // '(1000,300)Hel'
  QString toString() const;
  bool operator==(const SyncLyricWord&) const = default;
};

// A word-timed line. `content()` is the words' non-empty texts joined.
//
// A line keeps its words as times plus a range of its content (each word's
// text follows the previous one's there), not as a text each: a lyric has
// tens of thousands of words, and one allocation per word made parsing many
// times slower than reading the text.
//
// A parser leaves the words of a line unread: the line keeps where they
// stand in the lyric's text (which the lyric's lines keep alive) and reads
// them the first time its content or words are asked for, from any thread,
// once. A lyric is parsed whole while a view shows a few lines at a time.
struct SyncLyricLine : LyricLine {
  // One word as the line keeps it: its times and where its text stands in
  // the line's content.
  struct WordSpan {
    milliseconds start;
    milliseconds length;
    qsizetype from;
    qsizetype size;
    bool operator==(const WordSpan&) const = default;
  };
  // The words of a line as a reader gives them: the line takes the content
  // and copies the spans, which stay the reader's.
  struct Words {
    QString content;
    std::span<const WordSpan> spans;
  };
  // Reads the words of a line that starts at `start` from its word text.
  using WordReader = Words (*)(QStringView text, milliseconds start);

  milliseconds length{0};
  std::optional<QString> translation;

  SyncLyricLine(milliseconds s, milliseconds len, const QList<SyncLyricWord>& w);
  // For parsers: words that `read` reads from `text` when first asked for.
  // The text must outlive the line and its copies that share it, as the
  // lyric's lines keep the lyric's text; a copy made with the copy
  // constructor reads the words and stands alone. A line without a reader
  // has no words.
  SyncLyricLine(milliseconds s, milliseconds len, QStringView text = {}, WordReader read = nullptr)
      : LyricLine(s), length(len), text_(text), read_(read) {}
  SyncLyricLine(const SyncLyricLine& other);
  SyncLyricLine(SyncLyricLine&& other) noexcept;
  SyncLyricLine& operator=(const SyncLyricLine&) = delete;
  SyncLyricLine& operator=(SyncLyricLine&&) = delete;
  ~SyncLyricLine() override;

  const QString& content() const override { return loaded().content; }
  // A gap line (no words) marks a pause of more than 5 s.
  bool isGap() const { return wordCount() == 0; }
  qsizetype wordCount() const { return loaded().count; }
  std::span<const WordSpan> wordSpans() const { return loaded().spans(); }
  // Word i's text, as a view into `content()`: valid while the line lives.
  QStringView wordText(qsizetype i) const {
    const Read& read = loaded();
    const WordSpan& span = read.spans()[std::size_t(i)];
    return QStringView(read.content).sliced(span.from, span.size);
  }
  // Word i, or all words, with texts of their own.
  SyncLyricWord word(qsizetype i) const;
  QList<SyncLyricWord> words() const;

  // '[1000,2500]Hello'
  QString toString() const override;

 private:
  // The words once read: the content, and the spans in the same allocation
  // right after it.
  struct Read {
    QString content;
    qsizetype count = 0;
    std::span<const WordSpan> spans() const { return {reinterpret_cast<const WordSpan*>(this + 1), std::size_t(count)}; }
  };
  static const Read* keep(Words words);
  static void drop(const Read* read);

  const Read& loaded() const {
    if (const Read* read = loaded_.load(std::memory_order_acquire)) return *read;
    return load();
  }
  const Read& load() const;

  QStringView text_;
  WordReader read_ = nullptr;
  mutable std::atomic<const Read*> loaded_{nullptr};
};

inline const SyncLyricLine* asSync(const LyricLinePtr& line) {
  return dynamic_cast<const SyncLyricLine*>(line.get());
}

class Lyric {
 public:
  enum class Kind { lrc, krc, qrc };

  Kind kind() const { return kind_; }
  // The text the lyric was parsed from, unchanged.
  const QString& content() const { return content_; }
  const QList<LyricLinePtr>& lines() const { return lines_; }
  // Only a QRC lyric carries its translation text (or none).
  const std::optional<QString>& transContent() const { return transContent_; }
  bool isEmpty() const { return lines_.isEmpty(); }

  // The cache extension of this kind: ".lrc", ".krc" or ".qrc".
  QString extension() const;

  // One "[mm:ss.xx] content" line per line, joined with "\n".
  QString toString() const;

 protected:
  Lyric(Kind kind, QString content, QList<LyricLinePtr> lines, std::optional<QString> transContent = {})
      : kind_(kind), content_(std::move(content)), lines_(std::move(lines)), transContent_(std::move(transContent)) {}

 private:
  Kind kind_;
  QString content_;
  QList<LyricLinePtr> lines_;
  std::optional<QString> transContent_;
};

// mm:ss.xx: whole minutes (at least two digits, not reduced modulo 60),
// seconds modulo 60, hundredths truncated. 65,120 ms -> "01:05.12".
QString formatTime(milliseconds time);

// Lyric files are meant to be UTF-8, but older Chinese lyric files are often
// GB18030 (GBK): text that is not valid UTF-8 is read as GB18030. A
// byte-order mark selects UTF-16 or UTF-32 and is dropped. None when the
// bytes are empty or are not text in any of these (a NUL outside UTF-16/32,
// bytes that do not decode, control characters other than line breaks and
// tabs in GB18030).
std::optional<QString> decodeLyricBytes(const QByteArray& bytes);
// As decodeLyricBytes, but never none: what does not decode is read as
// UTF-8 with replacement characters.
QString decodeLyricText(const QByteArray& bytes);

// Joins a lyric text and its translation text into one LRC text. A line
// break goes between them when the lyric does not end with one, or the
// translation's first line would be glued to the lyric's last.
QString joinLyricTexts(const QString& lyric, const QString& translation);

}  // namespace lumo
