/*
 * Builds the live lists that screens listen to, from database queries and media-server requests. A
 * shared provider looks its arguments up in a static ViewFamily, whose factory opens the view by
 * one of a few routes: forwarding the local stream, a TrackView whose rows can be patched in
 * place, a merge with the servers in use, or a single fetch. The factory's returned shared pointer
 * owns the running view, while stream callbacks and coroutines here hold weak pointers, so letting
 * go of that pointer ends the work. Favourite toggles reach open track views through a registry,
 * ahead of the database. The statics and flags are not locked, so calls must stay on one thread.
 */
#include "library/library_views.h"

#include "foundation/log.h"
#include "database/aggregates.h"
#include "database/database_service.h"
#include "library/library_state.h"
#include "library/view_streams.h"
#include "sources/source_service.h"
#include "sources/source_toast.h"
#include "foundation/placeholder_covers.h"

#include <QSet>

#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

namespace library {

namespace {

// One value for the whole process, 3000 ms until it is set. It is returned by reference so that
// the setter writes the same static the getter reads.
std::chrono::milliseconds& waitLimit() {
  static std::chrono::milliseconds limit{3000};
  return limit;
}

}  // namespace

namespace {
// Disposes what is left when the statics go, for a program (or a test) that
// ends without disposeViews.
struct LiveViews {
  std::vector<std::weak_ptr<ViewHolder>> views;
  // Members are destroyed after the destructor's body, so the vector is still alive when
  // disposeViews reaches it through liveViews().
  ~LiveViews() { disposeViews(); }
};
std::vector<std::weak_ptr<ViewHolder>>& liveViews() {
  static LiveViews live;
  return live.views;
}
}  // namespace

// Holds the view weakly, so registering never prolongs its life. Sweeping expired entries on each
// call keeps the list from growing with the number of views ever opened.
void registerView(const std::shared_ptr<ViewHolder>& holder) {
  auto& views = liveViews();
  std::erase_if(views, [](const auto& weak) { return weak.expired(); });
  views.push_back(holder);
}

void disposeViews() {
  // Taken out first and freed after: a producer's end cancels streams, which
  // may end other views.
  std::vector<std::shared_ptr<void>> producers;
  // The exchange leaves an empty list behind before a holder is touched, so a view registered
  // during the teardown lands in a fresh list instead of the one being walked, and a second call
  // finds nothing to do. Moving the producer out leaves the holder itself to whoever still owns
  // it.
  for (const auto& weak : std::exchange(liveViews(), {}))
    if (auto holder = weak.lock()) producers.push_back(std::move(holder->producer));
  producers.clear();
}

std::chrono::milliseconds serverWaitLimit() { return waitLimit(); }
void setServerWaitLimit(std::chrono::milliseconds limit) { waitLimit() = limit; }

// Turns a null lookup into an exception, so callers can use the reference without a check. Inside
// a coroutine such as getAudios the exception surfaces when the returned task is awaited.
SourceService& serviceFor(int sourceType) {
  if (auto* s = source_service::currentService(sourceType)) return *s;
  throw std::runtime_error("no media service for source type " + std::to_string(sourceType));
}

namespace {

// Passes a local track stream on and remembers the last list, so that a favourite toggle can be
// shown by changing that list instead of waiting for a new query. The pointer returned by start is
// the owner; the callbacks hold it weakly, since a strong capture would keep the view alive
// through its own subscription.
class TrackView : public std::enable_shared_from_this<TrackView> {
 public:
  using Hook = std::function<void(const QList<Audio>&)>;

  static std::shared_ptr<TrackView> start(lumo::StreamController<QList<Audio>> out, lumo::Stream<QList<Audio>> local,
                                          Hook hook) {
    auto self = std::shared_ptr<TrackView>(new TrackView(out));
    std::weak_ptr<TrackView> weak = self;
    self->sub_ = local.listen(
        nullptr,
        [weak, hook](const QList<Audio>& list) {
          // The locked pointer keeps the view alive to the end of this delivery, even if a
          // listener drops it while add is running.
          auto s = weak.lock();
          if (!s) return;
          if (hook) hook(list);
          // Stored before it is sent, so a toggle made by a listener during the delivery patches
          // this list and not the previous one.
          s->latest_ = list;
          s->out_.add(list);
        },
        [weak](const QString& error) {
          if (auto s = weak.lock()) s->out_.addError(error);
        },
        [weak] {
          if (auto s = weak.lock()) s->out_.close();
        });
    registry().push_back(weak);
    return self;
  }

  ~TrackView() { sub_.cancel(); }

  // Weak entries, swept in publishFavorites. Only views made by start are listed, so forwarded
  // streams take no part in patching.
  static std::vector<std::weak_ptr<TrackView>>& registry() {
    static std::vector<std::weak_ptr<TrackView>> views;
    return views;
  }

  // Before the first delivery there is nothing to patch, so the call does nothing.
  void patch(const QSet<qint64>& hashes, bool favorite) {
    if (!latest_) return;
    // Find the rows first: copying a big list only pays when one changes.
    QList<qsizetype> rows;
    for (qsizetype i = 0; i < latest_->size(); ++i) {
      const Audio& a = latest_->at(i);
      // Rows without a hash cannot be matched, and rows that already have the wanted value are
      // left out, so repeating a toggle sends no second delivery. With hashes {7} and favorite
      // true, the rows (7, off), (9, off), (7, on) give rows = [0].
      if (a.hash && a.favorite != favorite && hashes.contains(*a.hash)) rows.append(i);
    }
    if (rows.isEmpty()) return;
    // QList shares its data until the first write, so the copy happens at next[i] and lists
    // already handed to listeners keep their old values.
    QList<Audio> next = *latest_;
    for (qsizetype i : rows) next[i].favorite = favorite;
    latest_ = next;
    out_.add(next);
  }

 private:
  explicit TrackView(lumo::StreamController<QList<Audio>> out) : out_(out) {}

  lumo::StreamController<QList<Audio>> out_;
  lumo::StreamSubscription sub_;
  // Unset until the first delivery, which is not the same as an empty list that has been
  // delivered.
  std::optional<QList<Audio>> latest_;
};

using source_service::currentService;
using source_service::sourceServices;

QString serverName(const SourceService* s) { return toString(s->sourceType()); }

// A server's request whose outcome the user hears of: a failure the view
// skips may start a failure run (one notice), an answer ends the run.
template <typename T>
QCoro::Task<T> reported(SourceService* server, QCoro::Task<T> asking) {
  try {
    T value = co_await std::move(asking);
    source_toast::serverAnswered(server->pluginType());
    co_return value;
  } catch (...) {
    // The user's notice is settled here, then the exception goes on, so each caller still decides
    // whether to skip the server, log it or fail.
    source_toast::serverFailed(server->pluginType(), std::current_exception());
    throw;
  }
}

// The database's track query of a view. The empty keyword matches exactly
// (the rows whose match column is empty).
// `firstScreenful`: the first delivery is the list's first kFirstScreenful
// rows (the whole list follows).
lumo::Stream<QList<Audio>> localAudios(MusicType type, bool favorite, const std::optional<QString>& keyword,
                                       const std::optional<QString>& letter, bool firstScreenful = false) {
  WatchAudiosArgs args;
  // No keyword gives false (no filter by keyword), an empty one gives true, and "abc" gives false.
  args.equals = keyword && keyword->isEmpty();
  args.faverite = favorite;
  args.keyword = keyword;
  args.letter = letter;
  if (firstScreenful) args.firstRows = kFirstScreenful;
  return database().watchAudios(type, args);
}

// Pairs each server's name with a request that is only started when the lambda is called. The
// lambda copies ask and keeps a bare service pointer, so ask must capture by value and the service
// must outlive the view.
template <typename T, typename Ask>
std::vector<typename MergedView<T>::Server> serversOf(Ask ask) {
  std::vector<typename MergedView<T>::Server> out;
  for (SourceService* s : sourceServices())
    out.push_back({serverName(s), [s, ask]() { return reported(s, ask(*s)); }});
  return out;
}

// Merged with the servers in use, else the local stream alone.
template <typename T, typename Ask>
std::shared_ptr<void> localOrMerged(lumo::StreamController<QList<T>> out, lumo::Stream<QList<T>> local, Ask ask,
                                    const QString& label, bool takesFavorites = false) {
  // The servers are looked up once, as the view opens; this choice is not made again during the
  // view's life.
  auto servers = serversOf<T>(ask);
  if (servers.empty()) {
    // trackView accepts only Audio streams, so for albums, artists or playlists this branch must
    // not be compiled at all.
    if constexpr (std::is_same_v<T, Audio>) {
      if (takesFavorites) return trackView(out, local);
    }
    return forwardView(out, local);
  }
  return MergedView<T>::start(out, local, std::move(servers), label);
}

// ---- queue restore ----------------------------------------------------------

bool& restoring() {
  // True while a stored queue is being read, so a further delivery of the recent list does not
  // start a second read.
  static bool busy = false;
  return busy;
}

// Takes the track by value because the coroutine outlives the list it came from. A failed read is
// logged and leaves stored empty, which ends in the same early return as an empty stored queue.
QCoro::Task<> restoreQueue(Audio newest) {
  restoring() = true;
  QList<Audio> stored;
  try {
    auto reading = database().getAudios(MusicType::playlist);
    stored = co_await std::move(reading);
  } catch (...) {
    Log::e(QString::fromUtf8("restoring the play queue failed: ") + exceptionText(std::current_exception()));
  }
  // Reached after success and failure alike, since the exception was caught above; left set, the
  // flag would block later attempts.
  restoring() = false;
  // The queue is checked again because something may have been queued while the read was under
  // way, and that must not be overwritten.
  if (!playback().queue().isEmpty() || stored.isEmpty()) co_return;
  playback().setCurrent(newest, false);
  playback().setQueue(stored, false);
}

// Runs on each delivery of the recent list, so the cheap checks come first. If the stored queue
// turns out empty, the next delivery reads it again.
void restoreQueueFrom(const QList<Audio>& recent) {
  if (recent.isEmpty() || restoring() || !playback().queue().isEmpty()) return;
  restoreQueue(recent.first());
}

// ---- tracks by list kind ----------------------------------------------------------

using AudiosKey = std::tuple<int, bool, std::optional<QString>, std::optional<QString>>;

// Chooses the route by what a favourite toggle does to the list. Where it changes only a flag on a
// row, trackView patches it at once; where it adds or removes rows, as in the favourites,
// forwardView waits for the database.
std::shared_ptr<void> startAudios(const AudiosKey& key, lumo::StreamController<QList<Audio>> out) {
  const auto& [typeIndex, favorite, keyword, letter] = key;
  const auto type = static_cast<MusicType>(typeIndex);
  switch (type) {
    case MusicType::recent: {
      // With a keyword the first row is only the newest match, so such a view must not decide
      // which track becomes current.
      const bool restore = !keyword.has_value();
      return trackView(out, database().watchAudios(MusicType::recent, {.keyword = keyword, .letter = letter}),
                       [restore](const QList<Audio>& list) {
                         if (restore) restoreQueueFrom(list);
                       });
    }
    case MusicType::favorite: return forwardView(out, database().watchFavoriteItems());
    case MusicType::playlist: return trackView(out, database().watchAudios(MusicType::playlist));
    case MusicType::all:
    case MusicType::search:
      // A merged view stops following the local list once its servers have
      // answered: it gets the whole list at once. The favourites come whole
      // too (their page shows their count), and so does a letter's list: it
      // is short, and its first rows may lie anywhere in the table.
      return localOrMerged<Audio>(
          out, localAudios(type, favorite, keyword, letter, comesFirstAsScreenful(type, {favorite, keyword, letter})),
          [type, keyword, letter](SourceService& s) { return s.audios(type, keyword, letter); },
          QStringLiteral("watchAudios ") + toString(type), !favorite);
    default:
      // A favourites-only list changes its rows on a toggle: it waits for the database.
      if (favorite) return forwardView(out, localAudios(type, favorite, keyword, letter));
      return trackView(out, localAudios(type, favorite, keyword, letter));
  }
}

// ---- tracks of a genre ------------------------------------------------------------

// Walks the genre list once: the local genre of that name is followed, each
// server genre of that name is asked in list order. Every delivery is the
// latest local list followed by the server tracks gathered so far.
class GenreAudiosView : public std::enable_shared_from_this<GenreAudiosView> {
 public:
  static std::shared_ptr<void> start(const QString& name, const std::optional<QString>& letter,
                                     lumo::StreamController<QList<Audio>> out) {
    const auto services = sourceServices();
    // Captures letter by reference, which holds only because the lambda is called within start and
    // never stored.
    auto local = [&letter](const QString& keyword) {
      return database().watchAudios(MusicType::genre, {.equals = true, .keyword = keyword, .letter = letter});
    };
    // With no server in use the genre's tracks are the local query alone.
    if (services.empty() && !name.isEmpty()) return trackView(out, local(name));

    // A snapshot: genres that join the list later are not part of this view.
    const QList<Genre> genres = genreItemsProvider().read();
    auto self = std::shared_ptr<GenreAudiosView>(new GenreAudiosView(out));
    std::optional<QString> localGenre;
    for (const Genre& g : genres) {
      if (g.name != name) {
        // For the empty name, the first genre that has a name settles the view as the local tracks
        // with an empty genre, and the partly built self is dropped.
        if (name.isEmpty()) return trackView(out, local(QString()));
        continue;
      }
      // Reached only with an empty name, since a non-empty one returned above when no server is in
      // use.
      if (services.empty()) return trackView(out, local(name));
      if (g.sourceType < 1) {
        // The first local genre of the name wins and later ones are ignored. Its id, not the name,
        // becomes the keyword of the query.
        if (!localGenre) localGenre = g.id;
      } else {
        self->serverGenres_.append(g);
      }
    }
    std::weak_ptr<GenreAudiosView> weak = self;
    if (localGenre) {
      // Must be false before the walk starts: a server that answers first is then held in
      // gathered_ instead of being shown without the local tracks.
      self->haveLocal_ = false;
      self->localSub_ = local(*localGenre).listen(
          nullptr,
          [weak](const QList<Audio>& list) {
            if (auto s = weak.lock()) s->onLocal(list);
          },
          [weak](const QString& error) {
            if (auto s = weak.lock()) s->out_.addError(error);
          });
    }
    run(weak, letter);
    return self;
  }

  ~GenreAudiosView() { localSub_.cancel(); }

 private:
  explicit GenreAudiosView(lumo::StreamController<QList<Audio>> out) : out_(out) {}

  // Holds the view only between requests, never across an await, so a view that is let go is freed
  // at once and the walk stops at its next lock. Servers are asked one after another, which keeps
  // the tracks in genre-list order.
  static QCoro::Task<> run(std::weak_ptr<GenreAudiosView> weak, std::optional<QString> letter) {
    for (qsizetype i = 0;; ++i) {
      Genre genre;
      {
        auto s = weak.lock();
        if (!s) co_return;
        if (i >= s->serverGenres_.size()) break;
        // Copied out because the view, and its list with it, may be gone by the time the request
        // returns.
        genre = s->serverGenres_[i];
      }
      // The try sits inside the loop so that a failure, including a source type without a service,
      // costs only this genre.
      try {
        SourceService& server = serviceFor(genre.sourceType);
        auto asking = reported(&server, server.audios(MusicType::genre, genre.id, letter));
        auto tracks = co_await std::move(asking);
        auto s = weak.lock();
        if (!s) co_return;
        s->gathered_ += tracks;
        s->deliver();
      } catch (...) {
        Log::e(QString::fromUtf8("watchGenreAudios: genre ") + genre.name + QString::fromUtf8(" of ") +
               toString(static_cast<SourceType>(genre.sourceType)) + QString::fromUtf8(" failed, skipped: ") +
               exceptionText(std::current_exception()));
      }
    }
    if (auto s = weak.lock()) {
      s->walked_ = true;
      s->finish();
    }
  }

  // A new local list replaces the old one and keeps the server tracks: gathered [x] and a first
  // local list [a, b] give [a, b, x]. If the walk is already over, this first delivery also closes
  // the stream.
  void onLocal(const QList<Audio>& list) {
    latest_ = list;
    haveLocal_ = true;
    deliver();
    finish();
  }

  void deliver() {
    if (!haveLocal_) return;  // the local list's first delivery brings the server tracks along
    emitted_ = true;
    out_.add(latest_ + gathered_);
  }

  // Called from both sides, since either the walk or the first local list may come last. The
  // stream closes once both are in, and the local list is no longer followed from then on.
  void finish() {
    if (!walked_ || !haveLocal_ || out_.isClosed()) return;
    // With no local genre and no server answer nothing has been sent yet, so listeners get one
    // empty list before the end.
    if (!emitted_) deliver();
    localSub_.cancel();
    out_.close();
  }

  lumo::StreamController<QList<Audio>> out_;
  QList<Genre> serverGenres_;
  lumo::StreamSubscription localSub_;
  QList<Audio> latest_;
  QList<Audio> gathered_;
  bool haveLocal_ = true;  // false while a local genre's first list is awaited
  bool emitted_ = false;
  bool walked_ = false;
};

// The key holds every argument that startAudios reads. An argument added there but not here would
// let different requests share one stream.
ViewFamily<AudiosKey, QList<Audio>>& audiosFamily() {
  static ViewFamily<AudiosKey, QList<Audio>> family(&startAudios);
  return family;
}

}  // namespace

std::shared_ptr<void> trackView(lumo::StreamController<QList<Audio>> out, lumo::Stream<QList<Audio>> local,
                                std::function<void(const QList<Audio>&)> hook) {
  return TrackView::start(out, local, std::move(hook));
}

// Patches the open track views at once, matching by content of the hash set and not by row, so
// tracks with hashes 7, none and 7 become {7} and each row with hash 7 changes wherever it is
// shown. Each view is locked in its turn because an earlier delivery may have dropped it.
void publishFavorites(const QList<Audio>& tracks, bool favorite) {
  QSet<qint64> hashes;
  for (const Audio& a : tracks)
    if (a.hash) hashes.insert(*a.hash);
  if (hashes.isEmpty()) return;
  auto& views = TrackView::registry();
  std::erase_if(views, [](const auto& w) { return w.expired(); });
  const auto alive = views;  // a delivery may open or drop views
  for (const auto& weak : alive)
    if (auto view = weak.lock()) view->patch(hashes, favorite);
}

// startAudios uses this same test to limit the first delivery, so what a caller expects and what
// the query sends agree. Without servers the plain list gives true, with or without a keyword; a
// letter, the favourites flag or one server in use gives false.
bool comesFirstAsScreenful(MusicType type, const AudiosView& view) {
  return type == MusicType::all && !view.favorite && !view.letter && sourceServices().empty();
}

// Takes the view by value, as the coroutine may outlive the caller's copy. The equals rule repeats
// the one in localAudios; if they differed, this read and the view would hold different rows.
QCoro::Task<QList<Audio>> readWholeList(MusicType type, AudiosView view) {
  // Such a view is the database's list alone (no letter, no favourites, no server).
  auto reading = database().getAudios(type, {.equals = view.keyword && view.keyword->isEmpty(), .keyword = view.keyword});
  co_return co_await std::move(reading);
}

lumo::Stream<QList<Audio>> watchAudiosProvider(MusicType type, const AudiosView& view) {
  return audiosFamily()({toIndex(type), view.favorite, view.keyword, view.letter});
}

void prepareGroupPages() { aggregates::keepGroupListsWarm(database()); }

lumo::Stream<QList<Album>> watchAlbumItemsProvider(const QString& keyword, GetDataType type) {
  using Key = std::pair<QString, int>;
  static ViewFamily<Key, QList<Album>> family([](const Key& key, lumo::StreamController<QList<Album>> out) {
    const auto& [keyword, typeIndex] = key;
    // The key stores the enum as its index, so toIndex and this cast must remain inverses of each
    // other.
    const auto type = static_cast<GetDataType>(typeIndex);
    return localOrMerged<Album>(
        out, aggregates::watchAlbumItems(database(), keyword, type),
        [keyword, type](SourceService& s) { return s.albums(keyword, type); }, QStringLiteral("watchAlbumItems"));
  });
  return family({keyword, toIndex(type)});
}

lumo::Stream<QList<Artist>> watchArtistItemsProvider(const QString& keyword, GetDataType type) {
  using Key = std::pair<QString, int>;
  static ViewFamily<Key, QList<Artist>> family([](const Key& key, lumo::StreamController<QList<Artist>> out) {
    const auto& [keyword, typeIndex] = key;
    const auto type = static_cast<GetDataType>(typeIndex);
    return localOrMerged<Artist>(
        out, aggregates::watchArtistItems(database(), keyword, type),
        [keyword, type](SourceService& s) { return s.artists(keyword, type); }, QStringLiteral("watchArtistItems"));
  });
  return family({keyword, toIndex(type)});
}

lumo::Stream<QList<Audio>> watchGenreAudiosProvider(const QString& name, const std::optional<QString>& letter) {
  using Key = std::pair<QString, std::optional<QString>>;
  // The letter is part of the key as an optional, so no letter and an empty letter are separate
  // views.
  static ViewFamily<Key, QList<Audio>> family([](const Key& key, lumo::StreamController<QList<Audio>> out) {
    return GenreAudiosView::start(key.first, key.second, out);
  });
  return family({name, letter});
}

lumo::Stream<QList<Audio>> trackAudiosProvider(const QString& id, int sourceType) {
  using Key = std::pair<QString, int>;
  static ViewFamily<Key, QList<Audio>> family([](const Key& key, lumo::StreamController<QList<Audio>> out) {
    const auto [id, sourceType] = key;
    // Reads the list once and does not follow it, for a local track list as well as a server's.
    return oneShotView<QList<Audio>>(
        out, [id, sourceType]() { return getAudios(MusicType::tracklist, sourceType, id); },
        QStringLiteral("trackAudios"));
  });
  return family({id, sourceType});
}

lumo::Stream<QList<SearchHistory>> watchSearchHistoryItemsProvider() {
  // There are no arguments to tell views apart, so a constant key makes all listeners share one.
  static ViewFamily<int, QList<SearchHistory>> family(
      [](const int&, lumo::StreamController<QList<SearchHistory>> out) {
        return forwardView(out, database().watchSearchHistoryItems());
      });
  return family(0);
}

// ---- GenreItems ---------------------------------------------------------------------

GenreItems::GenreItems()
    : StateNotifier(QList<Genre>{Genre::empty()}), alive_(std::make_shared<GenreItems*>(this)) {
  // The notifier is not owned by a shared pointer, so alive_ stands in for it: once the object is
  // destroyed the weak copies no longer lock, and late answers are dropped instead of reaching a
  // dead object.
  std::weak_ptr<GenreItems*> weak = alive_;
  const auto services = sourceServices();
  if (services.empty()) {
    // Without servers the list is read once and not followed; the subscription below is made only
    // when servers are in use.
    readLocalOnce(weak);
    return;
  }
  localSub_ = aggregates::watchGenreItems(database())
                  .listen(
                      nullptr,
                      [weak](const QList<Genre>& list) {
                        if (auto s = weak.lock()) {
                          (*s)->local_ = list;
                          (*s)->publish();
                        }
                      },
                      [](const QString& error) { Log::e(QStringLiteral("genre list failed: ") + error); });
  // All servers at once; answers join in the order they arrive.
  for (SourceService* service : services) askServer(weak, service);
}

GenreItems::~GenreItems() { localSub_.cancel(); }

// Static and given a weak handle instead of using this, since the notifier may be destroyed while
// the read is waiting.
QCoro::Task<> GenreItems::readLocalOnce(std::weak_ptr<GenreItems*> self) {
  try {
    auto genres = co_await aggregates::getGenreItems(database());
    if (auto s = self.lock()) (*s)->setState(std::move(genres));
  } catch (...) {
    Log::e(QString::fromUtf8("genre list failed: ") + exceptionText(std::current_exception()));
  }
}

// If the notifier is gone when the answer arrives, reported() has still counted the outcome; only
// the joining is skipped. The service pointer is used after the await, also for the log text, so
// it must stay valid until then.
QCoro::Task<> GenreItems::askServer(std::weak_ptr<GenreItems*> self, SourceService* service) {
  try {
    auto asking = reported(service, service->genres());
    auto genres = co_await std::move(asking);
    if (auto s = self.lock()) {
      (*s)->gathered_ += genres;
      (*s)->publish();
    }
  } catch (...) {
    Log::e(QString::fromUtf8("genres of ") + serverName(service) + QString::fromUtf8(" failed, skipped: ") +
           exceptionText(std::current_exception()));
  }
}

// The two parts are kept apart so that a new local list replaces only its own. Equal names are not
// joined: local [Rock] and gathered [Jazz, Rock] give three entries, and GenreAudiosView relies on
// that to find each server's own genre id.
void GenreItems::publish() { setState(local_ + gathered_); }

lumo::Provider<GenreItems>& genreItemsProvider() {
  static lumo::Provider<GenreItems> p([] { return std::make_unique<GenreItems>(); }, lumo::Disposal::autoDispose);
  return p;
}

// ---- one-shot and per-call views ----------------------------------------------------

QCoro::Task<QList<Playlist>> getPlaylistItems() {
  // Stands outside the try, so a failed local read fails the whole task, while a failed server
  // loses only its own playlists.
  QList<Playlist> out = co_await aggregates::getTracklistItems(database());
  // Asked one at a time, so the result keeps the server order and the waits add up.
  for (SourceService* s : sourceServices()) {
    try {
      auto asking = reported(s, s->playlists());
      out += co_await std::move(asking);
    } catch (...) {
      Log::e(QString::fromUtf8("playlists of ") + serverName(s) + QString::fromUtf8(" failed, skipped: ") +
             exceptionText(std::current_exception()));
    }
  }
  co_return out;
}

// The source type matters only in the default branch. A genre with source type 0 follows the
// database, and with source type 2 it is fetched once from that server; favourites, playlist and
// the whole library ignore it.
lumo::Stream<QList<Audio>> streamAudios(MusicType type, const QString& keyword, int sourceType) {
  return makeView<QList<Audio>>([type, keyword, sourceType](lumo::StreamController<QList<Audio>> out) {
    switch (type) {
      case MusicType::favorite: return forwardView(out, database().watchFavoriteItems());
      case MusicType::playlist: return trackView(out, database().watchAudios(MusicType::playlist));
      case MusicType::all:
        // Leaves firstScreenful at false, so these listeners get the whole list in the first
        // delivery.
        return localOrMerged<Audio>(
            out, localAudios(type, false, keyword, std::nullopt),
            [keyword](SourceService& s) { return s.audios(MusicType::all, keyword); },
            QStringLiteral("streamAudios all"), true);
      default:
        if (sourceType < 1) return trackView(out, localAudios(type, false, keyword, std::nullopt));
        return oneShotView<QList<Audio>>(
            out, [type, keyword, sourceType]() { return getAudios(type, sourceType, keyword); },
            QStringLiteral("streamAudios"));
    }
  });
}

lumo::Stream<QList<Album>> streamAlbumItems(int sourceType, const QString& keyword) {
  return makeView<QList<Album>>([sourceType, keyword](lumo::StreamController<QList<Album>> out) {
    if (sourceType < 1) return forwardView(out, aggregates::watchAlbumItems(database(), keyword, GetDataType::parent));
    return oneShotView<QList<Album>>(
        out,
        [sourceType, keyword]() -> QCoro::Task<QList<Album>> {
          return serviceFor(sourceType).albums(keyword, GetDataType::parent);
        },
        QStringLiteral("streamAlbumItems"));
  });
}

lumo::Stream<QList<Playlist>> streamPlaylistItems() {
  // The servers in use and who is logged in to each: while they stay the
  // same, every listener shares one view. A screen built again (the home
  // banner is, with the theme, on every track change) takes the lists it had
  // without asking the servers again; the view follows the local lists.
  using Servers = std::vector<std::pair<int, QString>>;
  static ViewFamily<Servers, QList<Playlist>> family(
      [](const Servers&, lumo::StreamController<QList<Playlist>> out) -> std::shared_ptr<void> {
        auto servers = serversOf<Playlist>([](SourceService& s) { return s.playlists(); });
        auto local = aggregates::watchTracklistItems(database());
        if (servers.empty()) return forwardView(out, local);
        return MergedView<Playlist>::start(out, local, std::move(servers), QStringLiteral("streamPlaylistItems"),
                                           MergedView<Playlist>::Local::follow);
      });
  Servers inUse;
  // Both the order and the account count: logging in to the same server with another account
  // changes the key and opens a new view, which asks again.
  for (SourceService* s : sourceServices()) inUse.emplace_back(toIndex(s->sourceType()), s->account());
  return family(inUse);
}

QCoro::Task<QList<Audio>> getAudios(MusicType type, int sourceType, const QString& keyword) {
  // Source types below 1 mean the local database. An empty keyword is matched exactly here too, so
  // it finds the rows whose match column is empty and does not drop the filter.
  if (sourceType < 1) {
    auto reading = database().getAudios(type, {.equals = keyword.isEmpty(), .keyword = keyword});
    co_return co_await std::move(reading);
  }
  // Not wrapped in reported(), so this function counts neither an answer nor a failure towards the
  // user's notices; the exception goes to the caller.
  auto asking = serviceFor(sourceType).audios(type, keyword);
  co_return co_await std::move(asking);
}

QCoro::Task<QString> getArtistCoverById(const QString& id, int sourceType) {
  // Local artists get the placeholder without a query, whatever the id.
  if (sourceType < 1) co_return lumo::kPlaceholderCover;
  auto asking = serviceFor(sourceType).artistCoverById(id);
  co_return co_await std::move(asking);
}

}  // namespace library
