#pragma once

// The `audios` statements (database layer internals, worker thread): the SQL
// text built from the table descriptor, the binding of an inserted track,
// the writers of tracks into a list, and the list filters of watchAudios /
// getAudios. Every value is a bound parameter; only fixed names are spliced.

#include "database/connection.h"
#include "database/enums.h"
#include "database/records.h"
#include "database/tables.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariantList>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace db {

// The `audios` statements and how their values are bound and read. All of
// them walk the table descriptor (tables::audios()) and find each column's
// member of Audio by its SQL name: the descriptor's column order is the only
// one, and a column added there reaches every reader and writer.
struct AudioSql {
  // Where a bound value of an inserted row comes from.
  enum class From { member, emptyText, letter, list };
  struct InsertCell {
    From from;
    AudioMember member;
  };
  // Where a read row keeps a column: an integer slot (integers, flags,
  // date-times) or a text slot.
  struct ReadCell {
    bool text;
    int slot;
    bool required;  // NOT NULL: a NULL there is a broken row
    bool shared;    // a text that repeats across a library
    AudioMember member;
  };

  QString select;          // SELECT every column FROM audios
  QString insert;          // INSERT of one row of the inserted columns
  QString insertColumns;   // the columns an inserted track writes
  QString insertRow;       // "(?, ?, ...)" of one such row
  std::vector<InsertCell> inserted;
  QString update;          // every column but the key, WHERE key = ?
  QStringList updated;     // the columns of `update`'s values in order, the key last
  std::vector<ReadCell> read;
  int ints = 0;
  int texts = 0;
};

// The statements and cells of `audios`, made from the descriptor at first use.
const AudioSql& audioSql();

// UTF-8 of the texts bound to one statement, in one reused buffer, bound
// where they are (SQLITE_STATIC): no allocation and copy per text by Qt and
// then again by SQLite. The bytes are those of QString::toUtf8, which turns
// a lone surrogate into '?'.
class Utf8Buffer {
 public:
  // Room for texts of `units` UTF-16 code units in all. Texts bound before
  // must not be read by SQLite after this call.
  void start(qsizetype units) {
    const size_t need = static_cast<size_t>(units) * 3 + 1;  // at most 3 bytes per code unit
    if (need > capacity_) {
      data_ = std::make_unique<char[]>(need);
      capacity_ = need;
    }
    used_ = 0;
  }

  void bind(sqlite3_stmt* st, int index, const std::optional<QString>& text) {
    if (text) bind(st, index, QStringView(*text));
    else sqlite3_bind_null(st, index);
  }

  void bind(sqlite3_stmt* st, int index, QStringView text) {
    char* begin = data_.get() + used_;
    char* end = encode(begin, text);
    used_ = static_cast<size_t>(end - data_.get());
    Q_ASSERT(used_ <= capacity_);
    sqlite3_bind_text64(st, index, begin, static_cast<sqlite3_uint64>(end - begin), SQLITE_STATIC, SQLITE_UTF8);
  }

 private:
  static char* encode(char* out, QStringView text) {
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p < end) {
      const char16_t u = *p++;
      if (u < 0x80) {
        *out++ = static_cast<char>(u);
      } else if (u < 0x800) {
        *out++ = static_cast<char>(0xC0 | (u >> 6));
        *out++ = static_cast<char>(0x80 | (u & 0x3F));
      } else if (QChar::isHighSurrogate(u) && p < end && QChar::isLowSurrogate(*p)) {
        const char32_t c = QChar::surrogateToUcs4(u, *p++);
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
      } else if (QChar::isSurrogate(u)) {
        *out++ = '?';
      } else {
        *out++ = static_cast<char>(0xE0 | (u >> 12));
        *out++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (u & 0x3F));
      }
    }
    return out;
  }

  std::unique_ptr<char[]> data_;
  size_t capacity_ = 0;
  size_t used_ = 0;
};

// Stores the track in list `category` (one INSERT of AudioSql::insert; the
// index letter follows the title).
void insertTrack(Session& s, qint64 category, const Audio& a);

// Whether list `category` holds a row of this hash (a lookup in the
// (category, hash) index).
bool inList(Session& s, qint64 category, const std::optional<qint64>& hash);

// Adds the track unless the list already holds its hash. Returns whether a
// row was added. The check and the insert are one step only inside a write
// transaction: callers run it within Session::transaction.
bool insertIfAbsent(Session& s, qint64 category, const Audio& a);

// Writes tracks into one list in the order they are added, a group of
// rows per INSERT: SQLite's fixed cost of a statement (its start and end,
// the AUTOINCREMENT counter) is then paid once per group, not per row.
// Ids follow the order of the rows, as with one statement per row.
class TrackWriter {
 public:
  static constexpr int kGroup = 32;

  TrackWriter(Session& s, qint64 category) : s_(s), category_(category) {}

  // `a` must stay alive until flush().
  void add(const Audio& a) {
    rows_.push_back(&a);
    if (rows_.size() == kGroup) flush();
  }

  // Whether a row of this hash waits to be written.
  bool holds(const std::optional<qint64>& hash) const {
    return hash && std::any_of(rows_.begin(), rows_.end(), [&](const Audio* a) { return a->hash == hash; });
  }

  // Writes the rows that wait (a full group in one INSERT, fewer one by one).
  void flush();

 private:
  // The INSERT of a whole group: kGroup rows of AudioSql::insertRow.
  static const QString& groupSql();

  Session& s_;
  qint64 category_;
  std::vector<const Audio*> rows_;
  std::array<QString, kGroup> letters_;
  Utf8Buffer utf8_;
};

// ---- list filters of watchAudios / getAudios ----

struct AudioQuery {
  QString where;
  QVariantList args;
  std::optional<QString> error;  // a tracklist keyword that is not a number
  std::optional<qint64> list;    // the one list (category) it reads, when it reads one
};

// The WHERE clause (with its ORDER BY) and values of a list of watchAudios
// (`faverite`, `letter`) or getAudios.
AudioQuery audioQuery(MusicType type, bool equals, bool faverite, const std::optional<QString>& keyword,
                      const std::optional<QString>& letter);

}  // namespace db
