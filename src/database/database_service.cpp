/*
 * Keeps the music library, track lists, accounts, search history and album feed in one SQLite
 * file. A call copies its arguments into a job, a lambda that takes a Session, and the one
 * connection runs it while the calling coroutine waits for the result. Reads that have to follow
 * later changes go through the hub instead, as watches or as kept reads shared by name, each with
 * the tables it depends on. Account calls first fetch the key from the key store, because secrets
 * are sealed before they reach a row. Tracks of all lists share the audios table, where the
 * category column tells the lists apart. The end of the code holds the program-wide instance, with
 * the hooks that finish pending jobs at exit, and the routine that deletes the file.
 */
#include "database/database_service.h"

#include "foundation/closing.h"
#include "foundation/folder_path.h"
#include "foundation/log.h"
#include "platform/documents_folder.h"
#include "platform/key_store.h"
#include "database/account_secrets.h"
#include "database/audio_rows.h"
#include "database/audio_statements.h"
#include "database/connection.h"
#include "database/track_identity.h"
#include "database/watched_queries.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <list>
#include <map>
#include <memory>
#include <vector>

// The parts of the database layer this file puts together: the `audios`
// statements (audio_statements.h), the row decoder (audio_rows.h), the
// watched queries (watched_queries.h) and the account secrets
// (account_secrets.h).
using db::AudioQuery;
using db::audioQuery;
using db::audioSql;
using db::Hub;
using db::inList;
using db::insertIfAbsent;
using db::insertTrack;
using db::KeyState;
using db::kUserColumns;
using db::loadKey;
using db::queryAudios;
using db::readUser;
using db::sealed;
using db::Session;
using db::TrackWriter;
using db::userById;
using db::Watch;

namespace {

// Dates are stored as whole seconds; a missing one becomes an empty SqlValue, which binds as NULL.
SqlValue sqlDate(const std::optional<QDateTime>& v) { return v ? SqlValue(db_value::toSeconds(*v)) : SqlValue(); }
// An absent value binds as NULL. That matters in a WHERE clause: in SQL "hash" = NULL is never
// true, so a delete by the hash of a track without one matches no row.
template <typename T>
SqlValue sqlOpt(const std::optional<T>& v) {
  return v ? SqlValue::fromValue(*v) : SqlValue();
}

void logInsert(const Audio& a) {
  Log::d(QStringLiteral("insertItem: %1 %2").arg(keyText(a.title), keyText(a.hash)));
}

}  // namespace

// ---------------------------------------------------------------------------
// AppDatabase
//
// Every job lambda is named before it is awaited: GCC 12 destroys a lambda
// that is a temporary inside a co_await expression at the wrong address.

struct AppDatabase::Private {
  QString folder;
  // Not owned. Null means the platform's own store, which store() picks at the moment a lookup
  // starts, not at construction.
  platform::KeyStore* keyStore = nullptr;
  // The hub is built on this connection's raw pointer, so the connection has to be created first
  // and destroyed last.
  std::unique_ptr<db::Connection> conn;
  std::unique_ptr<Hub> hub;
  std::shared_ptr<KeyState> keys = std::make_shared<KeyState>();
  // The lookups' frames. A finished one goes only when the next starts: the
  // lookup that tells its waiters is still running while they go on.
  std::list<QCoro::Task<>> keyLoads;
  // The four seams hold the program's handlers. They are read each time an event arrives, so a
  // handler may be installed after construction, and an empty one is skipped.
  lumo::Seam<OpenFailed> onOpenFailed;
  lumo::Seam<Recovered> onRecovered;
  lumo::Seam<WriteFailed> onWriteFailed;
  lumo::Seam<std::function<void()>> onWritable;
  bool writesFailing = false;  // since the last write that went through
  // Filled by keptRead alone, which puts an object into each slot it makes; warmKept relies on
  // that when it uses an entry without a null check.
  std::map<QString, std::shared_ptr<db::KeptBase>> kept;  // by name

  platform::KeyStore& store() { return keyStore ? *keyStore : platform::keyStore(); }

  // The key, from the first lookup that answers. Throws DatabaseError when
  // the store fails or does not answer in time. (How the key is looked up
  // and kept: KeyState, account_secrets.h.)
  QCoro::Task<QByteArray> secretKey() {
    if (keys->key) co_return QByteArray(*keys->key);  // a copy: co_return would move out of it
    // The timer's lambda holds its own reference to the waiter, so the timer may still fire after
    // the key has arrived and this coroutine has ended.
    auto waiter = std::make_shared<KeyState::Waiter>();
    keys->waiters.push_back(waiter);
    const auto timeout = keys->timeout;
    // The connection is the timer's context object, so the timeout is dropped when the connection
    // goes. The message gives seconds: 2500 ms reads as 2.5 s.
    QTimer::singleShot(timeout, conn.get(), [waiter, timeout] {
      waiter->finish(std::nullopt, QStringLiteral("The key store did not answer within %1 s").arg(timeout.count() / 1000.0));
    });
    // One lookup serves all callers: those that arrive while it runs only add a waiter. The waiter
    // is registered above, before the lookup starts, because a QCoro task runs at once and may
    // answer before push_back returns.
    if (!keys->loading) {
      keys->loading = true;
      keyLoads.remove_if([](const QCoro::Task<>& load) { return load.isReady(); });
      keyLoads.push_back(loadKey(store(), keys));
    }
    KeyState::Awaiter answered{waiter.get()};
    co_await answered;
    // Both failures end up here, an error from the store and the timeout set above, and each
    // caller gets its own exception.
    if (waiter->error) {
      Log::e(*waiter->error);
      throw DatabaseError(*waiter->error);
    }
    co_return QByteArray(*waiter->key);
  }

  // Ties a watch to this database's hub. The entries of reads are table names or, for a single
  // list of tracks, the narrower name that db::listOf builds.
  template <typename T>
  lumo::Stream<T> watch(std::function<T(Session&)> query, QSet<QString> reads, std::function<T(Session&)> first = {}) {
    return Watch<T>::make(hub.get(), std::move(query), std::move(reads), std::move(first));
  }
};

// Creates the connection, then the hub on top of it, and forwards the connection's signals to the
// log and the seams. The connection is also the receiver of each signal, so the lambdas that
// capture this are disconnected when it is destroyed.
AppDatabase::AppDatabase(QString folder, platform::KeyStore* keyStore, WhenDamaged whenDamaged)
    : d(std::make_unique<Private>()) {
  d->folder = std::move(folder);
  d->keyStore = keyStore;
  d->conn = std::make_unique<db::Connection>(d->folder);
  if (whenDamaged == WhenDamaged::setAside) d->conn->setAsideWhenDamaged();
  QObject::connect(d->conn.get(), &db::Connection::recovered, d->conn.get(), [this](const db::Salvage& salvage) {
    Log::e(QStringLiteral("The library file was damaged: kept as %1; a new one holds %2 lists, %3 favourites, "
                          "%4 accounts%5")
               .arg(salvage.damagedFile)
               .arg(salvage.lists)
               .arg(salvage.favourites)
               .arg(salvage.accounts)
               .arg(salvage.incomplete.isEmpty() ? QString()
                                                 : QStringLiteral("; not read whole: ") +
                                                       salvage.incomplete.join(QStringLiteral(", "))));
    if (const Recovered& told = *d->onRecovered) told(salvage);
  });
  d->hub = std::make_unique<Hub>(d->conn.get());
  QObject::connect(d->conn.get(), &db::Connection::openFailed, d->conn.get(), [this](const QString& reason) {
    Log::e(QStringLiteral("The library file %1 cannot be opened: %2").arg(filePath(), reason));
    if (const OpenFailed& told = *d->onOpenFailed) told(filePath(), reason);
  });
  QObject::connect(d->conn.get(), &db::Connection::writeFailed, d->conn.get(), [this](const QString& reason, bool full) {
    Log::e(QStringLiteral("The library file %1 cannot be written: %2").arg(filePath(), reason));
    // Each failed write is logged, but only the first of a run reaches the handler. Three failures
    // in a row give three log lines and one call; after a write that succeeds, the next failure is
    // reported again.
    if (std::exchange(d->writesFailing, true)) return;
    if (const WriteFailed& told = *d->onWriteFailed) told(reason, full);
  });
  // A job that changed rows wrote them: the file takes writes again.
  QObject::connect(d->conn.get(), &db::Connection::tablesChanged, d->conn.get(), [this] {
    // Ordinary changes stop here, as the flag is already false. Only the first change after a
    // failure goes on to tell the program that writing works again.
    if (!std::exchange(d->writesFailing, false)) return;
    Log::d(QStringLiteral("The library file takes writes again: %1").arg(filePath()));
    if (const auto& told = *d->onWritable) told();
  });
}

// The hub goes first because it works on the connection. Resetting both in the body, not leaving
// it to the members' own destruction, keeps the seams and flags alive for a signal the connection
// may still send while it shuts down.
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

// The row for a new track. The list comes from the argument and not from the track's own category,
// so a track read from one list can be written into another, and the id stays unset. The index
// letter is worked out from the title here, so the two agree.
AudiosCompanion AppDatabase::toAudiosCompanion(qint64 category, const Audio& a) const {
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

QCoro::Task<> AppDatabase::insertItem(qint64 category, Audio audio) {
  logInsert(audio);
  // A track without a title is not stored, and the caller gets no error; the log line above is the
  // only trace of it.
  if (!audio.title) co_return;
  // The check for an existing row and the insert share one transaction, so nothing can slip in
  // between them.
  auto job = [category, audio](Session& s) { s.transaction([&] { insertIfAbsent(s, category, audio); }); };
  co_await d->conn->run(std::move(job));
}

QCoro::Task<> AppDatabase::insertItems(qint64 category, QList<Audio> audios) {
  // One line per batch: a scan sends thousands of tracks at once.
  Log::d(QStringLiteral("insertItems: %1 tracks into list %2").arg(audios.size()).arg(category));
  auto job = [category, audios = std::move(audios)](Session& s) {
    s.transaction([&] {
      // The writer gathers rows, so a track added earlier in this loop may not be in the table
      // yet. That is why the loop asks both the writer (holds) and the table (inList) before it
      // adds one.
      TrackWriter writer(s, category);
      for (const Audio& a : audios) {
        // A hash given twice in the batch: the first one waits in the writer.
        if (!a.title || writer.holds(a.hash) || inList(s, category, a.hash)) continue;
        writer.add(a);
      }
      // Rows still waiting in the writer go out here. It has to happen inside the transaction, so
      // that the batch is stored whole or not at all.
      writer.flush();
    });
  };
  co_await d->conn->run(std::move(job));
}

QCoro::Task<> AppDatabase::updateItem(Audio audio) {
  if (!audio.title) co_return;
  // Mutable because the letter is written into the job's own copy of the track; the caller's
  // object does not change.
  auto job = [audio](Session& s) mutable {
    // The index letter follows the (possibly edited) title. Worked out here:
    // a Han title's reading takes the transliterator, never the UI thread's time.
    audio.letter = getLetterFromTitle(audio.title);
    const ColumnValues columns = audio.toColumns(false);
    QVariantList args;
    // The values are looked up by name in the order of audioSql().updated, so they line up with
    // the placeholders of the matching statement whatever order toColumns uses. A column without a
    // value throws here; skipping it would shift the later values into the wrong columns.
    for (const QString& name : audioSql().updated) {
      const auto it = std::find_if(columns.begin(), columns.end(), [&](const auto& c) { return c.first == name; });
      if (it == columns.end()) throw DatabaseError(QStringLiteral("audios: a track has no value for %1").arg(name));
      args.append(it->second);
    }
    s.execute(audioSql().update, args);
  };
  co_await d->conn->run(std::move(job));
}

// Sets or clears the favourite mark on each copy of the track, in whatever list it stands, by
// matching the hash. A track that is in the library, the queue and a user list gets all three rows
// changed.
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
      // Comes before the update, so that a library row made here gets the flag too.
      // watchFavoriteItems leaves out the queue, the recent list and the user lists, so a
      // favourite chosen there is shown through its library copy.
      insertIfAbsent(s, ListNumber::library, audio);
      s.execute(QStringLiteral("UPDATE \"audios\" SET \"favorite\" = ? WHERE \"hash\" = ?"), {flag, *audio.hash});
    });
  };
  co_await d->conn->run(std::move(job));
}

// Deletes by row id, so copies of the same track in other lists stay. Unlike deleteFromLibrary it
// records nothing in the left-out list.
QCoro::Task<> AppDatabase::deleteItems(QList<Audio> audios) {
  auto job = [audios = std::move(audios)](Session& s) {
    s.transaction([&] {
      for (const Audio& a : audios) s.execute(QStringLiteral("DELETE FROM \"audios\" WHERE \"id\" = ?"), {a.id});
    });
  };
  co_await d->conn->run(std::move(job));
}

// Maps the path of each local library file to its stored size. Source type 0 marks a local file,
// and rows without a path or size are left out. If two rows name one file, the later row read
// replaces the earlier.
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

// The same map for the left-out list, whose rows come from deleteFromLibrary and leaveOut.
QCoro::Task<QHash<QString, qint64>> AppDatabase::leftOutFileSizes() {
  auto job = [](Session& s) {
    QHash<QString, qint64> sizes;
    s.forEach(QStringLiteral("SELECT \"file\", \"size\" FROM \"audios\" WHERE \"category\" = ? AND \"source_type\" = ? "
                             "AND \"file\" IS NOT NULL AND \"size\" IS NOT NULL"),
              {qint64(ListNumber::leftOut), qint64(0)}, [&](sqlite3_stmt* st) {
                sizes.insert(Session::columnValue(st, 0).toString(), sqlite3_column_int64(st, 1));
              });
    return sizes;
  };
  co_return co_await d->conn->run(std::move(job));
}

namespace {

// Removes the left-out row of this identity, so the one written next is the only one.
void forgetLeftOut(Session& s, const std::optional<qint64>& hash) {
  // Without a hash the comparison is with NULL and deletes nothing, so several left-out rows
  // without a hash can stand side by side.
  s.execute(QStringLiteral("DELETE FROM \"audios\" WHERE \"category\" = ? AND \"hash\" = ?"),
            {qint64(ListNumber::leftOut), sqlOpt(hash)});
}

}  // namespace

// Takes tracks away but remembers local library files. Such a row is moved to the left-out list,
// where leftOutFileSizes still finds its path and size; a row of any other kind is simply deleted.
QCoro::Task<> AppDatabase::deleteFromLibrary(QList<Audio> audios) {
  auto job = [audios = std::move(audios)](Session& s) {
    s.transaction([&] {
      for (const Audio& a : audios) {
        const auto rows = s.select(QStringLiteral("SELECT \"category\", \"source_type\", \"file\", \"size\", \"hash\" "
                                                  "FROM \"audios\" WHERE \"id\" = ?"),
                                   {a.id});
        // The row may have gone since the caller read its list; the rest of the batch still goes
        // through.
        if (rows.isEmpty()) continue;
        const SqlRow& row = rows.first();
        // Decided from the stored row, not from the track passed in, which may be out of date. A
        // row in a user list fails the first test and is deleted, even when its file is local.
        const bool localLibraryFile = row.value(QStringLiteral("category")).toLongLong() == ListNumber::library &&
                                      row.value(QStringLiteral("source_type")).toLongLong() == 0 &&
                                      !row.value(QStringLiteral("file")).isNull() &&
                                      !row.value(QStringLiteral("size")).isNull();
        if (!localLibraryFile) {
          s.execute(QStringLiteral("DELETE FROM \"audios\" WHERE \"id\" = ?"), {a.id});
          continue;
        }
        const SqlValue hash = row.value(QStringLiteral("hash"));
        // Has to run before the update below: afterwards the moved row would itself be a left-out
        // row with this hash, and would be deleted too.
        forgetLeftOut(s, hash.isNull() ? std::nullopt : std::optional<qint64>(hash.toLongLong()));
        s.execute(QStringLiteral("UPDATE \"audios\" SET \"category\" = ?, \"favorite\" = 0 WHERE \"id\" = ?"),
                  {qint64(ListNumber::leftOut), a.id});
      }
    });
  };
  co_await d->conn->run(std::move(job));
}

// Builds the title letters as a job on the connection, ahead of the jobs sent after it. The
// callback ignores the exception it is handed, so built runs whether the job succeeded or failed.
void AppDatabase::prepareTitleLettersForInserts(std::function<void()> built) {
  d->conn->submit([](Session&) { buildTitleLetters(); }, [built = std::move(built)](std::exception_ptr) {
    if (built) built();
  });
}

// Puts files straight into the left-out list without a library row before them. The loop takes
// each track by value because it fills in the title and clears the favourite mark.
QCoro::Task<> AppDatabase::leaveOut(QList<Audio> audios) {
  auto job = [audios = std::move(audios)](Session& s) {
    s.transaction([&] {
      for (Audio a : audios) {
        // A left-out row is of use only with both path and size, as leftOutFileSizes passes over
        // the others.
        if (!a.file || !a.size) continue;
        // The file name stands in for a missing title: /music/a/song.mp3 has its last slash at
        // index 8, so the title starts at 9 and is song.mp3. Without a slash lastIndexOf gives -1,
        // and the whole string is used.
        if (!a.title) a.title = a.file->mid(a.file->lastIndexOf(QLatin1Char('/')) + 1);
        a.favorite = false;
        forgetLeftOut(s, a.hash);
        insertTrack(s, ListNumber::leftOut, a);
      }
    });
  };
  co_await d->conn->run(std::move(job));
}

// Removes the rows that name one of these files, in whatever list they stand, the left-out list
// included. The paths have to match exactly, and the files on disk are not touched.
QCoro::Task<> AppDatabase::deleteFiles(QStringList files) {
  if (files.isEmpty()) co_return;
  auto job = [files = std::move(files)](Session& s) {
    // The file column has no index: one pass over the rows finds them all,
    // where a DELETE per file would read the table once per file.
    const QSet<QString> gone(files.cbegin(), files.cend());
    // The ids are gathered first and the rows deleted after the pass, so the table does not change
    // under a SELECT that is still running.
    QList<qint64> ids;
    s.forEach(QStringLiteral("SELECT \"id\", \"file\" FROM \"audios\" WHERE \"file\" IS NOT NULL"), {},
              [&](sqlite3_stmt* st) {
                if (gone.contains(Session::columnValue(st, 1).toString())) ids.append(sqlite3_column_int64(st, 0));
              });
    s.transaction([&] {
      for (const qint64 id : ids) s.execute(QStringLiteral("DELETE FROM \"audios\" WHERE \"id\" = ?"), {id});
    });
  };
  co_await d->conn->run(std::move(job));
}

QCoro::Task<> AppDatabase::deleteByPath(QString path) {
  path = pathWithoutTrailingSlash(std::move(path));
  // An empty path would turn the pattern below into a bare %, which matches each row that has a
  // file.
  if (path.isEmpty()) co_return;
  auto job = [path](Session& s) {
    // LIKE (its wildcards escaped) only narrows the rows down; which of them
    // lie in the folder is the one path rule of the program, which compares
    // whole components and, as file names do, case.
    QList<qint64> ids;
    s.forEach(QStringLiteral("SELECT \"id\", \"file\" FROM \"audios\" WHERE \"file\" LIKE ? ESCAPE '\\'"),
              {db::escapeLike(path) + QLatin1Char('%')}, [&](sqlite3_stmt* st) {
                // For /music/rock the pattern also lets /music/rock2/a.mp3 through, and this test
                // turns it away because rock2 is a different folder.
                if (isInsideFolder(Session::columnValue(st, 1).toString(), path)) ids.append(sqlite3_column_int64(st, 0));
              });
    s.transaction([&] {
      for (const qint64 id : ids) s.execute(QStringLiteral("DELETE FROM \"audios\" WHERE \"id\" = ?"), {id});
    });
  };
  co_await d->conn->run(std::move(job));
}

// Records a played track as the newest entry of the recent list. The order is that of the row ids,
// so an earlier entry with the same hash is deleted and the track inserted again to get a new id.
// A track without a hash never replaces an older entry.
QCoro::Task<> AppDatabase::updateRecentItem(Audio audio) {
  auto job = [audio](Session& s) {
    s.transaction([&] {
      s.execute(QStringLiteral("DELETE FROM \"audios\" WHERE \"category\" = ? AND \"hash\" = ?"),
                {qint64(ListNumber::recent), sqlOpt(audio.hash)});
      insertTrack(s, ListNumber::recent, audio);
      // Trims the list to the 100 highest ids. With 100 entries a new track makes 101 and the
      // lowest id goes; a track that was already listed makes 99 and then 100, and nothing is
      // trimmed.
      s.execute(QStringLiteral("DELETE FROM \"audios\" WHERE \"category\" = ? AND \"id\" NOT IN (SELECT \"id\" FROM "
                               "\"audios\" WHERE \"category\" = ? ORDER BY \"id\" DESC LIMIT 100)"),
                {qint64(ListNumber::recent), qint64(ListNumber::recent)});
    });
    // A track change writes this: the library's watches and kept lists stay.
    s.wroteOnlyList(QStringLiteral("audios"), ListNumber::recent);
  };
  co_await d->conn->run(std::move(job));
}

// Replaces the whole play queue with the given tracks; an empty list leaves it empty.
QCoro::Task<> AppDatabase::updatePlayListItems(QList<Audio> audios) {
  auto job = [audios = std::move(audios)](Session& s) {
    // One transaction: a crash never leaves an emptied queue behind.
    s.transaction([&] {
      s.execute(QStringLiteral("DELETE FROM \"audios\" WHERE \"category\" = ?"), {qint64(ListNumber::playQueue)});
      TrackWriter writer(s, ListNumber::playQueue);
      // Unlike insertItems, this loop has no check for titles or repeats: a queue may hold one
      // track twice, and its order is the order of the rows.
      for (const Audio& a : audios) writer.add(a);
      writer.flush();
    });
    // A promise that this job wrote to no other list. If a write to another list is ever added
    // above, this line has to change, or the watches of that list would miss it.
    s.wroteOnlyList(QStringLiteral("audios"), ListNumber::playQueue);
  };
  co_await d->conn->run(std::move(job));
}

// Follows one selection of tracks. A selection that cannot be built does not throw from this call:
// the error is raised inside the query and reaches whoever reads the stream.
lumo::Stream<QList<Audio>> AppDatabase::watchAudios(MusicType type, WatchAudiosArgs args) {
  const AudioQuery q = audioQuery(type, args.equals, args.faverite, args.keyword, args.letter);
  std::function<QList<Audio>(Session&)> first;
  // An extra query for just the first rows. LIMIT is appended as text and its number bound last,
  // so q.where must stay a clause that can take a LIMIT at its end and q.args must match its
  // placeholders in order.
  if (args.firstRows > 0 && !q.error)
    first = [q, n = qint64(args.firstRows)](Session& s) {
      return queryAudios(s, q.where + QStringLiteral(" LIMIT ?"), q.args + QVariantList{n});
    };
  // When the selection lies within one list, the watch names only that list, so a write declared
  // with wroteOnlyList for another list need not rerun it. Otherwise it depends on the whole
  // table.
  return d->watch<QList<Audio>>(
      [q](Session& s) {
        if (q.error) throw DatabaseError(*q.error);
        return queryAudios(s, q.where, q.args);
      },
      {q.list ? db::listOf(QStringLiteral("audios"), *q.list) : QStringLiteral("audios")}, std::move(first));
}

// The one-time counterpart of watchAudios, without the favourite and letter filters. Here a bad
// selection throws before a job is sent.
QCoro::Task<QList<Audio>> AppDatabase::getAudios(MusicType type, GetAudiosArgs args) {
  const AudioQuery q = audioQuery(type, args.equals, false, args.keyword, std::nullopt);
  if (q.error) throw DatabaseError(*q.error);
  auto job = [q](Session& s) { return queryAudios(s, q.where, q.args); };
  co_return co_await d->conn->run(std::move(job));
}

lumo::Stream<QList<Audio>> AppDatabase::watchFavoriteItems() {
  return d->watch<QList<Audio>>(
      [](Session& s) {
        // The unary plus keeps SQLite from using an index on category for this term, which leaves
        // the favourite condition to drive the search. The two lists are named because
        // updateFavoriteItem marks copies in other lists too, and those would show up as repeats.
        return queryAudios(s, QStringLiteral("\"favorite\" = 1 AND +\"category\" IN (?, ?) ORDER BY \"id\""),
                           {qint64(ListNumber::library), qint64(ListNumber::cloudScanFirst)});
      },
      {QStringLiteral("audios")});
}

QCoro::Task<QList<Audio>> AppDatabase::getNeteAudios(qint64 id) {
  auto job = [id](Session& s) { return queryAudios(s, QStringLiteral("\"category\" = ? ORDER BY \"id\""), {id}); };
  co_return co_await d->conn->run(std::move(job));
}

// The tracks of different albums share one list, so the album id has to narrow it down. It is
// bound as text: 42 becomes the string 42.
QCoro::Task<QList<Audio>> AppDatabase::getNeteAlbumAudios(qint64 albumId) {
  auto job = [albumId](Session& s) {
    return queryAudios(s, QStringLiteral("\"category\" = ? AND \"album_id\" = ? ORDER BY \"id\""),
                       {qint64(ListNumber::neteaseAlbums), QString::number(albumId)});
  };
  co_return co_await d->conn->run(std::move(job));
}

// ---- track lists ----

QCoro::Task<QList<Category>> AppDatabase::getCategorys() {
  // Numbers below userListFirst belong to the built-in lists, so the condition leaves only the
  // lists a user made.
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

// Adds tracks to the list of this name and creates the list if there is none. When several lists
// share the name, the one with the lowest id is used.
QCoro::Task<> AppDatabase::insertCategory(QString name, QList<Audio> audios) {
  auto job = [name, audios = std::move(audios)](Session& s) {
    // Finding or creating the list and filling it is one transaction: no
    // half-made list after a crash, and two calls for one new name make one list.
    s.transaction([&] {
      SqlValue id = s.scalar(QStringLiteral("SELECT \"id\" FROM \"categorys\" WHERE \"name\" = ? ORDER BY \"id\" LIMIT 1"),
                             {name});
      if (id.isNull()) {
        // A new list gets the highest id plus one, but never less than userListFirst: an empty
        // table, or one with only lower ids, gives userListFirst itself. The number of a deleted
        // last list is therefore used again, so a list's tracks have to be deleted along with it
        // or the next new list would take them over.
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
        // Skipped before the delete below, so an entry without a title cannot remove a stored
        // track that has the same hash.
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

// Empties the list but keeps its row in categorys, so the list itself still exists.
// deleteCategoryById removes both.
QCoro::Task<> AppDatabase::deleteCategory(qint64 id) {
  auto job = 
      [id](Session& s) { s.execute(QStringLiteral("DELETE FROM \"audios\" WHERE \"category\" = ?"), {id}); };
  co_await d->conn->run(std::move(job));
}

QCoro::Task<> AppDatabase::deleteCategoryByName(QString name) {
  auto job = [name](Session& s) {
    s.transaction([&] {
      const auto rows = s.select(QStringLiteral("SELECT \"id\" FROM \"categorys\" WHERE \"name\" = ?"), {name});
      // An unknown name is reported as an error, not passed over as already deleted.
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

// Renames each list that has the old name. Unlike updateCategoryNameById it does not look whether
// the new name is taken, and an unknown old name changes nothing without an error.
QCoro::Task<> AppDatabase::updateCategoryName(QString name, QString newName) {
  auto job = [name, newName](Session& s) {
    s.execute(QStringLiteral("UPDATE \"categorys\" SET \"name\" = ? WHERE \"name\" = ?"), {newName, name});
  };
  co_await d->conn->run(std::move(job));
}

QCoro::Task<> AppDatabase::deleteCategoryById(qint64 id) {
  auto job = [id](Session& s) {
    // Keeps the library, the queue and the other built-in lists out of reach of this call,
    // whatever number it is given.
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

// Gives the list a new name and returns false, changing nothing, when a different list already has
// it. Renaming Rock to Jazz while a Jazz exists gives false; renaming Rock to Rock gives true,
// because the search leaves out the list's own id.
QCoro::Task<bool> AppDatabase::updateCategoryNameById(qint64 id, QString newName) {
  auto job = [id, newName](Session& s) {
    if (id < ListNumber::userListFirst) throw DatabaseError(QStringLiteral("%1 is not a user track list").arg(id));
    bool renamed = false;
    s.transaction([&] {
      if (s.scalar(QStringLiteral("SELECT \"id\" FROM \"categorys\" WHERE \"id\" = ?"), {id}).isNull())
        throw DatabaseError(QStringLiteral("No track list has the number %1").arg(id));
      const SqlValue other = s.scalar(
          QStringLiteral("SELECT \"id\" FROM \"categorys\" WHERE \"name\" = ? AND \"id\" != ? LIMIT 1"), {newName, id});
      // Leaves only the transaction's lambda; the job goes on and returns renamed, which is still
      // false.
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
  // Checked before the key is fetched, so an account that breaks the table's rules fails at once
  // and does not wait for the key store.
  users().verifyOrThrow(row.toColumns(), true, row.toString());
  // Fetched before the job is built, because a job is a plain function and cannot wait for the key
  // store while it holds the connection.
  const QByteArray key = co_await d->secretKey();
  auto job = [user, key](Session& s) {
    // Each secret is sealed together with the name of its column. updateUser and updateToken pass
    // the same names, and the three have to stay in step. An absent token stays NULL and is not
    // sealed.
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

// Finds an account by its type and user name, which are stored unsealed and so can be compared in
// SQL. With several matches the lowest id wins; with none the result is empty.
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

// Writes the whole account over the row with its id, so the caller has to pass it complete: a
// token missing from the object is cleared in the table. An id that is not stored changes nothing
// and raises no error.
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

// Stores a renewed login and returns the account as the table now holds it. Calling it without a
// refresh token sets the stored one to NULL, so a caller that wants to keep the old one has to
// pass it in again.
QCoro::Task<User> AppDatabase::updateToken(User account, QString accessToken, std::optional<QString> refreshToken,
                                           std::optional<qint64> expiresInSeconds) {
  // Taken before the wait for the key store, so a slow lookup does not push the expiry later.
  const QDateTime now = QDateTime::currentDateTime();
  // Without a lifetime from the service: the days of the current month.
  const qint64 lifetime = expiresInSeconds ? *expiresInSeconds : qint64(QDate::currentDate().daysInMonth()) * 86400;
  // A lifetime of 3600 expires an hour from now; without one, a month of 30 days gives 30 * 86400
  // = 2592000 seconds.
  const QDateTime expires = now.addSecs(lifetime);
  const QByteArray key = co_await d->secretKey();
  auto job = [account, accessToken, refreshToken, expires, key](Session& s) {
    std::optional<User> stored;
    s.transaction([&] {
      s.execute(QStringLiteral("UPDATE \"users\" SET \"expires\" = ?, \"access_token\" = ?, \"refresh_token\" = ? "
                               "WHERE \"id\" = ?"),
                {db_value::toSeconds(expires), sealed(key, accessToken, "access_token"),
                 sqlOpt(sealed(key, refreshToken, "refresh_token")), account.id});
      // Read back within the same transaction, so the result shows exactly this update. An UPDATE
      // that matches no row is no error in SQL; the empty result here is what reveals a missing
      // account.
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
      // Deleting the keyword and inserting it again gives it a new id, which moves a repeated
      // search to the top of watchSearchHistoryItems, as that sorts by id downwards.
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
  // The feed to replace is read from the first entry, so an empty list could not say which one to
  // clear.
  if (albums.isEmpty()) throw DatabaseError(QStringLiteral("insertNeteAlbums: no entries"));
  auto job = [albums = std::move(albums)](Session& s) {
    s.transaction([&] {
      // Only the feed of the first entry is cleared, so the entries of one call should share one
      // type. The transaction keeps readers from seeing the feed empty in between.
      s.execute(QStringLiteral("DELETE FROM \"nete_albums\" WHERE \"type\" = ?"), {qint64(albums.first().type)});
      for (const NeteAlbum& a : albums) {
        // An INSERT from a SELECT that gives no row when the album is already in this feed, so the
        // first of two equal entries stays. The same id may still stand in another feed. Id and
        // type are bound twice, as values and again for the check.
        s.execute(QStringLiteral("INSERT INTO \"nete_albums\" (\"id\", \"type\", \"index\", \"artist\", \"name\", "
                                 "\"cover\", \"description\") SELECT ?, ?, ?, ?, ?, ?, ? WHERE NOT EXISTS (SELECT 1 "
                                 "FROM \"nete_albums\" WHERE \"id\" = ? AND \"type\" = ?)"),
                  {a.id, qint64(a.type), qint64(a.index), a.artist, a.name, a.cover, a.description, a.id,
                   qint64(a.type)});
      }
    });
  };
  co_await d->conn->run(std::move(job));
}

QCoro::Task<QList<NeteAlbum>> AppDatabase::getNeteAlbums(int type) {
  auto job = [type](Session& s) {
    QList<NeteAlbum> out;
    // The quotes around index are needed, since INDEX is a keyword in SQL.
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

// The caller has to name each table the statement reads: a change in one that is not listed does
// not rerun the query.
lumo::Stream<QList<SqlRow>> AppDatabase::watchCustomSelect(QString sql, QVariantList args, QStringList readsTables) {
  return d->watch<QList<SqlRow>>([sql, args](Session& s) { return s.select(sql, args); },
                                 QSet<QString>(readsTables.begin(), readsTables.end()));
}

// The body lives here and not in the header, so only the types instantiated below can be used
// elsewhere. A new result type needs its own line there, and the same goes for keptRead.
template <typename T>
lumo::Stream<T> AppDatabase::watchRead(std::function<T(Session&)> read, QStringList readsTables) {
  return d->watch<T>(std::move(read), QSet<QString>(readsTables.begin(), readsTables.end()));
}
template lumo::Stream<QList<Album>> AppDatabase::watchRead(std::function<QList<Album>(Session&)>, QStringList);
template lumo::Stream<QList<Artist>> AppDatabase::watchRead(std::function<QList<Artist>(Session&)>, QStringList);
template lumo::Stream<qint64> AppDatabase::watchRead(std::function<qint64(Session&)>, QStringList);

// Gives out the stream of one shared read per name. The first call creates it and registers it
// with the hub; later calls with that name get the same one, and their read and readsTables are
// ignored. One name must therefore always stand for the same query.
template <typename T>
lumo::Stream<T> AppDatabase::keptRead(const QString& name, std::function<T(Session&)> read, QStringList readsTables) {
  auto& slot = d->kept[name];
  if (!slot) {
    auto made = std::make_shared<db::KeptRead<T>>(d->hub.get(), std::move(read),
                                                  QSet<QString>(readsTables.begin(), readsTables.end()));
    d->hub->add(made);
    slot = made;
  }
  // The map stores the reads without their result type, so asking for a name with a different T is
  // caught here.
  auto typed = std::dynamic_pointer_cast<db::KeptRead<T>>(slot);
  if (!typed) throw DatabaseError(QStringLiteral("kept read %1 holds another type").arg(name));
  return typed->stream();
}
template lumo::Stream<QList<Album>> AppDatabase::keptRead(const QString&, std::function<QList<Album>(Session&)>,
                                                          QStringList);
template lumo::Stream<QList<Artist>> AppDatabase::keptRead(const QString&, std::function<QList<Artist>(Session&)>,
                                                           QStringList);

// Asks a kept read to get its result ready ahead of use. If nobody has opened a read of that name,
// there is nothing to warm: then is called at once and the result is false.
bool AppDatabase::warmKept(const QString& name, std::function<void()> then, int quietMs) {
  // Looked up with find, as the index operator would leave an empty slot under an unknown name.
  const auto it = d->kept.find(name);
  if (it == d->kept.end()) {
    if (then) then();
    return false;
  }
  it->second->warm(quietMs, std::move(then));
  return true;
}

// whereSql goes into the statement as text and may end in an ORDER BY, as getNeteAudios does it;
// values belong in args, one for each placeholder.
QCoro::Task<QList<Audio>> AppDatabase::selectAudios(QString whereSql, QVariantList args) {
  auto job = [whereSql, args](Session& s) { return queryAudios(s, whereSql, args); };
  co_return co_await d->conn->run(std::move(job));
}

// Names the whole audios table, because a free condition may reach into any list.
lumo::Stream<QList<Audio>> AppDatabase::watchAudiosWhere(QString whereSql, QVariantList args) {
  return d->watch<QList<Audio>>([whereSql, args](Session& s) { return queryAudios(s, whereSql, args); },
                                {QStringLiteral("audios")});
}

QCoro::Task<qint64> AppDatabase::customStatement(QString sql, QVariantList args, QStringList writesTables) {
  Q_UNUSED(writesTables)  // the connection finds the written tables itself
  auto job = [sql, args](Session& s) { return s.execute(sql, args); };
  co_return co_await d->conn->run(std::move(job));
}

// Applies to calls made from now on; a call already waiting for the key keeps the limit it started
// with.
void AppDatabase::setKeyTimeout(std::chrono::milliseconds timeout) { d->keys->timeout = timeout; }

lumo::Seam<AppDatabase::OpenFailed>& AppDatabase::onOpenFailed() { return d->onOpenFailed; }
lumo::Seam<AppDatabase::Recovered>& AppDatabase::onRecovered() { return d->onRecovered; }
lumo::Seam<AppDatabase::WriteFailed>& AppDatabase::onWriteFailed() { return d->onWriteFailed; }
lumo::Seam<std::function<void()>>& AppDatabase::onWritable() { return d->onWritable; }

QCoro::Task<> AppDatabase::sealStoredSecrets() {
  auto find = [](Session& s) { return db::clearSecrets(s); };
  const std::vector<db::ClearSecret> clear = co_await d->conn->run(std::move(find));
  // With no secret left in the clear the key store is not asked at all, so a store that is locked
  // or slow does not matter here.
  if (clear.empty()) co_return;
  const QByteArray key = co_await d->secretKey();
  auto seal = [clear, key](Session& s) { db::sealSecrets(s, clear, key); };
  co_await d->conn->run(std::move(seal));
  Log::d(QStringLiteral("Sealed %1 account secrets stored in the clear").arg(clear.size()));
}

QCoro::Task<> AppDatabase::close() { co_await d->conn->close(); }

void AppDatabase::finish() { d->conn->finish(); }

void AppDatabase::settle() { d->conn->settle(); }

bool AppDatabase::isClosed() const { return d->conn->isClosed(); }

void AppDatabase::setLetGoDelay(std::chrono::milliseconds delay) { d->conn->setLetGoDelay(delay); }

// ---------------------------------------------------------------------------

AppDatabase& Database::instance() {
  // A damaged file is set aside and what it still gives brought into a new one.
  static AppDatabase db(platform::documentsPath() + QStringLiteral("/database"), nullptr,
                        AppDatabase::WhenDamaged::setAside);
  // A save sent just before the program ends (the queue, a favourite) is
  // written while the application still exists, not raced against the
  // destruction of the statics its job reads. The coroutines waiting for
  // such jobs resume when the event loop ends, while the window and the
  // services they touch still exist; what is sent after that completes when
  // the application object goes.
  static const bool finishesWithTheApplication = [] {
    // This block runs once, at the first call of instance(). If that comes before the application
    // object exists, there is nothing to connect to, and only the closer and the post routine
    // below take effect.
    if (QCoreApplication* app = QCoreApplication::instance())
      QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { db.settle(); });
    // And again while the program's other open work ends: the coroutines a
    // closed request or scan resumes may send more jobs.
    lumo::addCloser("database jobs", [] {
      db.settle();
      return false;
    });
    qAddPostRoutine([] { db.finish(); });
    return true;
  }();
  Q_UNUSED(finishesWithTheApplication);
  return db;
}

// Deletes the library from disk. The connection has to be closed first, since it holds these files
// open, and the program-wide instance stays closed afterwards.
QCoro::Task<> closeAndCleanDatabase() {
  AppDatabase& db = Database::instance();
  co_await db.close();
  const QString folder = db.folder();
  QDir().mkpath(folder);
  // The -wal file holds changes SQLite has not yet copied into the main file, and -shm is the
  // index to it. They have to go as well, or an old log could end up beside a new library. The
  // first file that cannot be removed stops the loop with an error.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const QString path = db.filePath() + QLatin1String(suffix);
    // A file that is already gone counts as deleted.
    if (QFile::exists(path) && !QFile::remove(path))
      throw DatabaseError(QStringLiteral("Could not delete %1").arg(path));
  }
  QDir().mkpath(folder);
}

// Returns a copy of the track with the given changes applied. An empty field in the changes means
// keep the old value, so this cannot be used to take a value away.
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
  // Dropped even when nothing else changes, so the copy never carries the suffix or extra of the
  // track it came from.
  a.suffix.reset();
  a.extra.reset();
  return a;
}
