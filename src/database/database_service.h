#pragma once

// The library database: `AppDatabase`, the one object through which every
// subsystem reads and writes the SQLite file "db.sqlite" in the folder
// "database" under the documents folder.
//
// Threading. Callers are on the UI thread. One background worker thread owns
// the SQLite connection and runs statements one at a time, in the order they
// were sent; every operation here sends its work and returns a QCoro task
// (await it, or start it and let it run) or a stream. Results and stream
// deliveries arrive on the UI thread. Nothing here blocks the UI thread.
//
// Watched queries (`watch...`) are `lumo::Stream`s: they deliver the current
// result when listened to and again after writes that touch the tables they
// read. Several writes in a row may be answered by one delivery of the state
// after all of them.
//
// Failures. A task fails by throwing `DatabaseError` (SQLite errors, a
// verification failure, a missing row where one is required; its `cause`
// tells a full disk, a file that cannot be written and an unusable file
// apart); a watched query delivers the error text on its stream, except for
// an unusable file (not a database, damaged): that is told once through
// `onOpenFailed` and the watch delivers an empty result. Multi-statement operations
// run in one transaction: all or nothing. (QCoro::waitFor, and so the tests'
// runTask, never returns for a task that throws: catch inside a coroutine.)
//
// Identity. A track is its `hash`. insertItem(s), updateFavoriteItem,
// updateRecentItem and insertCategory keep at most one row per hash in a
// list (checked and inserted in one step on the worker); the stored play
// queue is written as given.
//
// Secrets. `users.password`, `access_token` and `refresh_token` are stored
// encrypted (AES-256-GCM) with a key kept in the OS key store
// (platform/key_store.h); the User records handed out hold the plain values.
//
// Opening is lazy: the file is created and the schema (user_version 1) made at
// the first statement. A damaged file is left as it is, or set aside and
// salvaged (`WhenDamaged`); the program's own instance does the latter.

#include "foundation/seam.h"
#include "foundation/state.h"
#include "database/enums.h"
#include "database/models.h"
#include "database/records.h"
#include "database/salvage.h"
#include "database/tables.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace platform {
class KeyStore;
}

namespace db {
class Connection;
class Session;
}

// Named arguments of `watchAudios`. Usage:
//   db.watchAudios(MusicType::search, {.keyword = QStringLiteral("ab")});
struct WatchAudiosArgs {
  bool equals = false;                 // exact match of the keyword instead of "contains"
  bool faverite = false;               // only favourites of the kind's own list (established spelling)
  std::optional<QString> keyword = std::nullopt;      // none: the kind's own list
  std::optional<QString> letter = std::nullopt;       // only rows whose index letter equals it
  // More than 0: a long list's first delivery is its first `firstRows` rows,
  // from a query that stops there; the whole list follows and replaces it
  // (only until the watch has delivered a whole list once).
  int firstRows = 0;
};

// Named arguments of `getAudios`.
struct GetAudiosArgs {
  bool equals = false;
  std::optional<QString> keyword = std::nullopt;
};

// The named values of `toAudio`: each one given replaces its field.
struct AudioChanges {
  std::optional<QString> album = std::nullopt;
  std::optional<QString> albumId = std::nullopt;
  std::optional<QString> artist = std::nullopt;
  std::optional<QString> artistId = std::nullopt;
  std::optional<qint64> category = std::nullopt;
  std::optional<QString> cover = std::nullopt;
  std::optional<bool> favorite = std::nullopt;
  std::optional<QString> genre = std::nullopt;
  std::optional<QString> language = std::nullopt;
  std::optional<QString> title = std::nullopt;
  std::optional<QDateTime> year = std::nullopt;
};

class AppDatabase {
 public:
  // A database in `folder` ("<documents>/database" for the app's own
  // instance). `keyStore` protects the account secrets; null uses
  // platform::keyStore(). Tests make their own instances this way.
  // What becomes of a library file found damaged: SQLite reads it as no
  // database or finds it malformed, and its own quick check agrees.
  enum class WhenDamaged {
    // Told once through `onOpenFailed` and left as it is: every job fails,
    // watched queries deliver empty results.
    leave,
    // Kept beside under the name "db.sqlite.damaged-<yyyyMMdd-HHmmss>" (with
    // its journal), a new file made with every row the damaged one still
    // gives (user lists, favourites, accounts, tracks; see
    // database/salvage.h), the operation that met the damage run again on
    // it, every watched query run again, and `onRecovered` told once. When
    // no new file can be made there, as `leave`.
    setAside,
  };
  explicit AppDatabase(QString folder, platform::KeyStore* keyStore = nullptr,
                       WhenDamaged whenDamaged = WhenDamaged::leave);
  ~AppDatabase();
  AppDatabase(const AppDatabase&) = delete;
  AppDatabase& operator=(const AppDatabase&) = delete;

  int schemaVersion() const { return 1; }
  QString folder() const;
  QString filePath() const;  // folder + "/db.sqlite"

  // Table descriptors.
  const CategorysTable& categorys() const;
  const AudiosTable& audios() const;
  const SearchHistorysTable& searchHistorys() const;
  const UsersTable& users() const;
  const NeteAlbumsTable& neteAlbums() const;
  QList<const TableInfo*> allSchemaEntities() const;

  // ---- Tracks -------------------------------------------------------------

  // Adds the track to the list unless a row of its hash is already there.
  // A track without title is logged and skipped.
  QCoro::Task<> insertItem(qint64 category, Audio audio);
  // insertItem for each track, in order, in one transaction.
  QCoro::Task<> insertItems(qint64 category, QList<Audio> audios);
  // Replaces the row `audio.id` by the whole record (nulls clear columns);
  // the index letter follows the title. No title: nothing happens.
  QCoro::Task<> updateItem(Audio audio);
  // Makes sure the library (list 0) holds the track, then sets `favorite` on
  // every row of its hash.
  QCoro::Task<> updateFavoriteItem(Audio audio);
  // Deletes the rows by id, in one transaction.
  QCoro::Task<> deleteItems(QList<Audio> audios);
  // file -> size of the library's local tracks (list 0, source type 0) that
  // have both: what a rescan need not read again.
  QCoro::Task<QHash<QString, qint64>> localFileSizes();
  // The same for the left-out list (ListNumber::leftOut): files a scan
  // leaves alone while they keep that size.
  QCoro::Task<QHash<QString, qint64>> leftOutFileSizes();
  // Deletes the rows by id, as deleteItems, in one transaction; the row of a
  // local library track (list 0, source type 0, with a file and size) moves
  // to the left-out list instead (favourite flag cleared, an older left-out
  // row of its identity replaced): the user deleted it from the library, and
  // a scan must not bring it back.
  QCoro::Task<> deleteFromLibrary(QList<Audio> audios);
  // Has the worker build the title-letter transliterator (track_identity.h)
  // before the jobs sent after this call, unless it is there; not kept. An
  // import about to store many new tracks asks for it while the worker waits
  // for its first tracks, rather than have the first insert build it.
  // `built` (may be empty) runs on the UI thread once the worker is past it.
  void prepareTitleLettersForInserts(std::function<void()> built = {});
  // Puts these local files (each with file, size and hash) into the left-out
  // list, replacing a row of the same identity there; one transaction. A
  // track without title is stored with its file name as title.
  QCoro::Task<> leaveOut(QList<Audio> audios);
  // Deletes the rows whose file is `path` or lies below it (path components,
  // so "/Music/Rock" never touches "/Music/Rockabilly").
  QCoro::Task<> deleteByPath(QString path);
  // Deletes the rows (of every list) whose file is one of `files`, in one
  // transaction: files that are gone.
  QCoro::Task<> deleteFiles(QStringList files);
  // Moves the track to the newest place of the recent list (at most 100).
  QCoro::Task<> updateRecentItem(Audio audio);
  // Replaces the stored play queue by these tracks, in order.
  QCoro::Task<> updatePlayListItems(QList<Audio> audios);

  lumo::Stream<QList<Audio>> watchAudios(MusicType type, WatchAudiosArgs args = {});
  QCoro::Task<QList<Audio>> getAudios(MusicType type, GetAudiosArgs args = {});
  // Favourites of the library (0) and of the Alist scan (10).
  lumo::Stream<QList<Audio>> watchFavoriteItems();
  // The rows of list `id` (an online playlist's id + 1000), in stored order.
  QCoro::Task<QList<Audio>> getNeteAudios(qint64 id);
  // The cached songs of the online album `albumId` (list 9, by `albumId`,
  // not by name: two albums of one name keep their own songs).
  QCoro::Task<QList<Audio>> getNeteAlbumAudios(qint64 albumId);

  // The insert companion of a track for a list: the index letter recomputed,
  // lyrics "", no id/suffix/lastPlayed/extra.
  AudiosCompanion toAudiosCompanion(qint64 category, const Audio& audio) const;

  // ---- Track lists, accounts, search history, album feed -------------------

  // User track lists (id >= 100), ascending id.
  QCoro::Task<QList<Category>> getCategorys();
  // Adds the tracks to the list named `name`, creating the list (next number,
  // at least 100) when it does not exist; a track already in it moves to its
  // end. Creating a list and filling it is one transaction.
  QCoro::Task<> insertCategory(QString name, QList<Audio> audios);
  // Empties list `id` (the categorys row stays).
  QCoro::Task<> deleteCategory(qint64 id);
  // Removes the list and its tracks; fails when no list has that name.
  QCoro::Task<> deleteCategoryByName(QString name);
  QCoro::Task<> updateCategoryName(QString name, QString newName);
  // The same two by list number, for callers that know which list they mean
  // (a media server's playlist may share a user list's name). Both touch
  // only a user list (id >= 100) and fail when there is none of that id.
  QCoro::Task<> deleteCategoryById(qint64 id);
  // Renames list `id` unless another list already has `newName`: false
  // then, and nothing changes (the check and the write are one step).
  QCoro::Task<bool> updateCategoryNameById(qint64 id, QString newName);

  QCoro::Task<> insertUser(User user);
  // The account of that kind and user name, or none.
  QCoro::Task<std::optional<User>> getUser(PluginType type, QString username);
  // Replaces the row `user.id` by the whole record.
  QCoro::Task<> updateUser(User user);
  // Stores renewed tokens on the account `account.id` and returns the account
  // as stored. `expiresIn` is the token lifetime when the service told it;
  // otherwise the tokens count as valid for the days of the current month.
  QCoro::Task<User> updateToken(User account, QString accessToken, std::optional<QString> refreshToken,
                                std::optional<qint64> expiresInSeconds = std::nullopt);

  QCoro::Task<> insertSearchHistoryItem(QString keyword);
  // Newest first.
  lumo::Stream<QList<SearchHistory>> watchSearchHistoryItems();
  QCoro::Task<> cleanSearchHistory();

  // Replaces the feed of the first entry's `type` by these entries, one row
  // per (type, id): an album in two feeds stays in both, an id given twice
  // in one feed is stored once. Throws on an empty list.
  QCoro::Task<> insertNeteAlbums(QList<NeteAlbum> albums);
  // In feed order (`index`).
  QCoro::Task<QList<NeteAlbum>> getNeteAlbums(int type);

  // ---- Building blocks for other query modules (aggregates) ----------------
  // `sql` is fixed text with "?" placeholders; every value goes in `args`.

  // Runs a query once; rows keyed by result column name.
  QCoro::Task<QList<SqlRow>> customSelect(QString sql, QVariantList args = {});
  // A watched custom query: re-runs after writes to `readsTables`; with no
  // tables it runs once per listening.
  lumo::Stream<QList<SqlRow>> watchCustomSelect(QString sql, QVariantList args, QStringList readsTables);
  // The same, with the rows turned into records by `read` on the worker
  // (no map per row). Made for QList<Album>, QList<Artist> and one number.
  template <typename T>
  lumo::Stream<T> watchRead(std::function<T(db::Session&)> read, QStringList readsTables);
  // A read whose latest result is kept between listenings while the tables
  // it reads are not written (db::KeptRead, watched_queries.h): one per
  // `name`, made at the first call; later calls share it (their `read` and
  // tables are not used). Made for QList<Album> and QList<Artist>.
  template <typename T>
  lumo::Stream<T> keptRead(const QString& name, std::function<T(db::Session&)> read, QStringList readsTables);
  // Keeps the kept read `name` current: it runs now unless it is current or
  // under way, and again once writes to its tables have stopped for
  // `quietMs`. These runs are ahead of need: they wait for the worker to be
  // free and give way to any job sent meanwhile, unless a listener waits for
  // them. `then` runs on the UI thread when it has its result (or has
  // failed). False, and `then` at once, for a name no keptRead has made.
  bool warmKept(const QString& name, std::function<void()> then = {}, int quietMs = 3000);
  // `audios` rows (mapped to Audio) matching `whereSql` (may end with an
  // ORDER BY), once or watched.
  QCoro::Task<QList<Audio>> selectAudios(QString whereSql, QVariantList args = {});
  lumo::Stream<QList<Audio>> watchAudiosWhere(QString whereSql, QVariantList args = {});
  // A write statement; returns the number of changed rows. The watchers of
  // the tables it changed are told (SQLite reports the tables a statement
  // writes; `writesTables` documents the caller's intent and may be empty).
  QCoro::Task<qint64> customStatement(QString sql, QVariantList args, QStringList writesTables);

  // ---- Lifecycle -------------------------------------------------------------

  // Seals the account secrets that an older version stored in the clear.
  // The key store is asked only when there is such a secret. Start-up runs it.
  QCoro::Task<> sealStoredSecrets();
  // How long an account operation waits for the key store (30 s unless set).
  void setKeyTimeout(std::chrono::milliseconds timeout);
  // Called once, on the UI thread, when the file cannot be opened, with the
  // file's path and the reason; the file is left as it is. A seam: start-up
  // fills it to tell the user; empty, the failure is only logged.
  using OpenFailed = std::function<void(const QString& file, const QString& reason)>;
  lumo::Seam<OpenFailed>& onOpenFailed();
  // Called on the UI thread when a write fails because the file cannot be
  // written (`diskFull`: no room left; else an I/O error, a read-only file,
  // no permission), once for a series of such failures: again only after a
  // write has gone through in between. A seam: start-up fills it to tell the
  // user; empty, the failures are only logged by those who wait for them.
  // Called once, on the UI thread, when a damaged file was set aside
  // (WhenDamaged::setAside), with what the new file got of it. A seam:
  // start-up fills it to tell the user and scan the music folders again;
  // empty, it is only logged.
  using Recovered = std::function<void(const db::Salvage& salvage)>;
  lumo::Seam<Recovered>& onRecovered();
  using WriteFailed = std::function<void(const QString& reason, bool diskFull)>;
  lumo::Seam<WriteFailed>& onWriteFailed();
  // Called on the UI thread when a write goes through after such a failure
  // (space came back): what failed may be tried again. Empty: nothing is.
  lumo::Seam<std::function<void()>>& onWritable();

  // Finishes the statements already sent, then closes the connection; later
  // calls fail with DatabaseError("database is closed").
  QCoro::Task<> close();
  // Blocks until the jobs already sent are done and the file is closed.
  void finish();
  // Blocks until the jobs already sent (and those their completions send)
  // are done and their coroutines resumed; the file stays open.
  void settle();
  bool isClosed() const;
  // How long the worker waits, idle, before it gives back the memory big
  // jobs left (the file's mapped pages, SQLite's cache): 3 s unless set.
  void setLetGoDelay(std::chrono::milliseconds delay);

 private:
  struct Private;
  std::unique_ptr<Private> d;
};

namespace Database {
// The app's database in "<documents>/database", made at first use.
AppDatabase& instance();
}  // namespace Database

// Closes `Database::instance()`, then deletes "db.sqlite" with its -wal and
// -shm files (a missing file counts as deleted) and leaves the empty
// "database" folder. The instance stays closed; the caller restarts the app.
QCoro::Task<> closeAndCleanDatabase();

// A copy of `audio` with the given values replacing their fields; suffix and
// extra are not carried over.
Audio toAudio(const Audio& audio, const AudioChanges& changes = {});
