#include "services/database_service.h"

#include "common/utils/folder_path.h"
#include "common/utils/log.h"
#include "platform/documents_folder.h"
#include "platform/key_store.h"
#include "services/database/connection.h"
#include "services/database/secret_box.h"
#include "services/track_identity.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>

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
#include <list>
#include <memory>
#include <vector>
#include <unordered_map>

using db::Session;

namespace {

// ---------------------------------------------------------------------------
// SQL text. Every value is a bound parameter; only fixed names are spliced.

const QString kAudioColumns = QStringLiteral(
    "\"id\", \"favorite\", \"year\", \"language\", \"album\", \"artist\", \"album_id\", \"artist_id\", \"title\", "
    "\"letter\", \"track_number\", \"lyrics\", \"bitrate\", \"samplerate\", \"suffix\", \"url\", \"size\", \"file\", "
    "\"cover\", \"genre\", \"duration\", \"last_played\", \"category\", \"extra\", \"source_type\", \"hash\"");
const QString kSelectAudios = QStringLiteral("SELECT ") + kAudioColumns + QStringLiteral(" FROM \"audios\"");

// The columns an inserted track writes (toAudiosCompanion), in this order.
const QString kTrackColumns = QStringLiteral(
    "\"favorite\", \"year\", \"language\", \"album\", \"artist\", \"album_id\", \"artist_id\", \"title\", \"letter\", "
    "\"track_number\", \"lyrics\", \"bitrate\", \"samplerate\", \"url\", \"size\", \"file\", \"cover\", \"genre\", "
    "\"duration\", \"category\", \"source_type\", \"hash\"");
const QString kTrackPlaceholders = QStringLiteral("?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?");
const QString kInsertTrack = QStringLiteral("INSERT INTO \"audios\" (") + kTrackColumns + QStringLiteral(") VALUES (") +
                             kTrackPlaceholders + QLatin1Char(')');
// "Is this track in the list already": a lookup in the (category, hash)
// index. Checked and followed by the insert inside one write transaction, so
// two sends of one track never make two rows. (A single INSERT … SELECT …
// WHERE NOT EXISTS reads the table it writes, and SQLite then copies each
// row through a temporary table: that doubled the cost of a scan's inserts.)
// A track without a hash matches no row (`=`, not IS: NULL = NULL is not true).
const QString kTrackInList =
    QStringLiteral("SELECT 1 FROM \"audios\" WHERE \"category\" = ? AND \"hash\" = ? LIMIT 1");

const QString kUpdateAudio = QStringLiteral(
    "UPDATE \"audios\" SET \"favorite\" = ?, \"year\" = ?, \"language\" = ?, \"album\" = ?, \"artist\" = ?, "
    "\"album_id\" = ?, \"artist_id\" = ?, \"title\" = ?, \"letter\" = ?, \"track_number\" = ?, \"lyrics\" = ?, "
    "\"bitrate\" = ?, \"samplerate\" = ?, \"suffix\" = ?, \"url\" = ?, \"size\" = ?, \"file\" = ?, \"cover\" = ?, "
    "\"genre\" = ?, \"duration\" = ?, \"last_played\" = ?, \"category\" = ?, \"extra\" = ?, \"source_type\" = ?, "
    "\"hash\" = ? WHERE \"id\" = ?");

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
// them into records. Decoding text and allocating strings is most of the
// cost of a hundred thousand rows, and it needs no SQLite.
class RawAudios {
 public:
  static constexpr int kInts[] = {0, 1, 2, 10, 12, 13, 16, 20, 21, 22, 24, 25};
  static constexpr int kTexts[] = {3, 4, 5, 6, 7, 8, 9, 11, 14, 15, 17, 18, 19, 23};

  void add(sqlite3_stmt* s) {
    // Chunked storage: nothing already copied moves again as the result grows.
    if (rows_.empty() || rows_.back().size() == kChunkRows) {
      rows_.emplace_back();
      rows_.back().reserve(kChunkRows);
    }
    Row& r = rows_.back().emplace_back();
    ++count_;
    for (int i = 0; i < 12; ++i) {
      const int column = kInts[i];
      if (sqlite3_column_type(s, column) == SQLITE_NULL) {
        if (column == 0 || column == 1 || column == 24)
          throw DatabaseError(QStringLiteral("Could not map audios: a required column is NULL"));
        r.nulls |= 1u << i;
      } else {
        r.ints[i] = sqlite3_column_int64(s, column);
      }
    }
    for (int i = 0; i < 14; ++i) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, kTexts[i]));
      if (!text) {
        r.length[i] = -1;
        continue;
      }
      const int length = sqlite3_column_bytes(s, kTexts[i]);
      r.length[i] = length;
      r.text[i] = store(text, static_cast<size_t>(length));
    }
  }

  QList<Audio> decode() const {
    const qsizetype n = count_;
    QList<Audio> out(n);
    Audio* data = out.data();
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const qsizetype parts = n < 8192 ? 1 : std::min<qsizetype>(4, cores);
    const qsizetype step = (n + parts - 1) / std::max<qsizetype>(parts, 1);
    std::vector<std::thread> helpers;
    for (qsizetype p = 1; p < parts; ++p)
      helpers.emplace_back([this, data, p, step, n] { fill(data, p * step, std::min(n, (p + 1) * step)); });
    fill(data, 0, std::min(n, step));
    for (auto& t : helpers) t.join();
    return out;
  }

 private:
  static constexpr size_t kChunkRows = 4096;
  static constexpr size_t kBlockBytes = 1 << 20;

  struct Row {
    qint64 ints[12] = {};
    quint32 nulls = 0;
    const char* text[14] = {};
    int length[14] = {};
  };

  const Row& row(qsizetype k) const {
    return rows_[static_cast<size_t>(k) / kChunkRows][static_cast<size_t>(k) % kChunkRows];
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

  void fill(Audio* out, qsizetype from, qsizetype to) const {
    // Album, artist, genre, cover and letter repeat across a library: each
    // distinct text is decoded once per thread and shared (implicit sharing).
    std::unordered_map<std::string_view, QString> seen;
    auto text = [&](const Row& r, int i) -> std::optional<QString> {
      if (r.length[i] < 0) return std::nullopt;
      return QString::fromUtf8(r.text[i], r.length[i]);
    };
    auto shared = [&](const Row& r, int i) -> std::optional<QString> {
      if (r.length[i] < 0) return std::nullopt;
      const std::string_view bytes(r.text[i], static_cast<size_t>(r.length[i]));
      if (const auto it = seen.find(bytes); it != seen.end()) return it->second;
      QString value = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
      if (seen.size() < 50'000) seen.emplace(bytes, value);
      return value;
    };
    auto integer = [](const Row& r, int i) -> std::optional<qint64> {
      if (r.nulls & (1u << i)) return std::nullopt;
      return r.ints[i];
    };
    auto date = [&](const Row& r, int i) -> std::optional<QDateTime> {
      if (r.nulls & (1u << i)) return std::nullopt;
      return db_value::fromSeconds(r.ints[i]);
    };
    for (qsizetype k = from; k < to; ++k) {
      const Row& r = row(k);
      Audio& a = out[k];
      a.id = r.ints[0];
      a.favorite = r.ints[1] != 0;
      a.year = date(r, 2);
      a.language = shared(r, 0);
      a.album = shared(r, 1);
      a.artist = shared(r, 2);
      a.albumId = shared(r, 3);
      a.artistId = shared(r, 4);
      a.title = text(r, 5);
      a.letter = shared(r, 6);
      a.trackNumber = integer(r, 3);
      a.lyrics = text(r, 7);
      a.bitrate = integer(r, 4);
      a.samplerate = integer(r, 5);
      a.suffix = text(r, 8);
      a.url = text(r, 9);
      a.size = integer(r, 6);
      a.file = text(r, 10);
      a.cover = shared(r, 11);
      a.genre = shared(r, 12);
      a.duration = integer(r, 7);
      a.lastPlayed = date(r, 8);
      a.category = integer(r, 9);
      a.extra = text(r, 13);
      a.sourceType = static_cast<int>(r.ints[10]);
      a.hash = integer(r, 11);
    }
  }

  std::vector<std::vector<Row>> rows_;
  qsizetype count_ = 0;
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t blockSize_ = 0;
  size_t used_ = 0;
};

QList<Audio> queryAudios(Session& s, const QString& where, const QVariantList& args) {
  const QString sql = where.isEmpty() ? kSelectAudios : kSelectAudios + QStringLiteral(" WHERE ") + where;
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

  // The code units of the texts bindTrack writes for the track and its letter.
  static qsizetype units(const Audio& a, const QString& letter) {
    qsizetype n = letter.size();
    for (const std::optional<QString>* text : {&a.language, &a.album, &a.artist, &a.albumId, &a.artistId, &a.title,
                                               &a.url, &a.file, &a.cover, &a.genre})
      if (*text) n += (*text)->size();
    return n;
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

// Binds the 22 values of kTrackColumns for a track stored in `category`,
// from value number `first` on. A scan stores thousands of tracks: they are
// bound straight from the record, without a list of QVariants.
// `letter` is the index letter of the title (getLetterFromTitle).
void bindTrack(sqlite3_stmt* st, int first, qint64 category, const Audio& a, const QString& letter,
               Utf8Buffer& utf8) {
  const int i = first - 1;
  sqlite3_bind_int64(st, i + 1, a.favorite ? 1 : 0);
  Session::bindInt(st, i + 2, a.year ? std::optional(db_value::toSeconds(*a.year)) : std::nullopt);
  utf8.bind(st, i + 3, a.language);
  utf8.bind(st, i + 4, a.album);
  utf8.bind(st, i + 5, a.artist);
  utf8.bind(st, i + 6, a.albumId);
  utf8.bind(st, i + 7, a.artistId);
  utf8.bind(st, i + 8, a.title);
  utf8.bind(st, i + 9, QStringView(letter));
  Session::bindInt(st, i + 10, a.trackNumber);
  sqlite3_bind_text(st, i + 11, "", 0, SQLITE_STATIC);  // lyrics
  Session::bindInt(st, i + 12, a.bitrate);
  Session::bindInt(st, i + 13, a.samplerate);
  utf8.bind(st, i + 14, a.url);
  Session::bindInt(st, i + 15, a.size);
  utf8.bind(st, i + 16, a.file);
  utf8.bind(st, i + 17, a.cover);
  utf8.bind(st, i + 18, a.genre);
  Session::bindInt(st, i + 19, a.duration);
  sqlite3_bind_int64(st, i + 20, category);
  sqlite3_bind_int64(st, i + 21, a.sourceType);
  Session::bindInt(st, i + 22, a.hash);
}

void insertTrack(Session& s, qint64 category, const Audio& a) {
  const QString letter = getLetterFromTitle(a.title);
  Utf8Buffer utf8;
  utf8.start(Utf8Buffer::units(a, letter));
  sqlite3_stmt* st = s.statement(kInsertTrack);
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
        units += Utf8Buffer::units(*rows_[k], letters_[k]);
      }
      utf8_.start(units);
      sqlite3_stmt* st = s_.statement(groupSql());
      for (int k = 0; k < kGroup; ++k) bindTrack(st, k * 22 + 1, category_, *rows_[k], letters_[k], utf8_);
      s_.run(st);
    } else {
      for (const Audio* a : rows_) insertTrack(s_, category_, *a);
    }
    rows_.clear();
  }

 private:
  static const QString& groupSql() {
    static const QString sql = [] {
      QString text = QStringLiteral("INSERT INTO \"audios\" (") + kTrackColumns + QStringLiteral(") VALUES ");
      for (int k = 0; k < kGroup; ++k)
        text += (k ? QStringLiteral(", (") : QStringLiteral("(")) + kTrackPlaceholders + QLatin1Char(')');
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
    // "Contains" is LIKE with the keyword bound: % and _ in it act as wildcards.
    q.where = column + (equals ? QStringLiteral(" = ?") : QStringLiteral(" LIKE '%' || ? || '%'")) +
              QStringLiteral(" AND +\"category\" = ?") + letterTest + QStringLiteral(" ORDER BY \"id\"");
    q.args = withLetter({*keyword, libraryKind ? qint64(ListNumber::library) : own});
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

QString escapeLike(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) out += QLatin1Char('\\');
    out += c;
  }
  return out;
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
  std::function<void(const QString&, const QString&)> onOpenFailed;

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
    if (d->onOpenFailed) d->onOpenFailed(filePath(), reason);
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
  // The index letter follows the (possibly edited) title.
  audio.letter = getLetterFromTitle(audio.title);
  auto job = [audio](Session& s) {
    QVariantList args;
    const ColumnValues columns = audio.toColumns(false);
    for (qsizetype i = 1; i < columns.size(); ++i) args.append(columns[i].second);
    args.append(audio.id);
    s.execute(kUpdateAudio, args);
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
              {escapeLike(path) + QLatin1Char('%')}, [&](sqlite3_stmt* st) {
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

void AppDatabase::setOnOpenFailed(std::function<void(const QString&, const QString&)> handler) {
  d->onOpenFailed = std::move(handler);
}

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

bool AppDatabase::isClosed() const { return d->conn->isClosed(); }

// ---------------------------------------------------------------------------

AppDatabase& Database::instance() {
  static AppDatabase db(platform::documentsPath() + QStringLiteral("/database"));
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
