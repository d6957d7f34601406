#pragma once

// The Navidrome and Subsonic servers as sources (`navidromeService()`,
// `subsonicService()`): the two speak the same REST interface, answer in the
// same records (api/subsonic/subsonic_records.h) and differ only in the
// values a `Kind` supplies: the client (the strict Navidrome reader or the
// lenient Subsonic one), the source and plugin types, the settings and the
// converter, which keys each server's tracks its own way. The account half
// is MediaServerAccount's; the row keeps the password (sealed), which the
// client signs each link with.
//
// Lifetime: the client is a shared_ptr. Each operation keeps the client it
// started with alive until its requests are answered, and forms links from
// the client that is current when the answer arrives (none by then: the
// operation fails). A login never cancels a listing; a logout closes the
// old client, so a listing of many pages ends before its next request.

#include "api/navidrome/navidrome_client.h"
#include "api/subsonic/subsonic_client.h"
#include "database/audio_ex.h"
#include "sources/media_server/media_server_account.h"

#include "foundation/future_ops.h"
#include "foundation/log.h"
#include "foundation/storage.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QThread>

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace source_detail {

// Awaits every task (they were all started when made: QCoro tasks run
// eagerly), then rethrows the first failure. Waiting for all keeps no
// request running after the operation has ended.
template <typename T>
QCoro::Task<QList<T>> awaitAll(std::vector<QCoro::Task<T>> tasks) {
  QList<T> out;
  std::exception_ptr first;
  for (auto& task : tasks) {
    try {
      out.append(co_await std::move(task));
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
  co_return out;
}

// A ping the server refused, by its error code: a wrong password (40), an
// old client or server (20, 30), a server without token login (41).
failure::Error refusedLogin(const QString& name, const QJsonObject& envelope);

// A song as the converters take it.
AudioEx::ServerSong serverSong(const subsonic::Song& song);

}  // namespace source_detail

template <typename Kind>
class SubsonicFamilyService : public MediaServerAccount {
 public:
  using Client = typename Kind::Client;

  SubsonicFamilyService()
      : MediaServerAccount({Kind::source, Kind::plugin, Kind::name(), &Kind::userSetting, &Kind::usedSetting}) {}

  bool hasClient() const override { return client_ != nullptr; }
  std::shared_ptr<Client> client() const { return client_; }

  QCoro::Task<> sourceInit() override {
    const std::optional<User> row = co_await storedAccount();
    if (!row) co_return;
    client_ = makeClient(row->serverUrl, row->username, row->password);
  }

  // Two logins of one kind run one after the other: each sees the account
  // row the one before it wrote.
  QCoro::Task<> login(QMap<QString, QString> form) override {
    auto turn = std::make_shared<QPromise<void>>();
    turn->start();
    QFuture<void> before = std::exchange(lastLogin_, turn->future());
    const auto done = qScopeGuard([turn] { turn->finish(); });
    if (!before.isFinished()) co_await before;

    const QString url = form.value(QStringLiteral("url"));
    const QString username = form.value(QStringLiteral("username"));
    const QString password = form.value(QStringLiteral("password"));

    // A transport failure (no server there, no address, TLS, time-out) or
    // a refusal changes nothing; the login form tells the user why.
    std::shared_ptr<Client> client = makeClient(url, username, password);
    const QJsonObject envelope = co_await client->ping();
    if (envelope.value(QStringLiteral("status")).toString() != QLatin1String("ok"))
      throw source_detail::refusedLogin(Kind::name(), envelope);

    User entered;
    entered.username = username;
    entered.serverUrl = url;
    entered.password = password;
    entered.accessToken = client->credentials().token;
    auto storing = storeAccount(std::move(entered), [this, client] {
      client_ = client;
      Log::d(client->toString());
    });
    co_await std::move(storing);
  }

  QCoro::Task<QList<Album>> albums(QString keyword, GetDataType type) override {
    return logged<QList<Album>>(QStringLiteral("albums"), albumsOf(std::move(keyword), type));
  }
  QCoro::Task<Album> album(QString id) override {
    return logged<Album>(QStringLiteral("album"), albumOf(std::move(id)));
  }
  QCoro::Task<QList<Artist>> artists(QString keyword, GetDataType type) override {
    return logged<QList<Artist>>(QStringLiteral("artists"), artistsOf(std::move(keyword), type));
  }
  QCoro::Task<Artist> artist(QString id) override {
    return logged<Artist>(QStringLiteral("artist"), artistOf(std::move(id)));
  }
  QCoro::Task<QString> artistCoverById(QString id) override {
    return logged<QString>(QStringLiteral("artistCoverById"), artistCoverOf(std::move(id)));
  }
  QCoro::Task<QList<Genre>> genres() override { return logged<QList<Genre>>(QStringLiteral("genres"), genresOf()); }
  QCoro::Task<QList<Playlist>> playlists() override {
    return logged<QList<Playlist>>(QStringLiteral("playlists"), playlistsOf());
  }
  QCoro::Task<QList<Audio>> audios(MusicType type, std::optional<QString> data = std::nullopt,
                                   std::optional<QString> letter = std::nullopt) override {
    return logged<QList<Audio>>(QStringLiteral("audios"), audiosOf(type, std::move(data), std::move(letter)));
  }

  std::optional<QString> signLink(const QString& link) const override {
    return client_ ? client_->signLink(link) : std::nullopt;
  }
  bool handsOut(const QString& link) const override { return subsonic::isRestLink(link); }
  QString account() const override {
    if (!client_) return {};
    return client_->credentials().username + QLatin1Char('@') + client_->credentials().serverUrl;
  }

 protected:
  // A listing of many pages ends before its next request.
  void dropClient() override {
    if (client_) client_->close();
    client_.reset();
  }

 private:

  // The password stays in the client's memory so each signed link gets a new salt.
  static std::shared_ptr<Client> makeClient(const QString& url, const QString& username, const QString& password) {
    return std::make_shared<Client>(subsonic::makeCredentials(url, username, password), password);
  }

  std::shared_ptr<Client> requireClient() const {
    if (!client_) throw notLoggedIn();
    return client_;
  }

  Album toAlbum(const subsonic::Album& a, const Client& links) const {
    Album out;
    out.id = a.id;
    out.name = a.name;
    out.cover = links.getCoverLink(a.coverArt);
    out.songCount = a.songCount;
    out.artist = a.artist;
    out.artistId = a.artistId;
    out.sourceType = toIndex(Kind::source);
    return out;
  }

  Artist toArtist(const subsonic::Artist& a, const Client& links) const {
    Artist out;
    out.id = a.id;
    out.name = a.name;
    out.albumCount = a.albumCount;
    // No cover id (never one from Navidrome): no cover, so the card asks artistCoverById.
    out.cover = links.getCoverLink(a.coverArt);
    out.sourceType = toIndex(Kind::source);
    return out;
  }

  // The tracks of `songs` (those whose title contains `keyword`, lower-cased,
  // when one is given; those of index letter `letter` when one is given).
  static QList<Audio> toAudios(std::shared_ptr<Client> links, std::span<const subsonic::Song> songs,
                               const std::optional<QString>& keyword, const std::optional<QString>& letter) {
    AudioEx::MediaServerLinks l;
    l.streamLink = [links](const QString& id) { return links->getStreamLink(id); };
    l.coverLink = [links](const QString& id) { return links->getCoverLink(id); };
    QList<Audio> out;
    out.reserve(qsizetype(songs.size()));
    for (const auto& song : songs) {
      if (keyword && !song.title.toLower().contains(*keyword)) continue;
      Audio a = Kind::toAudio(source_detail::serverSong(song), l);
      if (letter && a.letter.value_or(QString()) != *letter) continue;
      out.append(std::move(a));
    }
    return out;
  }

  // Past this many songs the conversion (index letters, links) runs on a
  // worker, so a whole library never holds the UI thread up.
  static constexpr qsizetype kConvertInline = 200;

  // A big list is cut into a few parts, converted side by side.
  QCoro::Task<QList<Audio>> toAudiosOffThread(QList<subsonic::Song> songs, std::optional<QString> keyword,
                                              std::optional<QString> letter) const {
    auto links = requireClient();
    if (songs.size() <= kConvertInline) co_return toAudios(links, {songs.constData(), std::size_t(songs.size())}, keyword, letter);
    const qsizetype count = songs.size();
    const qsizetype parts = std::clamp<qsizetype>(QThread::idealThreadCount(), 1, 4);
    const qsizetype step = (count + parts - 1) / parts;
    // Shared by the parts and by nobody else, so the last part to finish
    // also frees the songs, off the UI thread.
    auto all = std::make_shared<const QList<subsonic::Song>>(std::move(songs));
    std::vector<QFuture<QList<Audio>>> converting;
    for (qsizetype from = 0; from < count; from += step) {
      const auto size = std::size_t(std::min(step, count - from));
      auto work = [links, all, from, size, keyword, letter] {
        return toAudios(links, {all->constData() + from, size}, keyword, letter);
      };
      converting.push_back(QtConcurrent::run(std::move(work)));
    }
    all.reset();
    // Awaited here, so a part's failure is this call's; joined on a worker.
    for (QFuture<QList<Audio>>& part : converting) co_await part;
    auto joining = lumo::joinedOnWorker(std::move(converting));
    co_return co_await joining;
  }

  // The albums of an artist, fetched all at once, in the artist's order.
  static QCoro::Task<QList<subsonic::Album>> albumsOfArtist(std::shared_ptr<Client> client, QString artistId) {
    const auto artist = co_await client->getArtist(artistId);
    std::vector<QCoro::Task<subsonic::Album>> fetches;
    for (const auto& a : artist.albums) fetches.push_back(client->getAlbum(a.id));
    co_return co_await source_detail::awaitAll(std::move(fetches));
  }

  QCoro::Task<QList<Album>> albumsOf(QString keyword, GetDataType type) {
    if (type == GetDataType::search) co_return QList<Album>{};
    const auto client = requireClient();
    QList<subsonic::Album> found;
    if (type == GetDataType::parent) {
      found = co_await albumsOfArtist(client, keyword);
    } else {
      subsonic::AlbumParams params;
      params.type = type == GetDataType::favorite ? subsonic::AlbumListType::starred
                                                   : subsonic::AlbumListType::alphabeticalByName;
      found = co_await client->getAlbumList2(params);
    }
    const auto links = requireClient();
    QList<Album> out;
    for (const auto& a : found) out.append(toAlbum(a, *links));
    co_return out;
  }

  QCoro::Task<Album> albumOf(QString id) {
    const auto client = requireClient();
    const auto a = co_await client->getAlbum(id);
    Album out = toAlbum(a, *requireClient());
    out.id = id;
    co_return out;
  }

  QCoro::Task<QList<Artist>> artistsOf(QString, GetDataType type) {
    if (type == GetDataType::parent || type == GetDataType::search) co_return QList<Artist>{};
    const auto client = requireClient();
    const auto found = co_await client->getArtists();
    const auto links = requireClient();
    QList<Artist> out;
    for (const auto& a : found) out.append(toArtist(a, *links));
    co_return out;
  }

  QCoro::Task<Artist> artistOf(QString id) {
    const auto client = requireClient();
    const auto a = co_await client->getArtist(id);
    co_return toArtist(a, *requireClient());
  }

  QCoro::Task<QString> artistCoverOf(QString id) {
    const auto client = requireClient();
    const auto artist = co_await client->getArtist(id);
    if (artist.albums.isEmpty()) throw SourceError(QStringLiteral("artist %1 has no albums").arg(id));
    const auto pick = artist.albums.at(static_cast<qsizetype>(QRandomGenerator::system()->bounded(artist.albums.size())));
    const auto album = co_await client->getAlbum(pick.id);
    const auto cover = requireClient()->getCoverLink(album.coverArt);
    if (!cover) throw SourceError(QStringLiteral("album %1 of artist %2 has no cover").arg(pick.id, id));
    co_return *cover;
  }

  QCoro::Task<QList<Genre>> genresOf() {
    const auto client = requireClient();
    const auto found = co_await client->getGenres();
    requireClient();
    QList<Genre> out;
    for (const auto& g : found) out.append(Genre{g.value, g.value, toIndex(Kind::source)});
    co_return out;
  }

  QCoro::Task<QList<Playlist>> playlistsOf() {
    const auto client = requireClient();
    const auto found = co_await client->getPlaylists();
    const auto links = requireClient();
    QList<Playlist> out;
    for (const auto& p : found)
      out.append(Playlist{p.id, p.name, links->getCoverLink(p.coverArt).value_or(QString()), toIndex(Kind::source)});
    co_return out;
  }

  QCoro::Task<QList<Audio>> audiosOf(MusicType type, std::optional<QString> data, std::optional<QString> letter) {
    QList<subsonic::Song> songs;
    switch (type) {
      case MusicType::all: {
        const auto client = requireClient();
        songs = co_await client->getSongs();
        break;
      }
      case MusicType::album: {
        const QString id = requireData(data, type);
        const auto client = requireClient();
        const auto album = co_await client->getAlbum(id);
        songs = album.songs;
        break;
      }
      case MusicType::artist: {
        const QString id = requireData(data, type);
        const auto client = requireClient();
        const auto albums = co_await albumsOfArtist(client, id);
        for (const auto& a : albums) songs.append(a.songs);
        break;
      }
      case MusicType::tracklist: {
        const QString id = requireData(data, type);
        const auto client = requireClient();
        const auto playlist = co_await client->getPlaylist(id);
        songs = playlist.songs;
        break;
      }
      case MusicType::genre: {
        const QString genre = requireData(data, type);
        const auto client = requireClient();
        songs = co_await client->getGenre(genre);
        break;
      }
      case MusicType::search: {
        const QString keyword = requireData(data, type).toLower();
        const auto client = requireClient();
        auto all = co_await client->getSongs();
        auto converting = toAudiosOffThread(std::move(all), keyword, std::move(letter));
        co_return co_await std::move(converting);
      }
      default:
        co_return QList<Audio>{};
    }
    auto converting = toAudiosOffThread(std::move(songs), std::nullopt, std::move(letter));
    co_return co_await std::move(converting);
  }

  std::shared_ptr<Client> client_;
  QFuture<void> lastLogin_;  // finishes when the latest login has ended
};

struct NavidromeKind {
  using Client = navidrome::NavidromeClient;
  static constexpr SourceType source = SourceType::navidrome;  // 10
  static constexpr PluginType plugin = PluginType::navidrome;  // 7
  static QString name() { return QStringLiteral("Navidrome"); }
  static ReadWriteValue<QString>& userSetting() { return sNavidromeUser(); }
  static ReadWriteValue<bool>& usedSetting() { return sNavidromeUsed(); }
  static constexpr auto toAudio = AudioEx::fromNavidrome;
};

struct SubsonicKind {
  using Client = subsonic::SubSonicClient;
  static constexpr SourceType source = SourceType::subsonic;  // 12
  static constexpr PluginType plugin = PluginType::subsonic;  // 9
  static QString name() { return QStringLiteral("Subsonic"); }
  static ReadWriteValue<QString>& userSetting() { return sSubsonicUser(); }
  static ReadWriteValue<bool>& usedSetting() { return sSubsonicUsed(); }
  static constexpr auto toAudio = AudioEx::fromSubsonic;
};

using NavidromeService = SubsonicFamilyService<NavidromeKind>;
using SubsonicService = SubsonicFamilyService<SubsonicKind>;

NavidromeService& navidromeService();
SubsonicService& subsonicService();
