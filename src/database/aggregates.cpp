#include "database/aggregates.h"

#include "foundation/log.h"
#include "foundation/stream_ops.h"
#include "database/connection.h"
#include "database/database_service.h"
#include "database/enums.h"
#include "foundation/placeholder_covers.h"

#include <QHash>
#include <QStringList>

#include <memory>

#include <sqlite3.h>

namespace aggregates {
namespace {

QString joinLines(const QStringList& lines, const QString& indent) {
  QString out = lines.first();
  for (qsizetype i = 1; i < lines.size(); ++i) out += QLatin1Char('\n') + indent + lines[i];
  return out;
}

std::optional<QString> textOf(const SqlRow& row, const QString& key) {
  const auto it = row.constFind(key);
  if (it == row.constEnd() || it->isNull()) return std::nullopt;
  return it->toString();
}

std::optional<qint64> intOf(const SqlRow& row, const QString& key) {
  const auto it = row.constFind(key);
  if (it == row.constEnd() || it->isNull()) return std::nullopt;
  return it->toLongLong();
}

// The filter condition of a list type on the outer rows (alias a1).
struct Filter {
  QString condition;
  QVariantList args;
};

std::optional<Filter> albumFilter(GetDataType type, const QString& keyword) {
  switch (type) {
    case GetDataType::normal: return Filter{};
    case GetDataType::parent: return Filter{QStringLiteral(" AND a1.artist_id = ?"), {keyword}};
    case GetDataType::favorite: return Filter{QStringLiteral(" AND a1.favorite = 1"), {}};
    case GetDataType::search:
      return Filter{QStringLiteral(" AND a1.album LIKE ? ESCAPE '\\'"),
                    {QLatin1Char('%') + db::escapeLike(keyword) + QLatin1Char('%')}};
  }
  return Filter{};
}

std::optional<Filter> artistFilter(GetDataType type, const QString& keyword) {
  switch (type) {
    case GetDataType::normal: return Filter{};
    case GetDataType::parent: return std::nullopt;
    case GetDataType::favorite: return Filter{QStringLiteral(" AND a1.favorite = 1"), {}};
    case GetDataType::search:
      return Filter{QStringLiteral(" AND a1.artist LIKE ? ESCAPE '\\'"),
                    {QLatin1Char('%') + db::escapeLike(keyword) + QLatin1Char('%')}};
  }
  return Filter{};
}

QList<Genre> genresOf(const QList<SqlRow>& rows) {
  QList<Genre> out;
  out.reserve(rows.size());
  for (const SqlRow& row : rows) {
    const QString name = row.value(QStringLiteral("genre")).toString();
    out.append(Genre{name, name, toIndex(SourceType::local)});
  }
  return out;
}

const QString kTracklistRows = QStringLiteral("\"category\" >= 100");

// Producer of watchTracklistItems: the list names (L) and the watched rows.
class TracklistWatch : public std::enable_shared_from_this<TracklistWatch> {
 public:
  explicit TracklistWatch(AppDatabase& db) : db_(db) {}

  static lumo::Stream<QList<Playlist>> make(AppDatabase& db) {
    auto self = std::make_shared<TracklistWatch>(db);
    std::weak_ptr<TracklistWatch> weak = self;
    lumo::StreamController<QList<Playlist>> out;
    self->outWeak_ = out.weak();
    // The controller's callbacks own the producer, which holds the controller
    // only while someone listens: for good, that would be a cycle.
    out.setOnListen([self] {
      self->out_ = lumo::StreamController<QList<Playlist>>::lock(self->outWeak_);
      self->listening_ = true;
      start(self->weak_from_this());
    });
    out.setOnCancel([weak] {
      if (auto s = weak.lock()) {
        s->listening_ = false;
        s->rowsSub_.cancel();
        s->out_.reset();
      }
    });
    return out.stream();
  }

 private:
  static QCoro::Task<> start(std::weak_ptr<TracklistWatch> weak) {
    auto self = weak.lock();
    if (!self) co_return;
    try {
      self->lists_ = co_await self->db_.getCategorys();
    } catch (const std::exception& e) {
      if (self->listening_ && self->out_) self->out_->addError(QString::fromUtf8(e.what()));
      co_return;
    }
    if (!self->listening_) co_return;
    self->rowsSub_ = self->db_.watchAudiosWhere(kTracklistRows).listen(
        nullptr,
        [weak](const QList<Audio>& rows) {
          if (auto s = weak.lock()) s->deliver(rows);
        },
        [weak](const QString& error) {
          if (auto s = weak.lock(); s && s->out_) s->out_->addError(error);
        });
  }

  static QCoro::Task<> reloadLists(std::weak_ptr<TracklistWatch> weak) {
    auto self = weak.lock();
    if (!self) co_return;
    AppDatabase& db = self->db_;
    self.reset();  // the read must not keep a cancelled watch alive
    try {
      auto lists = co_await db.getCategorys();
      if (auto s = weak.lock()) s->lists_ = std::move(lists);
    } catch (const std::exception& e) {
      Log::e(QString::fromUtf8("watchTracklistItems: reading the track lists failed: ") + QString::fromUtf8(e.what()));
    }
  }

  void deliver(const QList<Audio>& rows) {
    if (!listening_ || !out_) return;
    reloadLists(weak_from_this());
    out_->add(buildPlaylists(lists_, rows));
  }

  AppDatabase& db_;
  lumo::StreamController<QList<Playlist>>::Weak outWeak_;
  std::optional<lumo::StreamController<QList<Playlist>>> out_;
  lumo::StreamSubscription rowsSub_;
  QList<Category> lists_;
  bool listening_ = false;
};

}  // namespace

QString albumStatement() {
  return joinLines(
      {QStringLiteral("SELECT DISTINCT album, album_id AS id,"),
       QStringLiteral("(SELECT artist FROM audios AS a4 WHERE a4.album = a1.album AND a4.category = 0 LIMIT 1) AS "
                      "artist,"),
       QStringLiteral("(SELECT artist_id FROM audios AS a5 WHERE a5.album = a1.album AND a5.category = 0 LIMIT 1) "
                      "AS artist_id,"),
       QStringLiteral("(SELECT COUNT(*) FROM audios AS a2 WHERE a2.album = a1.album AND a2.category = 0) AS "
                      "song_count,"),
       QStringLiteral("(SELECT cover FROM audios AS a3 WHERE a3.album = a1.album AND a3.category = 0 AND a3.cover "
                      "IS NOT NULL LIMIT 1) AS cover"),
       QStringLiteral("FROM audios AS a1 WHERE a1.category = 0")},
      QString(16, QLatin1Char(' ')));
}

QString artistStatement() {
  return joinLines(
      {QStringLiteral("SELECT DISTINCT artist, artist_id AS id,"),
       QStringLiteral("(SELECT cover FROM audios AS a3 WHERE a3.artist = a1.artist AND a3.category = 0 AND "
                      "a3.cover IS NOT NULL LIMIT 1) AS cover,"),
       QStringLiteral("(SELECT COUNT(DISTINCT album) FROM audios AS a2 WHERE a2.artist = a1.artist AND a2.category "
                      "= 0) AS album_count"),
       QStringLiteral("FROM  audios AS a1 WHERE a1.category = 0")},
      QString(16, QLatin1Char(' ')));
}

// The lists run the statements above with their DISTINCT taken first. As
// written, each of the subqueries runs once for every library track before
// DISTINCT folds the tracks into groups: 100,000 tracks by 834 artists took
// the artist list 0.8 s here, 12 million index steps to count albums. Every
// subquery's value follows from the group's name alone (one statement meets
// a group's rows in one order), so folding the tracks first and running the
// subqueries once per group gives the same rows in the same order (0.05 s).
// A filter's condition still applies to the tracks (a1).
QString albumListStatement(const QString& condition) {
  return QStringLiteral(
             "SELECT album, id,\n"
             "  (SELECT artist FROM audios AS a4 WHERE a4.album = g.album AND a4.category = 0 LIMIT 1) AS artist,\n"
             "  (SELECT artist_id FROM audios AS a5 WHERE a5.album = g.album AND a5.category = 0 LIMIT 1) AS "
             "artist_id,\n"
             "  (SELECT COUNT(*) FROM audios AS a2 WHERE a2.album = g.album AND a2.category = 0) AS song_count,\n"
             "  (SELECT cover FROM audios AS a3 WHERE a3.album = g.album AND a3.category = 0 AND a3.cover IS NOT "
             "NULL LIMIT 1) AS cover\n"
             "FROM (SELECT DISTINCT album, album_id AS id FROM audios AS a1 WHERE a1.category = 0") +
         condition + QStringLiteral(") AS g");
}

QString artistListStatement(const QString& condition) {
  return QStringLiteral(
             "SELECT artist, id,\n"
             "  (SELECT cover FROM audios AS a3 WHERE a3.artist = g.artist AND a3.category = 0 AND a3.cover IS NOT "
             "NULL LIMIT 1) AS cover,\n"
             "  (SELECT COUNT(DISTINCT album) FROM audios AS a2 WHERE a2.artist = g.artist AND a2.category = 0) AS "
             "album_count\n"
             "FROM (SELECT DISTINCT artist, artist_id AS id FROM audios AS a1 WHERE a1.category = 0") +
         condition + QStringLiteral(") AS g");
}

QString genreStatement() {
  return QStringLiteral(
      "WITH RECURSIVE genres AS (\n"
      "  SELECT DISTINCT\n"
      "    genre,\n"
      "    TRIM(SUBSTR(genre, 1, CASE WHEN INSTR(genre, '/') = 0 THEN LENGTH(genre) ELSE INSTR(genre, '/') - 1 "
      "END)) AS single_genre,\n"
      "    CASE WHEN INSTR(genre, '/') = 0 THEN '' ELSE TRIM(SUBSTR(genre, INSTR(genre, '/') + 1)) END AS "
      "remaining_genre\n"
      "  FROM audios\n"
      "  UNION ALL\n"
      "  SELECT DISTINCT\n"
      "    genre,\n"
      "    TRIM(SUBSTR(remaining_genre, 1, CASE WHEN INSTR(remaining_genre, '/') = 0 THEN LENGTH(remaining_genre) "
      "ELSE INSTR(remaining_genre, '/') - 1 END)) AS single_genre,\n"
      "    CASE WHEN INSTR(remaining_genre, '/') = 0 THEN '' ELSE TRIM(SUBSTR(remaining_genre, "
      "INSTR(remaining_genre, '/') + 1)) END AS remaining_genre\n"
      "  FROM genres\n"
      "  WHERE remaining_genre != ''\n"
      ")\n"
      "SELECT DISTINCT\n"
      "  single_genre AS genre\n"
      "FROM genres\n"
      "WHERE single_genre != ''");
}

namespace {

// The album and artist statements' rows read straight into records on the
// worker. Ten thousand albums through a map per row (customSelect's), then
// records made from the maps on the UI thread, held the album page's first
// frame 20 to 120 ms; the values are read as customSelect reads them.
class GroupColumns {
 public:
  explicit GroupColumns(sqlite3_stmt* st) : st_(st) {
    for (int i = 0; i < sqlite3_column_count(st); ++i) at_.insert(QString::fromUtf8(sqlite3_column_name(st, i)), i);
  }
  std::optional<QString> text(const QString& key) const {
    const int i = at_.value(key, -1);
    if (i < 0) return std::nullopt;
    switch (sqlite3_column_type(st_, i)) {
      case SQLITE_NULL: return std::nullopt;
      case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st_, i)),
                                 sqlite3_column_bytes(st_, i));
      default: return db::Session::columnValue(st_, i).toString();
    }
  }
  std::optional<qint64> integer(const QString& key) const {
    const int i = at_.value(key, -1);
    if (i < 0) return std::nullopt;
    switch (sqlite3_column_type(st_, i)) {
      case SQLITE_NULL: return std::nullopt;
      case SQLITE_INTEGER: return sqlite3_column_int64(st_, i);
      default: return db::Session::columnValue(st_, i).toLongLong();
    }
  }

 private:
  sqlite3_stmt* st_;
  QHash<QString, int> at_;
};

// A result row read through its map (customSelect's).
struct MapColumns {
  const SqlRow& row;
  std::optional<QString> text(const QString& key) const { return textOf(row, key); }
  std::optional<qint64> integer(const QString& key) const { return intOf(row, key); }
};

// Album and artist rows name their group in one column ("album", "artist");
// that name stands in for a missing id, and a row with neither is left out.
template <typename R, typename Row>
std::optional<R> groupOf(const Row& row, const QString& nameKey) {
  R r;
  r.name = row.text(nameKey);
  const auto id = row.text(QStringLiteral("id"));
  if (!id && !r.name) return std::nullopt;
  r.id = id ? *id : *r.name;
  r.cover = row.text(QStringLiteral("cover"));
  r.duration = row.integer(QStringLiteral("duration"));
  r.description = row.text(QStringLiteral("description"));
  r.sourceType = toIndex(SourceType::local);
  return r;
}

template <typename R, typename FromRow>
QList<R> readGroups(db::Session& s, const QString& sql, const QVariantList& args, FromRow fromRow) {
  QList<R> out;
  std::optional<GroupColumns> columns;
  int skipped = 0;
  s.forEach(sql, args, [&](sqlite3_stmt* st) {
    if (!columns) columns.emplace(st);
    if (auto r = fromRow(*columns)) out.append(std::move(*r));
    else ++skipped;
  });
  if (skipped) Log::d(QStringLiteral("aggregates: %1 rows without id or name left out").arg(skipped));
  return out;
}

template <typename Row>
std::optional<Album> albumOf(const Row& row) {
  auto a = groupOf<Album>(row, QStringLiteral("album"));
  if (!a) return a;
  a->songCount = row.integer(QStringLiteral("song_count"));
  a->artist = row.text(QStringLiteral("artist"));
  a->artistId = row.text(QStringLiteral("artist_id"));
  return a;
}

template <typename Row>
std::optional<Artist> artistOf(const Row& row) {
  auto a = groupOf<Artist>(row, QStringLiteral("artist"));
  if (!a) return a;
  a->albumCount = row.integer(QStringLiteral("album_count"));
  a->songCount = row.integer(QStringLiteral("song_count"));
  return a;
}

}  // namespace

std::optional<Album> albumFromJson(const SqlRow& row) { return albumOf(MapColumns{row}); }

std::optional<Artist> artistFromJson(const SqlRow& row) { return artistOf(MapColumns{row}); }

QCoro::Task<Album> getAlbum(AppDatabase& db, QString albumId) {
  // g++ 12 mishandles argument temporaries inside a co_await expression
  // (destroyed twice): every call with arguments is made before its co_await.
  auto select = db.customSelect(QString::fromUtf8("SELECT cover FROM audios WHERE album_id = ? LIMIT 1"),
                                QVariantList{albumId});
  const auto rows = co_await std::move(select);
  if (rows.isEmpty()) throw DatabaseError(QString::fromUtf8("no album with id ") + albumId);
  Album a;
  a.id = albumId;
  a.name = albumId;
  a.cover = textOf(rows.first(), QString::fromUtf8("cover"));
  co_return a;
}

namespace {
const QString kKeptAlbums = QStringLiteral("aggregates: every album");
const QString kKeptArtists = QStringLiteral("aggregates: every artist");
// They read the library's rows only: the recent list and the queue, written
// at every track change, leave them kept.
const QString kLibraryRows = db::listOf(QStringLiteral("audios"), ListNumber::library);
}  // namespace

lumo::Stream<QList<Album>> watchAlbumItems(AppDatabase& db, QString keyword, GetDataType type) {
  const Filter f = *albumFilter(type, keyword);
  const QString sql = albumListStatement(f.condition);
  auto read = [sql, args = f.args](db::Session& s) { return readGroups<Album>(s, sql, args, &albumOf<GroupColumns>); };
  if (type == GetDataType::normal) return db.keptRead<QList<Album>>(kKeptAlbums, read, {kLibraryRows});
  return db.watchRead<QList<Album>>(read, {});
}

lumo::Stream<QList<Artist>> watchArtistItems(AppDatabase& db, QString keyword, GetDataType type) {
  const auto f = artistFilter(type, keyword);
  if (!f) return lumo::endedStream<QList<Artist>>();
  const QString sql = artistListStatement(f->condition);
  auto read = [sql, args = f->args](db::Session& s) {
    return readGroups<Artist>(s, sql, args, &artistOf<GroupColumns>);
  };
  if (type == GetDataType::normal) return db.keptRead<QList<Artist>>(kKeptArtists, read, {kLibraryRows});
  return db.watchRead<QList<Artist>>(read, {});
}

void keepGroupListsWarm(AppDatabase& db, int quietMs) {
  // Made (and their reads known) before they are warmed.
  watchAlbumItems(db, {}, GetDataType::normal);
  watchArtistItems(db, {}, GetDataType::normal);
  // One after the other: each waits for an empty queue and gives way to the
  // user's jobs (db::KeptRead), and the second never stands in the first's way.
  db.warmKept(kKeptAlbums, [&db, quietMs] { db.warmKept(kKeptArtists, {}, quietMs); }, quietMs);
}

QCoro::Task<QList<Genre>> getGenreItems(AppDatabase& db) {
  auto select = db.customSelect(genreStatement());
  co_return genresOf(co_await std::move(select));
}

lumo::Stream<QList<Genre>> watchGenreItems(AppDatabase& db) {
  return lumo::mapStream(db.watchCustomSelect(genreStatement(), {}, {}), &genresOf);
}

QList<Playlist> buildPlaylists(const QList<Category>& lists, const QList<Audio>& rows) {
  // One pass over the rows: which lists hold tracks, and each list's first cover.
  QHash<qint64, std::optional<QString>> firstCover;
  for (const Audio& row : rows) {
    if (!row.category) continue;
    auto it = firstCover.find(*row.category);
    if (it == firstCover.end()) firstCover.insert(*row.category, row.cover);
    else if (!*it && row.cover) *it = row.cover;
  }
  QList<Playlist> out;
  for (const Category& list : lists) {
    const auto it = firstCover.constFind(list.id);
    if (it == firstCover.constEnd()) continue;
    // A list row without a name is shown under its number rather than dropped.
    out.append(Playlist{QString::number(list.id), list.name.value_or(QString::number(list.id)),
                        it->value_or(lumo::kPlaceholderCover), toIndex(SourceType::local)});
  }
  return out;
}

QCoro::Task<QList<Playlist>> getTracklistItems(AppDatabase& db) {
  const auto lists = co_await db.getCategorys();
  auto select = db.selectAudios(kTracklistRows);
  const auto rows = co_await std::move(select);
  co_return buildPlaylists(lists, rows);
}

lumo::Stream<QList<Playlist>> watchTracklistItems(AppDatabase& db) { return TracklistWatch::make(db); }

}  // namespace aggregates

Album toAlbum(const Album& album, qint64 hash) {
  Album copy = album;
  copy.hash = hash;
  return copy;
}

Artist toArtist(const Artist& artist, qint64 hash) {
  Artist copy = artist;
  copy.hash = hash;
  return copy;
}
