#pragma once

// The library views the screens watch: tracks by list kind, albums, artists,
// genres and their tracks, user track lists and search history, each from
// the library database and, while media servers are signed in and switched
// on (`source_service::sourceServices()`), merged with those servers in the
// order Emby, Jellyfin, Navidrome, Subsonic (see view_streams.h for the
// merge rule and what it guarantees).
//
// The `...Provider` functions hand out one shared stream per set of
// arguments; a stream nobody listens to any more is dropped and starts
// afresh (asking its servers again) at the next use. The other functions
// make a new stream or task per call.
//
// A server that fails is skipped, and the user hears of it once per failure
// run (source_toast::serverFailed): when it starts failing, not again on
// every view until it has answered once.
//
// Single-source fetches (a record's own server, by its source type) fail
// when the source type has no media service (1 to 8) or the service fails.
//
// The recently-played view also restores the play queue at start: when the
// queue is empty and the stored queue (list 2) is not, the queue becomes the
// stored one and the newest recent track becomes current, loaded at the
// stored position without a new recent row.
//
// UI thread only.

#include "foundation/state.h"
#include "database/enums.h"
#include "database/models.h"
#include "database/records.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class SourceService;

namespace library {

// The keys of a track view besides its list kind.
struct AudiosView {
  bool favorite = false;
  std::optional<QString> keyword = std::nullopt;
  std::optional<QString> letter = std::nullopt;
};

// The all-tracks list (MusicType::all, no letter, not the favourites)
// comes in two deliveries from the database: its first
// kFirstScreenful rows from a query that returns them at once, then the
// whole list in their place, so a page of a big library shows rows without
// waiting for the whole read. (With servers in use the merged list comes
// once the whole local list is in.) Whoever acts on the whole list waits
// for the second delivery (MusicPage).
inline constexpr int kFirstScreenful = 500;  // more tiles than a 4K screen shows
// Whether the view of `type` and `view` comes first as its first screenful,
// with the servers in use now.
bool comesFirstAsScreenful(MusicType type, const AudiosView& view = {});
// The whole list of a view that comes first as a screenful, read once (for
// one who cannot tell a screenful from a whole list of that length). Asked
// after the view's own reads, it answers after them.
QCoro::Task<QList<Audio>> readWholeList(MusicType type, AudiosView view);
lumo::Stream<QList<Audio>> watchAudiosProvider(MusicType type, const AudiosView& view = {});
lumo::Stream<QList<Album>> watchAlbumItemsProvider(const QString& keyword = {}, GetDataType type = GetDataType::normal);
lumo::Stream<QList<Artist>> watchArtistItemsProvider(const QString& keyword = {},
                                                     GetDataType type = GetDataType::normal);
// The tracks of the genre named `name` (local and server genres of that name).
lumo::Stream<QList<Audio>> watchGenreAudiosProvider(const QString& name, const std::optional<QString>& letter);
// One list: the tracks of track list `id` (local for source type 0, else its server's playlist).
lumo::Stream<QList<Audio>> trackAudiosProvider(const QString& id, int sourceType);
lumo::Stream<QList<SearchHistory>> watchSearchHistoryItemsProvider();

// The genre list: first the single empty genre, then the local genres
// followed by the server genres as they arrive. A later local delivery keeps
// the server genres already gathered.
class GenreItems : public lumo::StateNotifier<QList<Genre>> {
 public:
  GenreItems();
  ~GenreItems() override;

 private:
  static QCoro::Task<> readLocalOnce(std::weak_ptr<GenreItems*> self);
  static QCoro::Task<> askServer(std::weak_ptr<GenreItems*> self, SourceService* service);
  void publish();

  std::shared_ptr<GenreItems*> alive_;
  lumo::StreamSubscription localSub_;
  QList<Genre> local_;
  QList<Genre> gathered_;
};
lumo::Provider<GenreItems>& genreItemsProvider();

// The user track lists, followed by each server's playlists (a failing server skipped).
QCoro::Task<QList<Playlist>> getPlaylistItems();
// Album and artist detail pages.
lumo::Stream<QList<Audio>> streamAudios(MusicType type, const QString& keyword, int sourceType);
// The albums of the artist `keyword`.
lumo::Stream<QList<Album>> streamAlbumItems(int sourceType, const QString& keyword);
// The user track lists followed by the playlists of the servers in use,
// following the local lists. One view is shared by every listener while the
// servers in use and their accounts stay the same, so listening again (a
// rebuilt screen) asks no server; a view nobody listens to any more is
// dropped, and the next one asks again.
lumo::Stream<QList<Playlist>> streamPlaylistItems();
QCoro::Task<QList<Audio>> getAudios(MusicType type, int sourceType, const QString& keyword);
// Keeps the library's album and artist lists ready on the installed
// database (aggregates::keepGroupListsWarm), so their pages open at once:
// for start-up, once the first frame is on the screen and it has settled.
void prepareGroupPages();
QCoro::Task<QString> getArtistCoverById(const QString& id, int sourceType);

}  // namespace library
