#include "database/database_service.h"

#include "foundation/folder_path.h"
#include "foundation/log.h"
#include "platform/documents_folder.h"
#include "platform/key_store.h"
#include "database/connection.h"
#include "database/secret_box.h"
#include "database/track_identity.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <coroutine>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <cstring>
#include <deque>
#include <list>
#include <memory>
#include <vector>
#include <unordered_map>

using db::Session;

namespace {

// ---------------------------------------------------------------------------
// SQL text. Every value is a bound parameter; only fixed names are spliced.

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

const AudioSql& audioSql() {
  static const AudioSql sql = [] {
    // A stored track starts with no suffix, play time or extras, whatever
    // the record carried; its lyrics are empty text and its letter follows
    // its title.
    static const QStringList kNotInserted = {QStringLiteral("suffix"), QStringLiteral("last_played"),
                                             QStringLiteral("extra")};
    static const QStringList kShared = {QStringLiteral("language"), QStringLiteral("album"),
                                        QStringLiteral("artist"),   QStringLiteral("album_id"),
                                        QStringLiteral("artist_id"), QStringLiteral("letter"),
                                        QStringLiteral("cover"),    QStringLiteral("genre")};
    const AudiosTable& table = tables::audios();
    const auto& members = tables::audioMembers();
    AudioSql out;
    QStringList all, inserted, placeholders, assigned;
    for (qsizetype i = 0; i < table.columns().size(); ++i) {
      const ColumnInfo& c = table.columns()[i];
      const AudioMember member = members[static_cast<size_t>(i)];
      const QString quoted = QLatin1Char('"') + c.name + QLatin1Char('"');
      all << quoted;
      const bool text = c.kind == ColumnKind::text;
      if (text && !std::holds_alternative<std::optional<QString> Audio::*>(member))
        throw DatabaseError(QStringLiteral("audios: the text column %1 is not a text field").arg(c.name));
      out.read.push_back({text, text ? out.texts++ : out.ints++, !c.nullable, kShared.contains(c.name), member});
      if (c.name != table.primaryKey()) {
        assigned << quoted + QStringLiteral(" = ?");
        out.updated << c.name;
      }
      if (c.autoIncrement || kNotInserted.contains(c.name)) continue;
      inserted << quoted;
      placeholders << QStringLiteral("?");
      const AudioSql::From from = c.name == QLatin1String("lyrics")     ? AudioSql::From::emptyText
                                  : c.name == QLatin1String("letter")   ? AudioSql::From::letter
                                  : c.name == QLatin1String("category") ? AudioSql::From::list
                                                                        : AudioSql::From::member;
      out.inserted.push_back({from, member});
    }
    const QString name = QLatin1Char('"') + table.name() + QLatin1Char('"');
    out.select = QStringLiteral("SELECT ") + all.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + name;
    out.insertColumns = inserted.join(QStringLiteral(", "));
    out.insertRow = QLatin1Char('(') + placeholders.join(QStringLiteral(", ")) + QLatin1Char(')');
    out.insert = QStringLiteral("INSERT INTO ") + name + QStringLiteral(" (") + out.insertColumns +
                 QStringLiteral(") VALUES ") + out.insertRow;
    out.update = QStringLiteral("UPDATE ") + name + QStringLiteral(" SET ") + assigned.join(QStringLiteral(", ")) +
                 QStringLiteral(" WHERE \"") + table.primaryKey() + QStringLiteral("\" = ?");
    out.updated << table.primaryKey();
    return out;
  }();
  return sql;
}

// "Is this track in the list already": a lookup in the (category, hash)
// index. Checked and followed by the insert inside one write transaction, so
// two sends of one track never make two rows. (A single INSERT … SELECT …
// WHERE NOT EXISTS reads the table it writes, and SQLite then copies each
// row through a temporary table: that doubled the cost of a scan's inserts.)
// A track without a hash matches no row (`=`, not IS: NULL = NULL is not true).
const QString kTrackInList =
    QStringLiteral("SELECT 1 FROM \"audios\" WHERE \"category\" = ? AND \"hash\" = ? LIMIT 1");

const QString kUserColumns = QStringLiteral(
    "\"id\", \"type\", \"server_url\", \"username\", \"password\", \"music_path\", \"last_login\", \"expires\", "
    "\"access_token\", \"refresh_token\"");

const QString kKeyName = QStringLiteral("database-key");

SqlValue sqlDate(const std::optional<QDateTime>& v) { return v ? SqlValue(db_value::toSeconds(*v)) : SqlValue(); }
template <typename T>
SqlValue sqlOpt(const std::optional<T>& v) {
  return v ? SqlValue::fromValue(*v) : SqlValue();
}

// Big results are read in two steps: the worker copies each row's raw
// values out of SQLite (which only it may touch), then a few threads turn
// them into records, each a run of rows at a time. Decoding text and
// allocating strings is most of the cost of a hundred thousand rows, and it
// needs no SQLite. (Decoding runs while later rows were still being read
// made a keyword search three times slower: the helpers took the time the
// reading worker needed.)
class RawAudios {
 public:
  RawAudios() : sql_(audioSql()) {}

  void add(sqlite3_stmt* s) {
    // Chunked storage: nothing already copied moves again as the result grows.
    if (chunks_.empty() || chunks_.back().rows == kChunkRows) chunks_.emplace_back(sql_.ints, sql_.texts);
    Chunk& chunk = chunks_.back();
    const size_t row = chunk.grow();
    ++count_;
    qint64* ints = chunk.ints.data() + row * static_cast<size_t>(sql_.ints);
    quint32& nulls = chunk.nulls[row];
    const char** texts = chunk.text.data() + row * static_cast<size_t>(sql_.texts);
    int* lengths = chunk.length.data() + row * static_cast<size_t>(sql_.texts);
    for (int column = 0; column < static_cast<int>(sql_.read.size()); ++column) {
      const AudioSql::ReadCell& cell = sql_.read[static_cast<size_t>(column)];
      if (cell.text) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
        if (!text) {
          lengths[cell.slot] = -1;
          continue;
        }
        const int length = sqlite3_column_bytes(s, column);
        lengths[cell.slot] = length;
        texts[cell.slot] = store(text, static_cast<size_t>(length));
      } else if (sqlite3_column_type(s, column) == SQLITE_NULL) {
        if (cell.required) throw DatabaseError(QStringLiteral("Could not map audios: a required column is NULL"));
        nulls |= 1u << cell.slot;
      } else {
        ints[cell.slot] = sqlite3_column_int64(s, column);
      }
    }
  }

  // The records of every row added, in order.
  QList<Audio> decode() {
    if (count_ == 0) return {};
    QList<Audio> out;
    out.reserve(count_);
    if (static_cast<size_t>(count_) > kChunkRows) touchPages(out.data(), static_cast<size_t>(count_) * sizeof(Audio));
    out.resize(count_);
    Audio* data = out.data();
    // Each run goes to a helper (the last one is decoded here), straight
    // into its place.
    std::vector<QFuture<void>> running;
    for (size_t i = 0; i + 1 < chunks_.size(); ++i) {
      const Chunk* from = &chunks_[i];
      Audio* into = data + i * kChunkRows;
      running.push_back(QtConcurrent::run(&helpers(), [this, from, into] { fill(into, *from); }));
    }
    fill(data + (chunks_.size() - 1) * kChunkRows, chunks_.back());
    for (QFuture<void>& f : running) f.waitForFinished();
    return out;
  }

 private:
  static constexpr size_t kChunkRows = 2048;
  static constexpr size_t kBlockBytes = 1 << 20;

  // Rows of raw values, `ints` integers and `texts` texts a row.
  struct Chunk {
    Chunk(int ints, int texts) : intStride(static_cast<size_t>(ints)), textStride(static_cast<size_t>(texts)) {
      this->ints.reserve(kChunkRows * intStride);
      nulls.reserve(kChunkRows);
      text.reserve(kChunkRows * textStride);
      length.reserve(kChunkRows * textStride);
    }
    // Room for one more row (within the reserved room: nothing moves).
    size_t grow() {
      ints.resize(ints.size() + intStride);
      nulls.push_back(0);
      text.resize(text.size() + textStride);
      length.resize(length.size() + textStride);
      return rows++;
    }
    size_t intStride;
    size_t textStride;
    size_t rows = 0;
    std::vector<qint64> ints;
    std::vector<quint32> nulls;  // a bit per integer slot
    std::vector<const char*> text;
    std::vector<int> length;     // -1: NULL
  };

  // The decoding helpers, shared by every query; a few, as each one decodes
  // a whole run of rows.
  static QThreadPool& helpers() {
    static QThreadPool* const pool = [] {
      auto* p = new QThreadPool;  // never destroyed: the worker may still decode at exit
      p->setMaxThreadCount(static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)));
      p->setExpiryTimeout(30000);
      return p;
    }();
    return *pool;
  }

  // The first write to each page of a big new buffer faults it in, which
  // costs more than the write (a hundred thousand records take tens of
  // megabytes): the helpers take those faults in parallel, before the
  // records are made there. `storage` holds no objects yet.
  static void touchPages(void* storage, size_t bytes) {
    constexpr size_t kPage = 4096;
    auto* begin = static_cast<unsigned char*>(storage);
    const size_t parts = static_cast<size_t>(helpers().maxThreadCount()) + 1;
    const size_t step = (bytes / parts + kPage) & ~(kPage - 1);
    auto touch = [](unsigned char* from, unsigned char* to) {
      for (unsigned char* p = from; p < to; p += kPage) *static_cast<volatile unsigned char*>(p) = 0;
    };
    std::vector<QFuture<void>> running;
    for (size_t at = step; at < bytes; at += step)
      running.push_back(QtConcurrent::run(&helpers(), touch, begin + at, begin + std::min(bytes, at + step)));
    touch(begin, begin + std::min(bytes, step));
    for (QFuture<void>& f : running) f.waitForFinished();
  }

  const char* store(const char* bytes, size_t length) {
    if (blocks_.empty() || used_ + length > blockSize_) {
      blockSize_ = std::max(kBlockBytes, length);
      blocks_.push_back(std::make_unique<char[]>(blockSize_));
      used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    std::memcpy(at, bytes, length);
    used_ += length;
    return at;
  }

  // An integer slot into the member of its column.
  static void setInteger(Audio& a, const AudioMember& member, bool null, qint64 v) {
    std::visit(
        [&](auto m) {
          using Field = std::decay_t<decltype(a.*m)>;
          if constexpr (std::is_same_v<Field, std::optional<QDateTime>>) {
            a.*m = null ? std::nullopt : std::optional(db_value::fromSeconds(v));
          } else if constexpr (std::is_same_v<Field, std::optional<qint64>>) {
            a.*m = null ? std::nullopt : std::optional(v);
          } else if constexpr (std::is_same_v<Field, bool>) {
            a.*m = v != 0;
          } else if constexpr (std::is_same_v<Field, qint64> || std::is_same_v<Field, int>) {
            a.*m = static_cast<Field>(v);
          }
        },
        member);
  }

  void fill(Audio* out, const Chunk& chunk) const {
    // Album, artist, genre, cover and letter repeat across a library: each
    // distinct text is decoded once per run of rows and shared (implicit sharing).
    std::unordered_map<std::string_view, QString> seen;
    auto shared = [&](const char* text, int length) -> QString {
      const std::string_view bytes(text, static_cast<size_t>(length));
      if (const auto it = seen.find(bytes); it != seen.end()) return it->second;
      QString value = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
      if (seen.size() < 50'000) seen.emplace(bytes, value);
      return value;
    };
    const size_t intStride = static_cast<size_t>(sql_.ints);
    const size_t textStride = static_cast<size_t>(sql_.texts);
    for (size_t row = 0; row < chunk.rows; ++row) {
      const qint64* ints = chunk.ints.data() + row * intStride;
      const quint32 nulls = chunk.nulls[row];
      const char* const* texts = chunk.text.data() + row * textStride;
      const int* lengths = chunk.length.data() + row * textStride;
      Audio& a = out[row];
      for (const AudioSql::ReadCell& cell : sql_.read) {
        if (!cell.text) {
          setInteger(a, cell.member, nulls & (1u << cell.slot), ints[cell.slot]);
          continue;
        }
        std::optional<QString>& field = a.*std::get<std::optional<QString> Audio::*>(cell.member);
        const int length = lengths[cell.slot];
        if (length < 0) field.reset();
        else field = cell.shared ? shared(texts[cell.slot], length) : QString::fromUtf8(texts[cell.slot], length);
      }
    }
  }

  const AudioSql& sql_;
  std::deque<Chunk> chunks_;  // a deque: adding one never moves the others
  qsizetype count_ = 0;
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t blockSize_ = 0;
  size_t used_ = 0;
};

QList<Audio> queryAudios(Session& s, const QString& where, const QVariantList& args) {
  const QString& select = audioSql().select;
  const QString sql = where.isEmpty() ? select : select + QStringLiteral(" WHERE ") + where;
  RawAudios raw;
  s.forEach(sql, args, [&](sqlite3_stmt* stmt) { raw.add(stmt); });
  return raw.decode();
}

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

void bindValue(sqlite3_stmt* st, int i, qint64 v, Utf8Buffer&) { sqlite3_bind_int64(st, i, v); }
void bindValue(sqlite3_stmt* st, int i, int v, Utf8Buffer&) { sqlite3_bind_int64(st, i, v); }
void bindValue(sqlite3_stmt* st, int i, bool v, Utf8Buffer&) { sqlite3_bind_int64(st, i, v ? 1 : 0); }
void bindValue(sqlite3_stmt* st, int i, const std::optional<qint64>& v, Utf8Buffer&) { Session::bindInt(st, i, v); }
void bindValue(sqlite3_stmt* st, int i, const std::optional<QString>& v, Utf8Buffer& utf8) { utf8.bind(st, i, v); }
void bindValue(sqlite3_stmt* st, int i, const std::optional<QDateTime>& v, Utf8Buffer&) {
  Session::bindInt(st, i, v ? std::optional(db_value::toSeconds(*v)) : std::nullopt);
}

// The code units of the texts an insert binds for the track and its letter.
qsizetype insertedUnits(const Audio& a, const QString& letter) {
  qsizetype n = letter.size();
  for (const AudioSql::InsertCell& cell : audioSql().inserted) {
    if (cell.from != AudioSql::From::member) continue;
    if (const auto* text = std::get_if<std::optional<QString> Audio::*>(&cell.member); text && a.**text)
      n += (a.**text)->size();
  }
  return n;
}

// Binds the values of one inserted row (AudioSql::insertColumns) for a track
// stored in `category`, from value number `first` on. A scan stores thousands
// of tracks: they are bound straight from the record, without a list of
// QVariants. `letter` is the index letter of the title (getLetterFromTitle).
void bindTrack(sqlite3_stmt* st, int first, qint64 category, const Audio& a, const QString& letter,
               Utf8Buffer& utf8) {
  int i = first;
  for (const AudioSql::InsertCell& cell : audioSql().inserted) {
    switch (cell.from) {
      case AudioSql::From::member: std::visit([&](auto m) { bindValue(st, i, a.*m, utf8); }, cell.member); break;
      case AudioSql::From::emptyText: sqlite3_bind_text(st, i, "", 0, SQLITE_STATIC); break;
      case AudioSql::From::letter: utf8.bind(st, i, QStringView(letter)); break;
      case AudioSql::From::list: sqlite3_bind_int64(st, i, category); break;
    }
    ++i;
  }
}

void insertTrack(Session& s, qint64 category, const Audio& a) {
  const QString letter = getLetterFromTitle(a.title);
  Utf8Buffer utf8;
  utf8.start(insertedUnits(a, letter));
  sqlite3_stmt* st = s.statement(audioSql().insert);
  bindTrack(st, 1, category, a, letter, utf8);
  s.run(st);
}

// Whether list `category` holds a row of this hash (a lookup in the
// (category, hash) index).
bool inList(Session& s, qint64 category, const std::optional<qint64>& hash) {
  sqlite3_stmt* check = s.statement(kTrackInList);
  sqlite3_bind_int64(check, 1, category);
  Session::bindInt(check, 2, hash);
  const bool present = s.step(check);
  sqlite3_reset(check);
  return present;
}

// Adds the track unless the list already holds its hash. Returns whether a
// row was added. The check and the insert are one step only inside a write
// transaction: callers run it within Session::transaction.
bool insertIfAbsent(Session& s, qint64 category, const Audio& a) {
  if (inList(s, category, a.hash)) return false;
  insertTrack(s, category, a);
  return true;
}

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

  void flush() {
    if (rows_.size() == kGroup) {
      qsizetype units = 0;
      for (int k = 0; k < kGroup; ++k) {
        letters_[k] = getLetterFromTitle(rows_[k]->title);
        units += insertedUnits(*rows_[k], letters_[k]);
      }
      utf8_.start(units);
      sqlite3_stmt* st = s_.statement(groupSql());
      const int width = static_cast<int>(audioSql().inserted.size());
      for (int k = 0; k < kGroup; ++k) bindTrack(st, k * width + 1, category_, *rows_[k], letters_[k], utf8_);
      s_.run(st);
    } else {
      for (const Audio* a : rows_) insertTrack(s_, category_, *a);
    }
    rows_.clear();
  }

 private:
  static const QString& groupSql() {
    static const QString sql = [] {
      QString text = audioSql().insert;
      for (int k = 1; k < kGroup; ++k) text += QStringLiteral(", ") + audioSql().insertRow;
      return text;
    }();
    return sql;
  }

  Session& s_;
  qint64 category_;
  std::vector<const Audio*> rows_;
  std::array<QString, kGroup> letters_;
  Utf8Buffer utf8_;
};

void logInsert(const Audio& a) {
  Log::d(QStringLiteral("insertItem: %1 %2").arg(keyText(a.title), keyText(a.hash)));
}

// ---- users: sealing the secret columns ----

QString sealed(const QByteArray& key, const QString& plain, const char* column) {
  return db::secret_box::seal(key, plain, QLatin1String(column));
}
std::optional<QString> sealed(const QByteArray& key, const std::optional<QString>& plain, const char* column) {
  return plain ? std::optional(sealed(key, *plain, column)) : std::nullopt;
}

QString opened(const QByteArray& key, const QString& stored, const char* column, qint64 id) {
  if (!db::secret_box::isSealed(stored)) return stored;  // written before secrets were sealed
  if (auto plain = db::secret_box::open(key, stored, QLatin1String(column))) return *plain;
  // The key is gone or the text is damaged: the account has to sign in again.
  Log::e(QStringLiteral("users: the %1 of account %2 cannot be decrypted; sign in again")
             .arg(QLatin1String(column))
             .arg(id));
  return QString();
}
std::optional<QString> opened(const QByteArray& key, const std::optional<QString>& stored, const char* column,
                              qint64 id) {
  return stored ? std::optional(opened(key, *stored, column, id)) : std::nullopt;
}

User readUser(sqlite3_stmt* s, const QByteArray& key) {
  SqlRow row;
  const char* names[] = {"id", "type", "server_url", "username", "password", "music_path",
                         "last_login", "expires", "access_token", "refresh_token"};
  for (int i = 0; i < 10; ++i) row.insert(QLatin1String(names[i]), Session::columnValue(s, i));
  User u = tables::users().map(row);
  u.password = opened(key, u.password, "password", u.id);
  u.accessToken = opened(key, u.accessToken, "access_token", u.id);
  u.refreshToken = opened(key, u.refreshToken, "refresh_token", u.id);
  return u;
}

std::optional<User> userById(Session& s, qint64 id, const QByteArray& key) {
  std::optional<User> found;
  s.forEach(QStringLiteral("SELECT ") + kUserColumns + QStringLiteral(" FROM \"users\" WHERE \"id\" = ? LIMIT 1"),
            {SqlValue(id)}, [&](sqlite3_stmt* stmt) { found = readUser(stmt, key); });
  return found;
}

// ---------------------------------------------------------------------------
// Watched queries

class Hub;

struct WatchBase {
  virtual ~WatchBase() = default;
  virtual void refresh() = 0;
  QSet<QString> reads;
};

class Hub : public QObject {
 public:
  explicit Hub(db::Connection* connection) : conn(connection) {
    QObject::connect(conn, &db::Connection::tablesChanged, this, [this](const QSet<QString>& tables) {
      // Copy: a refresh may add or drop watches.
      std::vector<std::shared_ptr<WatchBase>> hit;
      for (const auto& weak : watches)
        if (auto w = weak.lock(); w && w->reads.intersects(tables)) hit.push_back(w);
      for (const auto& w : hit) w->refresh();
    });
  }
  void add(const std::shared_ptr<WatchBase>& w) { watches.push_back(w); }
  void remove(const WatchBase* w) {
    std::erase_if(watches, [w](const auto& weak) {
      auto locked = weak.lock();
      return !locked || locked.get() == w;
    });
  }

  db::Connection* conn;
  std::vector<std::weak_ptr<WatchBase>> watches;
};

// One watched query: re-runs on the worker after writes to the tables it
// reads and delivers on the UI thread. While a run is on its way, further
// changes only mark it stale, and one more run follows: a burst of writes
// costs one or two runs, and the last delivery shows the state after them.
template <typename T>
class Watch : public WatchBase, public std::enable_shared_from_this<Watch<T>> {
 public:
  Watch(Hub* hub, std::function<T(Session&)> query, QSet<QString> readTables) : hub_(hub), query_(std::move(query)) {
    reads = std::move(readTables);
  }

  static lumo::Stream<T> make(Hub* hub, std::function<T(Session&)> query, QSet<QString> readTables) {
    auto watch = std::make_shared<Watch<T>>(hub, std::move(query), std::move(readTables));
    lumo::StreamController<T> controller;
    watch->weak_ = controller.weak();
    // The stream's callbacks own the watch. The watch holds the stream only
    // while someone listens, so a stream nobody keeps or hears is freed.
    controller.setOnListen([watch] {
      watch->controller_ = lumo::StreamController<T>::lock(watch->weak_);
      watch->active_ = true;
      if (watch->hub_) watch->hub_->add(watch);
      watch->refresh();
    });
    controller.setOnCancel([watch] {
      watch->active_ = false;
      if (watch->hub_) watch->hub_->remove(watch.get());
      watch->controller_.reset();
    });
    return controller.stream();
  }

  void refresh() override {
    if (!hub_ || !active_) return;
    if (running_) {
      stale_ = true;
      return;
    }
    running_ = true;
    stale_ = false;
    auto self = this->shared_from_this();
    auto result = std::make_shared<std::optional<T>>();
    hub_->conn->submit([self, result](Session& s) { result->emplace(self->query_(s)); },
                       [self, result](std::exception_ptr error) {
                         self->running_ = false;
                         if (!self->active_ || !self->controller_) return;
                         // A copy: a listener that cancels while it is told drops controller_.
                         auto controller = *self->controller_;
                         if (error) controller.addError(exceptionText(error));
                         else if (*result) controller.add(**result);
                         if (self->stale_) self->refresh();
                       });
  }

 private:
  QPointer<Hub> hub_;
  std::function<T(Session&)> query_;
  typename lumo::StreamController<T>::Weak weak_;
  std::optional<lumo::StreamController<T>> controller_;  // set while listened to
  bool active_ = false;
  bool running_ = false;
  bool stale_ = false;
};

// ---- list filters of watchAudios / getAudios ----

struct AudioQuery {
  QString where;
  QVariantList args;
  std::optional<QString> error;  // a tracklist keyword that is not a number
};

// Lists are read in id order. `+"category"` keeps SQLite from taking the
// (category, hash) index, which would cost a sort of the whole list; a scan
// in id order is the faster plan for the big lists and cheap for the small.
AudioQuery audioQuery(MusicType type, bool equals, bool faverite, const std::optional<QString>& keyword,
                      const std::optional<QString>& letter) {
  const qint64 own = toIndex(type);
  AudioQuery q;
  if (faverite) {
    q.where = QStringLiteral("\"favorite\" = 1 AND +\"category\" = ? ORDER BY \"id\"");
    q.args = {own};
    return q;
  }
  if (type == MusicType::tracklist) {
    if (!keyword) {
      q.where = QStringLiteral("+\"category\" >= ? ORDER BY \"id\"");
      q.args = {SqlValue(static_cast<qint64>(ListNumber::userListFirst))};
      return q;
    }
    bool ok = false;
    const qint64 list = keyword->trimmed().toLongLong(&ok);
    if (!ok) q.error = QStringLiteral("FormatException: Invalid radix-10 number: %1").arg(*keyword);
    q.where = QStringLiteral("+\"category\" = ? ORDER BY \"id\"");
    q.args = {list};
    return q;
  }
  const QString letterTest = letter ? QStringLiteral(" AND \"letter\" = ?") : QString();
  auto withLetter = [&](QVariantList args) {
    if (letter) args.append(*letter);
    return args;
  };
  if (!keyword) {
    q.where = QStringLiteral("+\"category\" = ?") + letterTest +
              (type == MusicType::recent ? QStringLiteral(" ORDER BY \"id\" DESC") : QStringLiteral(" ORDER BY \"id\""));
    q.args = withLetter({own});
    return q;
  }
  const QString column = type == MusicType::genre    ? QStringLiteral("\"genre\"")
                         : type == MusicType::artist ? QStringLiteral("\"artist\"")
                         : type == MusicType::album  ? QStringLiteral("\"album\"")
                                                     : QStringLiteral("\"title\"");
  if (!equals || !keyword->isEmpty()) {
    const bool libraryKind = type == MusicType::album || type == MusicType::artist || type == MusicType::genre ||
                             type == MusicType::search;
    // "Contains" takes the keyword as typed: its % and _ are escaped, not wildcards.
    q.where = column + (equals ? QStringLiteral(" = ?") : QStringLiteral(" LIKE '%' || ? || '%' ESCAPE '\\'")) +
              QStringLiteral(" AND +\"category\" = ?") + letterTest + QStringLiteral(" ORDER BY \"id\"");
    q.args = withLetter({equals ? *keyword : db::escapeLike(*keyword), libraryKind ? qint64(ListNumber::library) : own});
    return q;
  }
  const QString emptyColumn = type == MusicType::artist  ? QStringLiteral("\"artist\"")
                              : type == MusicType::album ? QStringLiteral("\"album\"")
                                                         : QStringLiteral("\"genre\"");
  q.where = QStringLiteral("(") + emptyColumn + QStringLiteral(" = '' OR ") + emptyColumn +
            QStringLiteral(" IS NULL) AND +\"category\" = ?") + letterTest + QStringLiteral(" ORDER BY \"id\"");
  q.args = withLetter({qint64(ListNumber::library)});
  return q;
}

}  // namespace

// ---------------------------------------------------------------------------
// AppDatabase
//
// Every job lambda is named before it is awaited: GCC 12 destroys a lambda
// that is a temporary inside a co_await expression at the wrong address.

// The key that seals account secrets. It is fetched on the UI thread (where
// the key store answers), once, before an account job is sent: the worker
// never waits for the key store, so no library query queued behind an
// account job does either. One lookup runs at a time; a caller waits for it
// at most `timeout`, and a lookup that outlives its callers goes on and
// keeps its answer for the next one. A new key is made only when the store
// answered that it holds none: never while an earlier lookup may still
// find the key that older secrets are sealed with.
struct KeyState {
  struct Waiter {
    std::optional<QByteArray> key;
    std::optional<QString> error;
    bool finished = false;
    std::coroutine_handle<> waiting;

    void finish(std::optional<QByteArray> k, std::optional<QString> e) {
      if (finished) return;
      key = std::move(k);
      error = std::move(e);
      finished = true;
      if (waiting) std::exchange(waiting, {}).resume();
    }
  };
  // Trivially destructible, as the connection's job awaiter (GCC 12).
  struct Awaiter {
    Waiter* waiter;
    bool await_ready() const noexcept { return waiter->finished; }
    void await_suspend(std::coroutine_handle<> h) noexcept { waiter->waiting = h; }
    void await_resume() const noexcept {}
  };

  std::optional<QByteArray> key;
  bool loading = false;
  std::chrono::milliseconds timeout{30000};
  std::vector<std::shared_ptr<Waiter>> waiters;

  void answer(std::optional<QByteArray> k, std::optional<QString> error) {
    loading = false;
    if (k) key = k;
    // Waiters may start account jobs when told: tell a copy, in order.
    const auto told = std::exchange(waiters, {});
    for (const auto& w : told) w->finish(k, error);
  }
};

QCoro::Task<> loadKey(platform::KeyStore& keys, std::shared_ptr<KeyState> state) {
  std::optional<QByteArray> key;
  std::optional<QString> failure;
  try {
    auto stored = co_await keys.read(kKeyName);
    if (stored && stored->size() == 32) {
      key = *stored;
    } else {
      if (stored) Log::e(QStringLiteral("The stored database key is damaged; stored account secrets are lost"));
      QByteArray fresh = db::secret_box::newKey();
      co_await keys.write(kKeyName, fresh);
      key = fresh;
    }
  } catch (const std::exception& e) {
    failure = QStringLiteral("The database key is not available: %1").arg(QString::fromUtf8(e.what()));
    Log::e(*failure);
  }
  state->answer(key, failure);
}

struct AppDatabase::Private {
  QString folder;
  platform::KeyStore* keyStore = nullptr;
  std::unique_ptr<db::Connection> conn;
  std::unique_ptr<Hub> hub;
  std::shared_ptr<KeyState> keys = std::make_shared<KeyState>();
  // The lookups' frames. A finished one goes only when the next starts: the
  // lookup that tells its waiters is still running while they go on.
  std::list<QCoro::Task<>> keyLoads;
  lumo::Seam<OpenFailed> onOpenFailed;

  platform::KeyStore& store() { return keyStore ? *keyStore : platform::keyStore(); }

  // The key, from the first lookup that answers. Throws DatabaseError when
  // the store fails or does not answer in time.
  QCoro::Task<QByteArray> secretKey() {
    if (keys->key) co_return QByteArray(*keys->key);  // a copy: co_return would move out of it
    auto waiter = std::make_shared<KeyState::Waiter>();
    keys->waiters.push_back(waiter);
    const auto timeout = keys->timeout;
    QTimer::singleShot(timeout, conn.get(), [waiter, timeout] {
      waiter->finish(std::nullopt, QStringLiteral("The key store did not answer within %1 s").arg(timeout.count() / 1000.0));
    });
    if (!keys->loading) {
      keys->loading = true;
      keyLoads.remove_if([](const QCoro::Task<>& load) { return load.isReady(); });
      keyLoads.push_back(loadKey(store(), keys));
    }
    KeyState::Awaiter answered{waiter.get()};
    co_await answered;
    if (waiter->error) {
      Log::e(*waiter->error);
      throw DatabaseError(*waiter->error);
    }
    co_return QByteArray(*waiter->key);
  }

  template <typename T>
  lumo::Stream<T> watch(std::function<T(Session&)> query, QSet<QString> reads) {
    return Watch<T>::make(hub.get(), std::move(query), std::move(reads));
  }
};

AppDatabase::AppDatabase(QString folder, platform::KeyStore* keyStore) : d(std::make_unique<Private>()) {
  d->folder = std::move(folder);
  d->keyStore = keyStore;
  d->conn = std::make_unique<db::Connection>(d->folder);
  d->hub = std::make_unique<Hub>(d->conn.get());
  QObject::connect(d->conn.get(), &db::Connection::openFailed, d->conn.get(), [this](const QString& reason) {
    Log::e(QStringLiteral("The library file %1 cannot be opened: %2").arg(filePath(), reason));
    if (const OpenFailed& told = *d->onOpenFailed) told(filePath(), reason);
  });
}

AppDatabase::~AppDatabase() {
  d->hub.reset();
  d->conn.reset();
}

QString AppDatabase::folder() const { return d->folder; }
QString AppDatabase::filePath() const { return d->conn->filePath(); }
const CategorysTable& AppDatabase::categorys() const { return tables::categorys(); }
const AudiosTable& AppDatabase::audios() const { return tables::audios(); }
const SearchHistorysTable& AppDatabase::searchHistorys() const { return tables::searchHistorys(); }
const UsersTable& AppDatabase::users() const { return tables::users(); }
const NeteAlbumsTable& AppDatabase::neteAlbums() const { return tables::neteAlbums(); }
QList<const TableInfo*> AppDatabase::allSchemaEntities() const { return tables::allSchemaEntities(); }

AudiosCompanion AppDatabase::toAudiosCompanion(int category, const Audio& a) const {
  AudiosCompanion c;
  c.favorite = a.favorite;
  c.year = a.year;
  c.language = a.language;
  c.album = a.album;
  c.artist = a.artist;
  c.albumId = a.albumId;
  c.artistId = a.artistId;
  c.title = a.title;
  c.letter = std::optional(getLetterFromTitle(a.title));
  c.trackNumber = a.trackNumber;
  c.lyrics = std::optional(QString(QLatin1String("")));
  c.bitrate = a.bitrate;
  c.samplerate = a.samplerate;
  c.url = a.url;
  c.size = a.size;
  c.file = a.file;
  c.cover = a.cover;
  c.genre = a.genre;
  c.duration = a.duration;
  c.category = std::optional<qint64>(category);
  c.sourceType = a.sourceType;
  c.hash = a.hash;
  return c;
}

// ---- tracks ----

QCoro::Task<> AppDatabase::insertItem(int category, Audio audio) {
  logInsert(audio);
  if (!audio.title) co_return;
  auto job = [category, audio](Session& s) { s.transaction([&] { insertIfAbsent(s, category, audio); }); };
  co_await d->conn->run(std::move(job));
}

QCoro::Task<> AppDatabase::insertItems(int category, QList<Audio> audios) {
  // One line per batch: a scan sends thousands of tracks at once.
  Log::d(QStringLiteral("insertItems: %1 tracks into list %2").arg(audios.size()).arg(category));
  auto job = [category, audios = std::move(audios)](Session& s) {
    s.transaction([&] {
      TrackWriter writer(s, category);
      for (const Audio& a : audios) {
        // A hash given twice in the batch: the first one waits in the writer.
        if (!a.title || writer.holds(a.hash) || inList(s, category, a.hash)) continue;
        writer.add(a);
      }
      writer.flush();
    });
  };
  co_await d->conn->run(std::move(job));
}

QCoro::Task<> AppDatabase::updateItem(Audio audio) {
  if (!audio.title) co_return;
  auto job = [audio](Session& s) mutable {
    // The index letter follows the (possibly edited) title. Worked out here:
    // a Han title's reading takes the transliterator, never the UI thread's time.
    audio.letter = getLetterFromTitle(audio.title);
    const ColumnValues columns = audio.toColumns(false);
    QVariantList args;
    for (const QString& name : audioSql().updated) {
      const auto it = std::find_if(columns.begin(), columns.end(), [&](const auto& c) { return c.first == name; });
      if (it == columns.end()) throw DatabaseError(QStringLiteral("audios: a track has no value for %1").arg(name));
      args.append(it->second);
    }
    s.execute(audioSql().update, args);
  };
  co_await d->conn->run(std::move(job));
}

QCoro::Task<> AppDatabase::updateFavoriteItem(Audio audio) {
  auto job = [audio](Session& s) {
    const qint64 flag = audio.favorite ? 1 : 0;
    if (!audio.hash) {
      // Without a hash no other row is the same track, and a library copy
      // could never be found again: only its own row changes.
      s.execute(QStringLiteral("UPDATE \"audios\" SET \"favorite\" = ? WHERE \"id\" = ?"), {flag, audio.id});
      return;
    }
    s.transaction([&] {
      insertIfAbsent(s, ListNumber::library, audio);
      s.execute(QStringLiteral("UPDATE \"audios\" SET \"favorite\" = ? WHERE \"hash\" = ?"), {flag, *audio.hash});
    });
  };
  co_await d->conn->run(std::move(job));
}

QCoro::Task<> AppDatabase::deleteItems(QList<Audio> audios) {
  auto job = [audios = std::move(audios)](Session& s) {
    s.transaction([&] {
      for (const Audio& a : audios) s.execute(QStringLiteral("DELETE FROM \"audios\" WHERE \"id\" = ?"), {a.id});
    });
  };
  co_await d->conn->run(std::move(job));
}

QCoro::Task<QHash<QString, qint64>> AppDatabase::localFileSizes() {
  auto job = [](Session& s) {
    QHash<QString, qint64> sizes;
    s.forEach(QStringLiteral("SELECT \"file\", \"size\" FROM \"audios\" WHERE \"category\" = ? AND \"source_type\" = ? "
                             "AND \"file\" IS NOT NULL AND \"size\" IS NOT NULL"),
              {qint64(ListNumber::library), qint64(0)}, [&](sqlite3_stmt* st) {
                sizes.insert(Session::columnValue(st, 0).toString(), sqlite3_column_int64(st, 1));
              });
    return sizes;
  };
  co_return co_await d->conn->run(std::move(job));
}

QCoro::Task<> AppDatabase::deleteByPath(QString path) {
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  if (path.isEmpty()) co_return;
  auto job = [path](Session& s) {
    // LIKE (its wildcards escaped) only narrows the rows down; which of them
    // lie in the folder is the one path rule of the program, which compares
    // whole components and, as file names do, case.
    QList<qint64> ids;
    s.forEach(QStringLiteral("SELECT \"id\", \"file\" FROM \"audios\" WHERE \"file\" LIKE ? ESCAPE '\\'"),
              {db::escapeLike(path) + QLatin1Char('%')}, [&](sqlite3_stmt* st) {
                if (isInsideFolder(Session::columnValue(st, 1).toString(), path)) ids.append(sqlite3_column_int64(st, 0));
              });
    s.transaction([&] {
      for (const qint64 id : ids) s.execute(QStringLiteral("DELETE FROM \"audios\" WHERE \"id\" = ?"), {id});
    });
  };
  co_await d->conn->run(std::move(job));
}

QCoro::Task<> AppDatabase::updateRecentItem(Audio audio) {
  auto job = [audio](Session& s) {
    s.transaction([&] {
      s.execute(QStringLiteral("DELETE FROM \"audios\" WHERE \"category\" = ? AND \"hash\" = ?"),
                {qint64(ListNumber::recent), sqlOpt(audio.hash)});
      insertTrack(s, ListNumber::recent, audio);
      s.execute(QStringLiteral("DELETE FROM \"audios\" WHERE \"category\" = ? AND \"id\" NOT IN (SELECT \"id\" FROM "
                               "\"audios\" WHERE \"category\" = ? ORDER BY \"id\" DESC LIMIT 100)"),
                {qint64(ListNumber::recent), qint64(ListNumber::recent)});
    });
  };
  co_await d->conn->run(std::move(job));
}

QCoro::Task<> AppDatabase::updatePlayListItems(QList<Audio> audios) {
  auto job = [audios = std::move(audios)](Session& s) {
    // One transaction: a crash never leaves an emptied queue behind.
    s.transaction([&] {
      s.execute(QStringLiteral("DELETE FROM \"audios\" WHERE \"category\" = ?"), {qint64(ListNumber::playQueue)});
      TrackWriter writer(s, ListNumber::playQueue);
      for (const Audio& a : audios) writer.add(a);
      writer.flush();
    });
  };
  co_await d->conn->run(std::move(job));
}

lumo::Stream<QList<Audio>> AppDatabase::watchAudios(MusicType type, WatchAudiosArgs args) {
  const AudioQuery q = audioQuery(type, args.equals, args.faverite, args.keyword, args.letter);
  return d->watch<QList<Audio>>(
      [q](Session& s) {
        if (q.error) throw DatabaseError(*q.error);
        return queryAudios(s, q.where, q.args);
      },
      {QStringLiteral("audios")});
}

QCoro::Task<QList<Audio>> AppDatabase::getAudios(MusicType type, GetAudiosArgs args) {
  const AudioQuery q = audioQuery(type, args.equals, false, args.keyword, std::nullopt);
  if (q.error) throw DatabaseError(*q.error);
  auto job = [q](Session& s) { return queryAudios(s, q.where, q.args); };
  co_return co_await d->conn->run(std::move(job));
}

lumo::Stream<QList<Audio>> AppDatabase::watchFavoriteItems() {
  return d->watch<QList<Audio>>(
      [](Session& s) {
        return queryAudios(s, QStringLiteral("\"favorite\" = 1 AND +\"category\" IN (?, ?) ORDER BY \"id\""),
                           {qint64(ListNumber::library), qint64(ListNumber::cloudScanFirst)});
      },
      {QStringLiteral("audios")});
}

QCoro::Task<QList<Audio>> AppDatabase::getNeteAudios(std::optional<qint64> id, std::optional<QString> name) {
  if (!id && !name) throw DatabaseError(QStringLiteral("getNeteAudios needs an id or an album name"));
  auto job = [id, name](Session& s) {
    if (id) return queryAudios(s, QStringLiteral("\"category\" = ? ORDER BY \"id\""), {*id});
    return queryAudios(s, QStringLiteral("\"category\" = ? AND \"album\" = ? ORDER BY \"id\""),
                       {qint64(ListNumber::neteaseAlbums), *name});
  };
  co_return co_await d->conn->run(std::move(job));
}

// ---- track lists ----

QCoro::Task<QList<Category>> AppDatabase::getCategorys() {
  auto job = [](Session& s) {
    QList<Category> out;
    for (const SqlRow& row :
         s.select(QStringLiteral("SELECT \"id\", \"name\", \"description\" FROM \"categorys\" WHERE \"id\" >= ? "
                                 "ORDER BY \"id\""),
                  {qint64(ListNumber::userListFirst)}))
      out.append(tables::categorys().map(row));
    return out;
  };
  co_return co_await d->conn->run(std::move(job));
}

QCoro::Task<> AppDatabase::insertCategory(QString name, QList<Audio> audios) {
  auto job = [name, audios = std::move(audios)](Session& s) {
    // Finding or creating the list and filling it is one transaction: no
    // half-made list after a crash, and two calls for one new name make one list.
    s.transaction([&] {
      SqlValue id = s.scalar(QStringLiteral("SELECT \"id\" FROM \"categorys\" WHERE \"name\" = ? ORDER BY \"id\" LIMIT 1"),
                             {name});
      if (id.isNull()) {
        const SqlValue last = s.scalar(QStringLiteral("SELECT \"id\" FROM \"categorys\" ORDER BY \"id\" DESC LIMIT 1"));
        qint64 next = ListNumber::userListFirst;
        if (!last.isNull() && last.toLongLong() >= ListNumber::userListFirst) next = last.toLongLong() + 1;
        const CategorysCompanion row = CategorysCompanion::insert(next, std::optional(name));
        tables::categorys().verifyOrThrow(row.toColumns(), true, row.toString());
        s.execute(QStringLiteral("INSERT INTO \"categorys\" (\"id\", \"name\") VALUES (?, ?)"), {next, name});
        id = next;
      }
      const qint64 list = id.toLongLong();
      for (const Audio& a : audios) {
        if (!a.title) continue;
        // A track already in the list moves to its end.
        s.execute(QStringLiteral("DELETE FROM \"audios\" WHERE \"category\" = ? AND \"hash\" = ?"),
                  {list, sqlOpt(a.hash)});
        insertTrack(s, list, a);
      }
    });
  };
  co_await d->conn->run(std::move(job));
}

QCoro::Task<> AppDatabase::deleteCategory(qint64 id) {
  auto job = 
      [id](Session& s) { s.execute(QStringLiteral("DELETE FROM \"audios\" WHERE \"category\" = ?"), {id}); };
  co_await d->conn->run(std::move(job));
}

QCoro::Task<> AppDatabase::deleteCategoryByName(QString name) {
  auto job = [name](Session& s) {
    s.transaction([&] {
      const auto rows = s.select(QStringLiteral("SELECT \"id\" FROM \"categorys\" WHERE \"name\" = ?"), {name});
      if (rows.isEmpty()) throw DatabaseError(QStringLiteral("No track list is named %1").arg(name));
      // Several lists of one name (left by older versions) all go: the name
      // is what the user chose to delete.
      for (const SqlRow& row : rows) {
        const SqlValue id = row.value(QStringLiteral("id"));
        s.execute(QStringLiteral("DELETE FROM \"audios\" WHERE \"category\" = ?"), {id});
        s.execute(QStringLiteral("DELETE FROM \"categorys\" WHERE \"id\" = ?"), {id});
      }
    });
  };
  co_await d->conn->run(std::move(job));
}

QCoro::Task<> AppDatabase::updateCategoryName(QString name, QString newName) {
  auto job = [name, newName](Session& s) {
    s.execute(QStringLiteral("UPDATE \"categorys\" SET \"name\" = ? WHERE \"name\" = ?"), {newName, name});
  };
  co_await d->conn->run(std::move(job));
}

QCoro::Task<> AppDatabase::deleteCategoryById(qint64 id) {
  auto job = [id](Session& s) {
    if (id < ListNumber::userListFirst) throw DatabaseError(QStringLiteral("%1 is not a user track list").arg(id));
    s.transaction([&] {
      if (s.scalar(QStringLiteral("SELECT \"id\" FROM \"categorys\" WHERE \"id\" = ?"), {id}).isNull())
        throw DatabaseError(QStringLiteral("No track list has the number %1").arg(id));
      s.execute(QStringLiteral("DELETE FROM \"audios\" WHERE \"category\" = ?"), {id});
      s.execute(QStringLiteral("DELETE FROM \"categorys\" WHERE \"id\" = ?"), {id});
    });
  };
  co_await d->conn->run(std::move(job));
}

QCoro::Task<bool> AppDatabase::updateCategoryNameById(qint64 id, QString newName) {
  auto job = [id, newName](Session& s) {
    if (id < ListNumber::userListFirst) throw DatabaseError(QStringLiteral("%1 is not a user track list").arg(id));
    bool renamed = false;
    s.transaction([&] {
      if (s.scalar(QStringLiteral("SELECT \"id\" FROM \"categorys\" WHERE \"id\" = ?"), {id}).isNull())
        throw DatabaseError(QStringLiteral("No track list has the number %1").arg(id));
      const SqlValue other = s.scalar(
          QStringLiteral("SELECT \"id\" FROM \"categorys\" WHERE \"name\" = ? AND \"id\" != ? LIMIT 1"), {newName, id});
      if (!other.isNull()) return;
      s.execute(QStringLiteral("UPDATE \"categorys\" SET \"name\" = ? WHERE \"id\" = ?"), {newName, id});
      renamed = true;
    });
    return renamed;
  };
  co_return co_await d->conn->run(std::move(job));
}

// ---- accounts ----

QCoro::Task<> AppDatabase::insertUser(User user) {
  const UsersCompanion row = UsersCompanion::insert(user.type, user.serverUrl, user.username, user.password,
                                                    user.musicPath, user.lastLogin, user.expires, user.accessToken,
                                                    user.refreshToken);
  users().verifyOrThrow(row.toColumns(), true, row.toString());
  const QByteArray key = co_await d->secretKey();
  auto job = [user, key](Session& s) {
    s.execute(QStringLiteral("INSERT INTO \"users\" (\"type\", \"server_url\", \"username\", \"password\", "
                             "\"music_path\", \"last_login\", \"expires\", \"access_token\", \"refresh_token\") "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {qint64(user.type), user.serverUrl, user.username, sealed(key, user.password, "password"),
               user.musicPath, db_value::toSeconds(user.lastLogin), sqlDate(user.expires),
               sqlOpt(sealed(key, user.accessToken, "access_token")),
               sqlOpt(sealed(key, user.refreshToken, "refresh_token"))});
  };
  co_await d->conn->run(std::move(job));
}

QCoro::Task<std::optional<User>> AppDatabase::getUser(PluginType type, QString username) {
  const QByteArray key = co_await d->secretKey();
  auto job = [type, username, key](Session& s) {
    std::optional<User> found;
    s.forEach(QStringLiteral("SELECT ") + kUserColumns +
                  QStringLiteral(" FROM \"users\" WHERE \"type\" = ? AND \"username\" = ? ORDER BY \"id\" LIMIT 1"),
              {qint64(toIndex(type)), username}, [&](sqlite3_stmt* stmt) { found = readUser(stmt, key); });
    return found;
  };
  co_return co_await d->conn->run(std::move(job));
}

QCoro::Task<> AppDatabase::updateUser(User user) {
  users().verifyOrThrow(user.toColumns(false), false, user.toString());
  const QByteArray key = co_await d->secretKey();
  auto job = [user, key](Session& s) {
    s.execute(QStringLiteral("UPDATE \"users\" SET \"type\" = ?, \"server_url\" = ?, \"username\" = ?, "
                             "\"password\" = ?, \"music_path\" = ?, \"last_login\" = ?, \"expires\" = ?, "
                             "\"access_token\" = ?, \"refresh_token\" = ? WHERE \"id\" = ?"),
              {qint64(user.type), user.serverUrl, user.username, sealed(key, user.password, "password"),
               user.musicPath, db_value::toSeconds(user.lastLogin), sqlDate(user.expires),
               sqlOpt(sealed(key, user.accessToken, "access_token")),
               sqlOpt(sealed(key, user.refreshToken, "refresh_token")), user.id});
  };
  co_await d->conn->run(std::move(job));
}

QCoro::Task<User> AppDatabase::updateToken(User account, QString accessToken, std::optional<QString> refreshToken,
                                           std::optional<qint64> expiresInSeconds) {
  const QDateTime now = QDateTime::currentDateTime();
  // Without a lifetime from the service: the days of the current month.
  const qint64 lifetime = expiresInSeconds ? *expiresInSeconds : qint64(QDate::currentDate().daysInMonth()) * 86400;
  const QDateTime expires = now.addSecs(lifetime);
  const QByteArray key = co_await d->secretKey();
  auto job = [account, accessToken, refreshToken, expires, key](Session& s) {
    std::optional<User> stored;
    s.transaction([&] {
      s.execute(QStringLiteral("UPDATE \"users\" SET \"expires\" = ?, \"access_token\" = ?, \"refresh_token\" = ? "
                               "WHERE \"id\" = ?"),
                {db_value::toSeconds(expires), sealed(key, accessToken, "access_token"),
                 sqlOpt(sealed(key, refreshToken, "refresh_token")), account.id});
      stored = userById(s, account.id, key);
    });
    if (!stored) throw DatabaseError(QStringLiteral("updateToken: no stored account %1").arg(account.id));
    return *stored;
  };
  co_return co_await d->conn->run(std::move(job));
}

// ---- search history ----

QCoro::Task<> AppDatabase::insertSearchHistoryItem(QString keyword) {
  auto job = [keyword](Session& s) {
    s.transaction([&] {
      s.execute(QStringLiteral("DELETE FROM \"search_historys\" WHERE \"keyword\" = ?"), {keyword});
      s.execute(QStringLiteral("INSERT INTO \"search_historys\" (\"keyword\") VALUES (?)"), {keyword});
    });
  };
  co_await d->conn->run(std::move(job));
}

lumo::Stream<QList<SearchHistory>> AppDatabase::watchSearchHistoryItems() {
  return d->watch<QList<SearchHistory>>(
      [](Session& s) {
        QList<SearchHistory> out;
        for (const SqlRow& row :
             s.select(QStringLiteral("SELECT \"id\", \"keyword\" FROM \"search_historys\" ORDER BY \"id\" DESC")))
          out.append(tables::searchHistorys().map(row));
        return out;
      },
      {QStringLiteral("search_historys")});
}

QCoro::Task<> AppDatabase::cleanSearchHistory() {
  auto job = [](Session& s) { s.execute(QStringLiteral("DELETE FROM \"search_historys\"")); };
  co_await d->conn->run(std::move(job));
}

// ---- album feed ----

QCoro::Task<> AppDatabase::insertNeteAlbums(QList<NeteAlbum> albums) {
  if (albums.isEmpty()) throw DatabaseError(QStringLiteral("insertNeteAlbums: no entries"));
  auto job = [albums = std::move(albums)](Session& s) {
    s.transaction([&] {
      s.execute(QStringLiteral("DELETE FROM \"nete_albums\" WHERE \"type\" = ?"), {qint64(albums.first().type)});
      for (const NeteAlbum& a : albums) {
        s.execute(QStringLiteral("INSERT INTO \"nete_albums\" (\"id\", \"type\", \"index\", \"artist\", \"name\", "
                                 "\"cover\", \"description\") SELECT ?, ?, ?, ?, ?, ?, ? WHERE NOT EXISTS (SELECT 1 "
                                 "FROM \"nete_albums\" WHERE \"id\" = ?)"),
                  {a.id, qint64(a.type), qint64(a.index), a.artist, a.name, a.cover, a.description, a.id});
      }
    });
  };
  co_await d->conn->run(std::move(job));
}

QCoro::Task<QList<NeteAlbum>> AppDatabase::getNeteAlbums(int type) {
  auto job = [type](Session& s) {
    QList<NeteAlbum> out;
    for (const SqlRow& row : s.select(QStringLiteral("SELECT \"id\", \"type\", \"index\", \"artist\", \"name\", "
                                                     "\"cover\", \"description\" FROM \"nete_albums\" WHERE \"type\" = "
                                                     "? ORDER BY \"index\""),
                                      {qint64(type)}))
      out.append(tables::neteAlbums().map(row));
    return out;
  };
  co_return co_await d->conn->run(std::move(job));
}

// ---- building blocks ----

QCoro::Task<QList<SqlRow>> AppDatabase::customSelect(QString sql, QVariantList args) {
  auto job = [sql, args](Session& s) { return s.select(sql, args); };
  co_return co_await d->conn->run(std::move(job));
}

lumo::Stream<QList<SqlRow>> AppDatabase::watchCustomSelect(QString sql, QVariantList args, QStringList readsTables) {
  return d->watch<QList<SqlRow>>([sql, args](Session& s) { return s.select(sql, args); },
                                 QSet<QString>(readsTables.begin(), readsTables.end()));
}

QCoro::Task<QList<Audio>> AppDatabase::selectAudios(QString whereSql, QVariantList args) {
  auto job = [whereSql, args](Session& s) { return queryAudios(s, whereSql, args); };
  co_return co_await d->conn->run(std::move(job));
}

lumo::Stream<QList<Audio>> AppDatabase::watchAudiosWhere(QString whereSql, QVariantList args) {
  return d->watch<QList<Audio>>([whereSql, args](Session& s) { return queryAudios(s, whereSql, args); },
                                {QStringLiteral("audios")});
}

QCoro::Task<qint64> AppDatabase::customStatement(QString sql, QVariantList args, QStringList writesTables) {
  Q_UNUSED(writesTables)  // the connection finds the written tables itself
  auto job = [sql, args](Session& s) { return s.execute(sql, args); };
  co_return co_await d->conn->run(std::move(job));
}

void AppDatabase::setKeyTimeout(std::chrono::milliseconds timeout) { d->keys->timeout = timeout; }

lumo::Seam<AppDatabase::OpenFailed>& AppDatabase::onOpenFailed() { return d->onOpenFailed; }

QCoro::Task<> AppDatabase::sealStoredSecrets() {
  struct Clear {
    qint64 id;
    const char* column;
    QString plain;
  };
  static const char* const kSecretColumns[] = {"password", "access_token", "refresh_token"};
  auto find = [](Session& s) {
    std::vector<Clear> found;
    s.forEach(QStringLiteral("SELECT \"id\", \"password\", \"access_token\", \"refresh_token\" FROM \"users\""), {},
              [&](sqlite3_stmt* st) {
                for (int i = 0; i < 3; ++i) {
                  const SqlValue v = Session::columnValue(st, i + 1);
                  if (v.isNull() || db::secret_box::isSealed(v.toString())) continue;
                  found.push_back({sqlite3_column_int64(st, 0), kSecretColumns[i], v.toString()});
                }
              });
    return found;
  };
  const std::vector<Clear> clear = co_await d->conn->run(std::move(find));
  if (clear.empty()) co_return;
  const QByteArray key = co_await d->secretKey();
  auto seal = [clear, key](Session& s) {
    s.transaction([&] {
      for (const Clear& c : clear) {
        // Only where the value is still the one read: an update in between wins.
        s.execute(QStringLiteral("UPDATE \"users\" SET \"%1\" = ? WHERE \"id\" = ? AND \"%1\" = ?")
                      .arg(QLatin1String(c.column)),
                  {sealed(key, c.plain, c.column), c.id, c.plain});
      }
    });
  };
  co_await d->conn->run(std::move(seal));
  Log::d(QStringLiteral("Sealed %1 account secrets stored in the clear").arg(clear.size()));
}

QCoro::Task<> AppDatabase::close() { co_await d->conn->close(); }

void AppDatabase::finish() { d->conn->finish(); }

bool AppDatabase::isClosed() const { return d->conn->isClosed(); }

// ---------------------------------------------------------------------------

AppDatabase& Database::instance() {
  static AppDatabase db(platform::documentsPath() + QStringLiteral("/database"));
  // A save sent just before the program ends (the queue, a favourite) is
  // written while the application still exists, not raced against the
  // destruction of the statics its job reads.
  static const bool finishesWithTheApplication = [] {
    qAddPostRoutine([] { db.finish(); });
    return true;
  }();
  Q_UNUSED(finishesWithTheApplication);
  return db;
}

QCoro::Task<> closeAndCleanDatabase() {
  AppDatabase& db = Database::instance();
  co_await db.close();
  const QString folder = db.folder();
  QDir().mkpath(folder);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const QString path = db.filePath() + QLatin1String(suffix);
    // A file that is already gone counts as deleted.
    if (QFile::exists(path) && !QFile::remove(path))
      throw DatabaseError(QStringLiteral("Could not delete %1").arg(path));
  }
  QDir().mkpath(folder);
}

Audio toAudio(const Audio& audio, const AudioChanges& c) {
  Audio a = audio;
  if (c.album) a.album = c.album;
  if (c.albumId) a.albumId = c.albumId;
  if (c.artist) a.artist = c.artist;
  if (c.artistId) a.artistId = c.artistId;
  if (c.category) a.category = c.category;
  if (c.cover) a.cover = c.cover;
  if (c.favorite) a.favorite = *c.favorite;
  if (c.genre) a.genre = c.genre;
  if (c.language) a.language = c.language;
  if (c.title) a.title = c.title;
  if (c.year) a.year = c.year;
  a.suffix.reset();
  a.extra.reset();
  return a;
}
