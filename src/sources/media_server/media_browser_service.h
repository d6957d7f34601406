#pragma once

// The Emby and Jellyfin servers as sources (`embyService()`,
// `jellyfinService()`): one client (api/emby/media_browser_api.h) with each
// server's dialect; the account half is MediaServerAccount's. A `Kind`
// supplies the source and plugin types, the settings, the client dialect,
// the converter and whether a login needs a music library or keeps the
// playlists library.
//
// The account: the row in "users" holds the server address of the latest
// login, the access token and the ids text {"userId","musicId"[,"playlistId"]}
// (the database keeps tokens sealed); never the password. A restore rebuilds
// the client from the row and sends nothing.
//
// Lifetime: the client is a shared_ptr. Each operation keeps the client it
// started with until its answer is in, and forms links from the client that
// is current then (none by then: the operation fails). A login or logout
// therefore never cancels a listing.
//
// Links carry no token. `signRequest` hands the player and the image loader
// the link with the token header, and only for a link of the live client's
// own server.

#include "api/emby/media_browser.h"
#include "api/emby/media_browser_api.h"
#include "api/subsonic/subsonic_request.h"
#include "database/audio_ex.h"
#include "sources/media_server/media_server_account.h"

#include "foundation/log.h"
#include "foundation/storage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace media_browser_detail {

// The ids text, compact and in key order; `playlistId` only when given.
QString idsText(const QString& userId, const QString& musicId, const std::optional<QString>& playlistId);
// "userId" and "musicId" of an ids text; none when it is not such a text.
std::optional<std::pair<QString, QString>> readIds(const std::optional<QString>& text);

// The item's "Id" as text; throws SourceError when it is not text.
QString idOf(const QJsonObject& item, const QString& what);
// The item's "Name": none when absent or null; throws when it is not text.
std::optional<QString> nameOf(const QJsonObject& item, const QString& what);
// The item's "Name", which must be text.
QString requiredNameOf(const QJsonObject& item, const QString& what);
// The first entry of "ArtistItems" (name, id), empty texts when there is
// none; throws when the field is there and not a list.
std::pair<QString, QString> firstArtistOf(const QJsonObject& item);

// Whether `name` contains `keyword` (case-sensitive); no name never matches.
bool nameMatches(const std::optional<QString>& name, const QString& keyword);

}  // namespace media_browser_detail

template <typename Kind>
class MediaBrowserService : public MediaServerAccount {
 public:
  using Client = MediaBrowserApi;

  MediaBrowserService()
      : MediaServerAccount({Kind::source, Kind::plugin, Kind::name(), &Kind::userSetting, &Kind::usedSetting}) {}

  bool hasClient() const override { return client_ != nullptr; }
  std::shared_ptr<Client> client() const { return client_; }

  QCoro::Task<> sourceInit() override {
    const std::optional<User> row = co_await storedAccount();
    if (!row) co_return;
    const auto ids = media_browser_detail::readIds(row->refreshToken);
    if (!ids) {
      Log::e(QStringLiteral("%1 restore: the stored account has no readable ids; log in again").arg(Kind::name()));
      co_return;
    }
    auto connection = makeConnection(row->serverUrl);
    connection->setToken(row->accessToken.value_or(QString()));
    client_ = std::make_shared<Client>(Kind::dialect(), std::move(connection), ids->first, ids->second);
  }

  QCoro::Task<> login(QMap<QString, QString> form) override {
    const QString url = form.value(QStringLiteral("url"));
    const QString username = form.value(QStringLiteral("username"));
    const QString password = form.value(QStringLiteral("password"));

    std::shared_ptr<mediabrowser::Connection> connection;
    QString userId;
    QString musicId;
    std::optional<QString> playlistId;
    try {
      connection = makeConnection(url);
      auto authenticating = connection->authenticate(username, password);
      const mediabrowser::Session session = co_await std::move(authenticating);
      connection->setToken(session.accessToken);
      userId = session.userId;
      auto reading = connection->libraries(userId);
      const QList<mediabrowser::Library> libraries = co_await std::move(reading);
      const auto music = firstOf(libraries, QStringLiteral("music"));
      if (Kind::needsMusicLibrary && !music) throw SourceError(QStringLiteral("the account has no music library"));
      musicId = music.value_or(QString());
      if constexpr (Kind::storesPlaylistLibrary) playlistId = firstOf(libraries, QStringLiteral("playlists")).value_or(QString());
    } catch (const std::exception& e) {
      // Nothing changes; the login form tells the user why.
      Log::e(QStringLiteral("%1 login failed: %2").arg(values().name, Log::redact(QString::fromUtf8(e.what()))));
      throw;
    }

    User entered;
    entered.username = username;
    entered.serverUrl = url;
    entered.accessToken = connection->token();
    entered.refreshToken = media_browser_detail::idsText(userId, musicId, playlistId);
    auto client = std::make_shared<Client>(Kind::dialect(), std::move(connection), userId, musicId);
    auto storing = storeAccount(std::move(entered), [this, client] { client_ = client; });
    co_await std::move(storing);
  }

  QCoro::Task<QList<Album>> albums(QString keyword, GetDataType type) override {
    return logged<QList<Album>>(QStringLiteral("albums"), albumsOf(std::move(keyword), type));
  }
  QCoro::Task<Album> album(QString id) override {
    Album out;
    out.id = id;
    out.sourceType = toIndex(Kind::source);
    co_return out;
  }
  QCoro::Task<QList<Artist>> artists(QString keyword, GetDataType type) override {
    return logged<QList<Artist>>(QStringLiteral("artists"), artistsOf(std::move(keyword), type));
  }
  QCoro::Task<Artist> artist(QString id) override {
    Artist out;
    out.id = id;
    out.sourceType = toIndex(Kind::source);
    co_return out;
  }
  QCoro::Task<QString> artistCoverById(QString) override { co_return QStringLiteral("assets/audio/icon_max.png"); }
  QCoro::Task<QList<Genre>> genres() override { return logged<QList<Genre>>(QStringLiteral("genres"), genresOf()); }
  QCoro::Task<QList<Playlist>> playlists() override {
    return logged<QList<Playlist>>(QStringLiteral("playlists"), playlistsOf());
  }
  QCoro::Task<QList<Audio>> audios(MusicType type, std::optional<QString> data = std::nullopt,
                                   std::optional<QString> letter = std::nullopt) override {
    return logged<QList<Audio>>(QStringLiteral("audios"), audiosOf(type, std::move(data), std::move(letter)));
  }

  // The token goes in a header, never in an address.
  std::optional<QString> signLink(const QString&) const override { return std::nullopt; }
  std::optional<SignedRequest> signRequest(const QString& link) const override {
    if (!client_ || !client_->connection().owns(link)) return std::nullopt;
    return SignedRequest{link, client_->connection().headers()};
  }
  bool handsOut(const QString& link) const override { return mediabrowser::isMediaBrowserLink(link); }
  QString account() const override {
    if (!client_) return {};
    return Kind::userSetting().get() + QLatin1Char('@') + client_->connection().baseUrl();
  }

 protected:
  void dropClient() override { client_.reset(); }

 private:
  static std::shared_ptr<mediabrowser::Connection> makeConnection(const QString& url) {
    const QString header = mediabrowser::clientHeader(mediabrowser::hostDeviceId(), subsonic::appVersion());
    return std::make_shared<mediabrowser::Connection>(url, header, Kind::dialect().tokenHeader);
  }

  static std::optional<QString> firstOf(const QList<mediabrowser::Library>& libraries, const QString& type) {
    for (const auto& library : libraries)
      if (library.collectionType == type) return library.id;
    return std::nullopt;
  }

  std::shared_ptr<Client> requireClient() const {
    if (!client_) throw notLoggedIn();
    return client_;
  }

  static Album toAlbum(const QJsonObject& item, const Client& links) {
    using namespace media_browser_detail;
    Album out;
    out.id = idOf(item, QStringLiteral("album"));
    out.name = nameOf(item, QStringLiteral("album"));
    out.cover = links.getAlbumCoverLink(item);
    std::tie(out.artist, out.artistId) = firstArtistOf(item);
    out.sourceType = toIndex(Kind::source);
    return out;
  }

  static Artist toArtist(const QJsonObject& item, const Client& links) {
    using namespace media_browser_detail;
    Artist out;
    out.id = idOf(item, QStringLiteral("artist"));
    out.name = nameOf(item, QStringLiteral("artist"));
    out.cover = links.getCoverLink(item);
    out.sourceType = toIndex(Kind::source);
    return out;
  }

  QCoro::Task<QList<Album>> albumsOf(QString keyword, GetDataType type) {
    const auto client = requireClient();
    auto asking = type == GetDataType::parent ? client->getAlbumsByArtist(keyword) : client->getAlbums();
    const QJsonArray items = co_await std::move(asking);
    const auto links = requireClient();
    const bool filter = type == GetDataType::search && !keyword.isEmpty();
    QList<Album> out;
    for (const QJsonValue& item : items) {
      Album a = toAlbum(item.toObject(), *links);
      if (filter && !media_browser_detail::nameMatches(a.name, keyword)) continue;
      out.append(std::move(a));
    }
    co_return out;
  }

  QCoro::Task<QList<Artist>> artistsOf(QString keyword, GetDataType type) {
    const auto client = requireClient();
    auto asking = client->getArtists();
    const QJsonArray items = co_await std::move(asking);
    const auto links = requireClient();
    const bool filter = type == GetDataType::search && !keyword.isEmpty();
    QList<Artist> out;
    for (const QJsonValue& item : items) {
      Artist a = toArtist(item.toObject(), *links);
      if (filter && !media_browser_detail::nameMatches(a.name, keyword)) continue;
      out.append(std::move(a));
    }
    co_return out;
  }

  QCoro::Task<QList<Genre>> genresOf() {
    const auto client = requireClient();
    auto asking = client->getGenres();
    const QJsonArray items = co_await std::move(asking);
    requireClient();
    QList<Genre> out;
    for (const QJsonValue& value : items) {
      const QJsonObject item = value.toObject();
      out.append(Genre{media_browser_detail::idOf(item, QStringLiteral("genre")),
                       media_browser_detail::requiredNameOf(item, QStringLiteral("genre")), toIndex(Kind::source)});
    }
    co_return out;
  }

  QCoro::Task<QList<Playlist>> playlistsOf() {
    const auto client = requireClient();
    auto asking = client->getPlaylists();
    const QJsonArray items = co_await std::move(asking);
    const auto links = requireClient();
    QList<Playlist> out;
    for (const QJsonValue& value : items) {
      const QJsonObject item = value.toObject();
      out.append(Playlist{media_browser_detail::idOf(item, QStringLiteral("playlist")),
                          media_browser_detail::requiredNameOf(item, QStringLiteral("playlist")),
                          links->getCoverLink(item).value_or(QString()), toIndex(Kind::source)});
    }
    co_return out;
  }

  // The tracks of `items` (those whose "Name", lower-cased, contains
  // `keyword` when one is given; those of index letter `letter` when given).
  static QList<Audio> toAudios(std::shared_ptr<Client> links, const QJsonArray& items,
                               const std::optional<QString>& keyword, const std::optional<QString>& letter) {
    AudioEx::MediaServerLinks l;
    l.streamLink = [links](const QString& id) { return links->getStreamLink(id); };
    l.itemCoverLink = [links](const QJsonObject& item) { return links->getCoverLink(item); };
    QList<Audio> out;
    out.reserve(items.size());
    for (const QJsonValue& value : items) {
      const QJsonObject item = value.toObject();
      const std::optional<QString> name = media_browser_detail::nameOf(item, QStringLiteral("track"));
      if (keyword && !(name && name->toLower().contains(*keyword))) continue;
      Audio a = Kind::toAudio(item, l);
      if (letter && a.letter.value_or(QString()) != *letter) continue;
      out.append(std::move(a));
    }
    return out;
  }

  // Past this many items the conversion (index letters, links) runs on a
  // worker, so a whole library never holds the UI thread up.
  static constexpr qsizetype kConvertInline = 200;

  QCoro::Task<QList<Audio>> toAudiosOffThread(QJsonArray items, std::optional<QString> keyword,
                                              std::optional<QString> letter) const {
    auto links = requireClient();
    if (items.size() <= kConvertInline) co_return toAudios(links, items, keyword, letter);
    auto converting = QtConcurrent::run([links, items = std::move(items), keyword, letter] {
      return toAudios(links, items, keyword, letter);
    });
    co_return co_await std::move(converting);
  }

  QCoro::Task<QList<Audio>> audiosOf(MusicType type, std::optional<QString> data, std::optional<QString> letter) {
    std::optional<QString> keyword;
    QJsonArray items;
    switch (type) {
      case MusicType::all:
      case MusicType::search: {
        if (type == MusicType::search) keyword = requireData(data, type).toLower();
        const auto client = requireClient();
        items = co_await client->getAllSongs();
        break;
      }
      case MusicType::album: {
        const QString id = requireData(data, type);
        const auto client = requireClient();
        items = co_await client->getSongsByAlbum(id);
        break;
      }
      case MusicType::artist: {
        const QString id = requireData(data, type);
        const auto client = requireClient();
        items = co_await client->getSongsByArtist(id);
        break;
      }
      case MusicType::tracklist: {
        const QString id = requireData(data, type);
        const auto client = requireClient();
        items = co_await client->getPlaylistSongs(id);
        break;
      }
      case MusicType::genre: {
        const QString id = requireData(data, type);
        const auto client = requireClient();
        items = co_await client->getSongsByGenre(id);
        break;
      }
      default:
        co_return QList<Audio>{};
    }
    auto converting = toAudiosOffThread(std::move(items), std::move(keyword), std::move(letter));
    co_return co_await std::move(converting);
  }

  std::shared_ptr<Client> client_;
};

struct EmbyKind {
  static constexpr SourceType source = SourceType::emby;  // 11
  static constexpr PluginType plugin = PluginType::emby;  // 8
  // A user without a music library still logs in (genres then ask ParentId=).
  static constexpr bool needsMusicLibrary = false;
  static constexpr bool storesPlaylistLibrary = false;
  static QString name() { return QStringLiteral("Emby"); }
  static ReadWriteValue<QString>& userSetting() { return sEmbyUser(); }
  static ReadWriteValue<bool>& usedSetting() { return sEmbyUsed(); }
  static const mediabrowser::Dialect& dialect() { return mediabrowser::embyDialect(); }
  static constexpr auto toAudio = AudioEx::fromEmby;
};

struct JellyfinKind {
  static constexpr SourceType source = SourceType::jellyfin;  // 9
  static constexpr PluginType plugin = PluginType::jellyfin;  // 6
  static constexpr bool needsMusicLibrary = true;
  // Kept in the ids text; a user without one still logs in ("").
  static constexpr bool storesPlaylistLibrary = true;
  static QString name() { return QStringLiteral("Jellyfin"); }
  static ReadWriteValue<QString>& userSetting() { return sJellyfinUser(); }
  static ReadWriteValue<bool>& usedSetting() { return sJellyfinUsed(); }
  static const mediabrowser::Dialect& dialect() { return mediabrowser::jellyfinDialect(); }
  static constexpr auto toAudio = AudioEx::fromJellyfin;
};

using EmbyService = MediaBrowserService<EmbyKind>;
using JellyfinService = MediaBrowserService<JellyfinKind>;

EmbyService& embyService();
JellyfinService& jellyfinService();
