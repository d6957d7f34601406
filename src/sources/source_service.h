#pragma once

// The media-server source interface (`SourceService`) and its two lookups.
//
// Four server kinds implement it: Emby, Jellyfin, Navidrome and Subsonic, one
// global instance each (`embyService()`, `jellyfinService()`,
// `navidromeService()`, `subsonicService()`; start-up puts each into the
// seam `serviceOf`). A kind is logged in exactly while its service holds a
// client.
//
// Callers:
//  - the plugin layer (plugin_service) calls the account operations;
//  - the library views merge the data operations of every service in
//    `sourceServices()` after the local rows, skipping one that fails; the
//    album/artist pages and a server playlist ask `currentService(type)`.
//
// Contract: everything runs on the UI thread as QCoro tasks. The services
// catch nothing: a transport failure, a broken answer or a missing client
// makes the operation throw (a std::exception: subsonic::ApiError,
// ConvertError, SourceError); a list operation never returns part of a list.
// Failures are logged (without secrets) where they happen.
//
// Links: every cover and stream address a service hands out (Audio::url,
// Audio::cover, Album/Artist/Playlist::cover) carries no credentials. The
// player (through `MediaServerStreamSigner`) and the image loader (through
// `signedCoverLink`) sign it right before fetching: the live client of that
// source adds its authentication (a signed query, or a token header for
// Emby and Jellyfin), and only to links of its own server.

#include "database/enums.h"
#include "foundation/failure.h"
#include "foundation/seam.h"
#include "database/models.h"
#include "database/records.h"

#include <QList>
#include <QMap>
#include <QString>

#include <QCoroTask>

#include <optional>
#include <stdexcept>

// A failure of a service operation itself (no client, missing data argument,
// an artist without albums).
// A message ending in "is not logged in" tells the user so (failure.h).
class SourceError : public failure::MessageError {
 public:
  explicit SourceError(const QString& message)
      : MessageError(message, message.endsWith(QLatin1String("is not logged in")) ? failure::Cause::notLoggedIn
                                                                                   : failure::Cause::unknown) {}
};

// A link made fetchable: the address and the headers that must go with it
// (to that address's server only).
struct SignedRequest {
  QString address;
  QMap<QString, QString> headers;
};

class SourceService {
 public:
  virtual ~SourceService() = default;

  virtual SourceType sourceType() const = 0;
  virtual PluginType pluginType() const = 0;
  // The kind's client is present (restored or logged in).
  virtual bool hasClient() const = 0;
  // The kind's on/off switch setting.
  virtual bool isSwitchedOn() const = 0;

  // 1. Restores the client from the stored account; sends nothing.
  virtual QCoro::Task<> sourceInit() = 0;
  // 2. Puts the stored account into the kind's user provider.
  virtual QCoro::Task<> pluginInit() = 0;
  // 3. Checks the account at the server ("url", "username", "password").
  virtual QCoro::Task<> login(QMap<QString, QString> form) = 0;
  // 4. Drops the client, empties the user name, switches off, clears the provider.
  virtual QCoro::Task<> logout() = 0;

  virtual QCoro::Task<QList<Album>> albums(QString keyword, GetDataType type) = 0;
  virtual QCoro::Task<Album> album(QString id) = 0;
  virtual QCoro::Task<QList<Artist>> artists(QString keyword, GetDataType type) = 0;
  virtual QCoro::Task<Artist> artist(QString id) = 0;
  virtual QCoro::Task<QString> artistCoverById(QString id) = 0;
  virtual QCoro::Task<QList<Genre>> genres() = 0;
  virtual QCoro::Task<QList<Playlist>> playlists() = 0;
  // all / album / artist / tracklist / genre / search (data: the id, genre or
  // keyword; required except for all); any other type: empty, no request.
  // With `letter`, only tracks whose index letter equals it.
  virtual QCoro::Task<QList<Audio>> audios(MusicType type, std::optional<QString> data = std::nullopt,
                                           std::optional<QString> letter = std::nullopt) = 0;

  // The fetchable address of a link this kind handed out, signed by the live
  // client (a new salt, or whatever the kind's servers need, each time); none
  // without a client or for a link of another server.
  virtual std::optional<QString> signLink(const QString& link) const = 0;
  // The same as a request: kinds whose servers take a token header (Emby,
  // Jellyfin) answer here with the link unchanged and the header, and give
  // none from `signLink`, so no token ever travels in an address.
  virtual std::optional<SignedRequest> signRequest(const QString& link) const {
    std::optional<QString> address = signLink(link);
    if (!address) return std::nullopt;
    return SignedRequest{*address, {}};
  }
  // Whether `link` has the shape of the links this kind hands out, whatever
  // server it names and whether or not a client is present. A kind that
  // cannot tell says no.
  virtual bool handsOut(const QString& /*link*/) const { return false; }
  // Who the client is: its server address and user name, never a secret;
  // empty without a client. A new login to another account changes it.
  virtual QString account() const { return {}; }
};

namespace source_service {

// The service of a media-server SourceType index (9 Jellyfin, 10 Navidrome,
// 11 Emby, 12 Subsonic); none for any other index, or for a kind whose
// service is not built in. Ignores the client and the switch.
SourceService* currentService(int sourceType);

// The services merged into the library views, worked out at every call: in
// the order Emby, Jellyfin, Navidrome, Subsonic, each one that holds a
// client and is switched on.
QList<SourceService*> sourceServices();

// The service of a media-server kind (Emby, Jellyfin, Navidrome, Subsonic),
// a seam each: empty (null: the kind is not there) until start-up fills it,
// or a test fills in its own. `kind` must be one of the four.
lumo::Seam<SourceService*>& serviceOf(SourceType kind);

// What the player and the image loader fetch.
std::optional<QString> signedLink(int sourceType, const QString& link);
std::optional<SignedRequest> signedRequest(int sourceType, const QString& link);
// A cover link of any logged-in media server, signed by the server it names
// (the image loader knows the link, not the record's source type); none
// when no logged-in server claims it.
std::optional<SignedRequest> signedCoverLink(const QString& link);
// Whether `link` is a media server's link (of any kind, logged in or not).
// One that `signedCoverLink` does not sign must not be fetched: without
// credentials its server only answers an error.
bool isMediaServerLink(const QString& link);

}  // namespace source_service
