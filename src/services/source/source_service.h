#pragma once

// The media-server services as the library views see them: `SourceService`
// (what the views ask of one server) and the two lookups, `sourceServices()`
// (the servers merged into the views) and `currentService()` (the server a
// record came from).
//
// Contract
// - UI thread only. Every data operation is a QCoro task that completes once;
//   a failure is an exception (any std::exception) thrown from the task, and
//   a list is never returned in part.
// - The four kinds each have one long-lived service object. The object that
//   implements a kind registers itself with `installService` (at start-up,
//   or a test's fake); the registry does not own it. `installService(kind,
//   nullptr)` removes it again.
// - A service is "signed in" while `hasClient()` is true. The switch that
//   puts a signed-in server into the merged views is its used setting
//   ("embyUsed", "jellyfinUsed", "navidromeUsed", "subsonicUsed").
// - Only the data operations the library views call are declared here; the
//   account operations (restore, sign-in, sign-out) belong to the services.

#include "services/database/enums.h"
#include "services/database/models.h"
#include "services/database/records.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

class SourceService {
 public:
  virtual ~SourceService() = default;

  // The SourceType of the records this service makes (emby 11, jellyfin 9, ...).
  virtual SourceType sourceType() const = 0;
  // Signed in: the service holds a client.
  virtual bool hasClient() const = 0;

  // normal: the account's albums; parent: the albums of the artist `keyword`;
  // search: the albums whose name holds `keyword` (possibly none at all).
  virtual QCoro::Task<QList<Album>> albums(QString keyword, GetDataType type) = 0;
  virtual QCoro::Task<Album> album(QString id) = 0;
  virtual QCoro::Task<QList<Artist>> artists(QString keyword, GetDataType type) = 0;
  virtual QCoro::Task<Artist> artist(QString id) = 0;
  // An image source (address or asset path) of the artist's picture.
  virtual QCoro::Task<QString> artistCoverById(QString id) = 0;
  virtual QCoro::Task<QList<Genre>> genres() = 0;
  virtual QCoro::Task<QList<Playlist>> playlists() = 0;
  // all: every track; album/artist/tracklist/genre: the tracks of the item
  // whose id is `data`; search: titles holding `data` (case ignored); any
  // other kind: empty. With `letter`, only tracks of that index letter.
  virtual QCoro::Task<QList<Audio>> audios(MusicType type, std::optional<QString> data,
                                           std::optional<QString> letter = std::nullopt) = 0;
};

namespace source_service {

// Registers the service object of one kind (emby, jellyfin, navidrome or
// subsonic); any other kind is ignored.
void installService(SourceType kind, SourceService* service);

// A fresh list, in the order Emby, Jellyfin, Navidrome, Subsonic, of the
// services that are signed in and switched on.
std::vector<SourceService*> sourceServices();

// The service of a SourceType index (9 Jellyfin, 10 Navidrome, 11 Emby,
// 12 Subsonic) whether signed in or switched on or not; null for any other
// index or a kind nobody registered.
SourceService* currentService(int sourceType);

}  // namespace source_service
