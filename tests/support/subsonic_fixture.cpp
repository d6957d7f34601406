/*
 * Answers Subsonic REST calls from in-memory lists that tests fill in and may change between
 * requests. The constructor binds every supported method name to answer(), which tries an override
 * first, then checks the login, then builds the reply from the lists as they stand at that moment.
 * Songs, albums, artists and playlists refer to each other only by id strings, so the JSON
 * builders look each id up and pass over those they can't find. Replies go through envelope(),
 * which adds what the chosen flavour sends, except for cover and stream bytes, which go out raw.
 */
#include "support/subsonic_fixture.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>

namespace lumo::test {

namespace {
// Only these names get a route, so an override for any other name is stored but never called. A
// new method needs both an entry here and a branch in answer().
const QStringList kMethods = {"ping",        "getAlbumList2",   "getArtists",   "getArtist",  "getAlbum",
                              "getGenres",   "getSongsByGenre", "getPlaylists", "getPlaylist", "search3",
                              "getCoverArt", "stream"};

// A missing, empty or non-numeric value gives the fallback: size=abc counts as size not sent.
int intParam(const HttpFixture::Request& r, const QString& key, int fallback) {
  bool ok = false;
  const int v = r.query.queryItemValue(key, QUrl::FullyDecoded).toInt(&ok);
  return ok ? v : fallback;
}
// A missing key reads as an empty string, so callers can't tell it from a key sent empty. Full
// decoding turns %26 back into "&" before any comparison.
QString textParam(const HttpFixture::Request& r, const QString& key) {
  return r.query.queryItemValue(key, QUrl::FullyDecoded);
}
}  // namespace

SubsonicFixture::SubsonicFixture(Flavour flavour, const QString& prefix) : flavour_(flavour), prefix_(prefix) {
  for (const QString& method : kMethods) {
    // The handler keeps this pointer, so the fixture must stay at one address while it serves.
    // http_ is the last member declared and thus the first destroyed, which removes the handlers
    // before the lists they read.
    http_.route(methodPath(method), [this, method](const HttpFixture::Request& r) { return answer(method, r); });
  }
}

void SubsonicFixture::setAccount(const QString& username, const QString& password) {
  username_ = username;
  password_ = password;
}

void SubsonicFixture::override(const QString& method, Override handler) {
  if (handler) {
    // A second handler for the same method replaces the first.
    overrides_.insert(method, std::move(handler));
  } else {
    // An empty std::function must not be stored: answer() would call it and it would throw.
    overrides_.remove(method);
  }
}

// Numbers come from the song's position: song 37 goes to album 3 (37 / 10) and artist 1 (3 / 3).
// Since they only grow, comparing with the last album and artist is enough to know when a new one
// is due. A second call carries on in a half-full album: 5 songs and then 10 more give al-0 ten
// songs and al-1 five.
void SubsonicFixture::addGeneratedSongs(int n) {
  const int start = songs.size();
  for (int i = start; i < start + n; ++i) {
    const int albumNo = i / 10;
    const int artistNo = albumNo / 3;
    const QString albumId = QStringLiteral("al-%1").arg(albumNo);
    const QString artistId = QStringLiteral("ar-%1").arg(artistNo);
    if (albums.isEmpty() || albums.last().id != albumId) {
      if (artists.isEmpty() || artists.last().id != artistId)
        artists.append({artistId, QStringLiteral("Artist %1").arg(artistNo), QStringLiteral("ar-%1").arg(artistNo), {}});
      // The artist must be in place by now, because both this line and the new album's artist name
      // use artists.last().
      artists.last().albumIds.append(albumId);
      albums.append({albumId, QStringLiteral("Album %1").arg(albumNo), artists.last().name, artistId,
                     QStringLiteral("al-%1").arg(albumNo), {}});
    }
    Song s;
    s.id = QStringLiteral("so-%1").arg(i);
    // Padding to four digits makes text order equal number order up to song 9999.
    s.title = QStringLiteral("Song %1").arg(i, 4, 10, QLatin1Char('0'));
    s.album = albums.last().name;
    s.albumId = albumId;
    s.artist = albums.last().artist;
    s.artistId = artistId;
    // Genres alternate, so a full album of ten has five songs of each.
    s.genre = i % 2 ? QStringLiteral("Rock") : QStringLiteral("Pop");
    s.coverArt = albumId;
    // Lengths run from 120 to 319 seconds and repeat after 200 songs.
    s.duration = 120 + i % 200;
    s.samplingRate = 44100;
    songs.append(s);
    albums.last().songIds.append(s.id);
  }
}

QJsonObject SubsonicFixture::songJson(const Song& s) const {
  const bool nav = flavour_ == Flavour::navidrome;
  QJsonObject o{{"id", s.id},
                {"parent", s.albumId.isEmpty() ? QStringLiteral("root") : s.albumId},
                {"isDir", false},
                {"title", s.title},
                {"created", "2024-03-01T10:00:00.000Z"},
                {"duration", s.duration},
                {"bitRate", s.bitRate},
                {"size", s.size},
                {"suffix", s.suffix},
                {"contentType", "audio/mpeg"},
                {"isVideo", false},
                {"path", (s.artist.isEmpty() ? QStringLiteral("Unknown") : s.artist) + "/" + s.title + "." + s.suffix},
                {"type", "music"}};
  // Navidrome flavour sends these keys even when empty, as "", while the plain flavour drops them.
  // coverArt and genre bypass this helper because both flavours drop them when empty.
  auto put = [&](const char* key, const QString& v) {
    if (!v.isEmpty() || nav) o.insert(QLatin1String(key), v);
  };
  if (!s.coverArt.isEmpty()) o.insert("coverArt", s.coverArt);
  put("album", s.album);
  put("albumId", s.albumId);
  put("artist", s.artist);
  put("artistId", s.artistId);
  if (!s.genre.isEmpty()) o.insert("genre", s.genre);
  // Tests whether a rate was set, not its value, so an explicit 0 is still sent.
  if (s.samplingRate) o.insert("samplingRate", *s.samplingRate);
  return o;
}

// songCount is the length of the id list, while duration and the entries come from the ids that
// resolve to a song.
QJsonObject SubsonicFixture::albumJson(const Album& a, bool withSongs) const {
  const SongList list = songList(a.songIds, withSongs);
  QJsonObject o{{"id", a.id},       {"name", a.name},
                {"songCount", static_cast<int>(a.songIds.size())}, {"duration", list.duration},
                {"created", "2024-03-01T10:00:00.000Z"}, {"artist", a.artist}, {"artistId", a.artistId}};
  if (!a.coverArt.isEmpty()) o.insert("coverArt", a.coverArt);
  if (!list.entries.isEmpty()) o.insert("song", list.entries);
  return o;
}

QJsonObject SubsonicFixture::artistJson(const Artist& a, bool withAlbums) const {
  QJsonObject o{{"id", a.id}, {"name", a.name}, {"albumCount", static_cast<int>(a.albumIds.size())}};
  if (flavour_ == Flavour::navidrome || !a.coverArt.isEmpty()) o.insert("coverArt", a.coverArt);
  if (flavour_ == Flavour::navidrome) o.insert("artistImageUrl", "https://images.invalid/" + a.id + ".jpg");
  if (withAlbums) {
    QJsonArray list;
    // Albums are nested without their songs, so an artist reply stays one level deep.
    for (const QString& id : a.albumIds)
      if (const Album* al = album(id)) list.append(albumJson(*al, false));
    if (!list.isEmpty()) o.insert("album", list);
  }
  return o;
}

QJsonObject SubsonicFixture::playlistJson(const Playlist& p, bool withEntries) const {
  const SongList list = songList(p.songIds, withEntries);
  QJsonObject o{{"id", p.id},
                {"name", p.name},
                {"owner", p.owner},
                {"public", true},
                {"songCount", static_cast<int>(p.songIds.size())},
                {"duration", list.duration},
                {"created", "2024-03-01T10:00:00.000Z"}};
  if (!p.coverArt.isEmpty()) o.insert("coverArt", p.coverArt);
  if (!list.entries.isEmpty()) o.insert("entry", list.entries);
  return o;
}

// Durations are added up even when no entries are wanted, so listings show the same total as the
// detail reply. An id listed twice counts twice in both.
SubsonicFixture::SongList SubsonicFixture::songList(const QStringList& ids, bool withEntries) const {
  SongList out;
  for (const QString& id : ids) {
    if (const Song* s = song(id)) {
      out.duration += s->duration;
      if (withEntries) out.entries.append(songJson(*s));
    }
  }
  return out;
}

// Linear search; the first match wins when ids repeat. The pointer refers into the list, so it
// must not be kept across a change to songs.
const SubsonicFixture::Song* SubsonicFixture::song(const QString& id) const {
  for (const Song& s : songs)
    if (s.id == id) return &s;
  return nullptr;
}

const SubsonicFixture::Album* SubsonicFixture::album(const QString& id) const {
  for (const Album& a : albums)
    if (a.id == id) return &a;
  return nullptr;
}

QByteArray SubsonicFixture::envelope(const QJsonObject& payload, bool ok) const {
  QJsonObject env{{"status", ok ? "ok" : "failed"}, {"version", "1.16.1"}};
  if (flavour_ == Flavour::navidrome) {
    env.insert("type", "navidrome");
    env.insert("serverVersion", "0.52.5");
    env.insert("openSubsonic", true);
  }
  // The payload goes in last, so a hand-made payload can replace a standard key such as "status"
  // or "version".
  for (auto it = payload.begin(); it != payload.end(); ++it) env.insert(it.key(), it.value());
  return QJsonDocument(QJsonObject{{"subsonic-response", env}}).toJson(QJsonDocument::Compact);
}

HttpFixture::Response SubsonicFixture::ok(const QJsonObject& payload) const {
  return HttpFixture::Response::json(envelope(payload));
}

// Uses the same JSON response call as ok(), so a client has to read the status inside the body to
// notice the failure.
HttpFixture::Response SubsonicFixture::failure(int code, const QString& message) const {
  return HttpFixture::Response::json(envelope({{"error", QJsonObject{{"code", code}, {"message", message}}}}, false));
}

HttpFixture::Response SubsonicFixture::answer(const QString& method, const HttpFixture::Request& r) {
  const QString salt = textParam(r, "s");
  // The digest is lower-case hex and is compared exactly, so a token in upper case is refused.
  const QByteArray expected =
      QCryptographicHash::hash((password_ + salt).toUtf8(), QCryptographicHash::Md5).toHex();
  // Placed before the login check, so an override also sees requests with bad credentials and has
  // to judge them itself.
  if (overrides_.contains(method)) return overrides_[method](r);
  // An empty salt is refused even if the token matches the bare password's digest, and the client
  // name and version must be present too.
  if (textParam(r, "u") != username_ || salt.isEmpty() || textParam(r, "t").toLatin1() != expected ||
      textParam(r, "c").isEmpty() || textParam(r, "v").isEmpty())
    return failure(40, "Wrong username or password");

  if (method == "ping") return ok({});
  // The id is not looked at: every cover request gets the same bytes, and so does every stream
  // request.
  if (method == "getCoverArt") return HttpFixture::Response::bytes(coverBytes, coverType);
  if (method == "stream") return HttpFixture::Response::bytes(streamBytes, streamType);

  if (method == "search3") {
    const int count = intParam(r, "songCount", 20);
    const int offset = intParam(r, "songOffset", 0);
    const QString query = textParam(r, "query").toLower();
    QJsonArray list;
    int seen = 0;
    for (const Song& s : songs) {
      // An empty query matches every song, which lets a client page through the whole library.
      // Otherwise only titles are searched, ignoring case.
      if (!query.isEmpty() && !s.title.toLower().contains(query)) continue;
      // seen counts matches, not songs. With offset 2 the first two matches are skipped (0 and 1
      // are below 2) and the third is the first returned.
      if (seen++ < offset) continue;
      if (list.size() >= count) break;
      list.append(songJson(s));
    }
    QJsonObject result;
    if (!list.isEmpty()) result.insert("song", list);
    return ok({{"searchResult3", result}});
  }
  if (method == "getAlbumList2") {
    const QString type = textParam(r, "type");
    if (type != "alphabeticalByName" && type != "starred") return failure(10, "Required parameter is missing: type");
    // Sorting works on a copy, so the test's own album order stays as it was. Names compare as
    // text, which puts "Album 10" before "Album 2".
    QList<Album> sorted = albums;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Album& a, const Album& b) { return a.name < b.name; });
    // Albums carry no star, so this type succeeds with an empty list.
    if (type == "starred") sorted.clear();
    const int size = intParam(r, "size", 10);
    const int offset = intParam(r, "offset", 0);
    QJsonArray list;
    // An offset at or past the end yields no "album" key, which tells a paging client to stop.
    for (int i = offset; i < sorted.size() && list.size() < size; ++i) {
      list.append(albumJson(sorted[i], false));
    }
    QJsonObject result;
    if (!list.isEmpty()) result.insert("album", list);
    return ok({{"albumList2", result}});
  }
  if (method == "getArtists") {
    // The map puts the letters in order, while artists under one letter keep their library order.
    // Generated artists all land under "A".
    QMap<QString, QJsonArray> byLetter;
    for (const Artist& a : artists) byLetter[a.name.left(1).toUpper()].append(artistJson(a, false));
    QJsonArray index;
    for (auto it = byLetter.begin(); it != byLetter.end(); ++it)
      index.append(QJsonObject{{"name", it.key()}, {"artist", it.value()}});
    QJsonObject result{{"ignoredArticles", "The El La Los Las Le Les"}};
    if (!index.isEmpty()) result.insert("index", index);
    return ok({{"artists", result}});
  }
  if (method == "getArtist") {
    for (const Artist& a : artists)
      if (a.id == textParam(r, "id")) return ok({{"artist", artistJson(a, true)}});
    return failure(70, "Artist not found");
  }
  if (method == "getAlbum") {
    if (const Album* a = album(textParam(r, "id"))) return ok({{"album", albumJson(*a, true)}});
    return failure(70, "Album not found");
  }
  if (method == "getGenres") {
    // Album ids go into a set so that each album counts once per genre: 20 generated songs give
    // Pop 10 songs and 2 albums. Songs without an album share the empty id and count as one.
    QMap<QString, QPair<int, QSet<QString>>> counts;
    for (const Song& s : songs) {
      if (s.genre.isEmpty()) continue;
      counts[s.genre].first++;
      counts[s.genre].second.insert(s.albumId);
    }
    QJsonArray list;
    for (auto it = counts.begin(); it != counts.end(); ++it)
      list.append(QJsonObject{{"value", it.key()},
                              {"songCount", it.value().first},
                              {"albumCount", static_cast<int>(it.value().second.size())}});
    QJsonObject result;
    if (!list.isEmpty()) result.insert("genre", list);
    return ok({{"genres", result}});
  }
  if (method == "getSongsByGenre") {
    const QString genre = textParam(r, "genre");
    // At most 500 songs per reply, so a client that asks for 1000 has to continue with offset 500.
    const int count = std::min(intParam(r, "count", 10), 500);
    const int offset = intParam(r, "offset", 0);
    QJsonArray list;
    int seen = 0;
    for (const Song& s : songs) {
      if (s.genre != genre) continue;
      if (seen++ < offset) continue;
      if (list.size() >= count) break;
      list.append(songJson(s));
    }
    QJsonObject result;
    if (!list.isEmpty()) result.insert("song", list);
    return ok({{"songsByGenre", result}});
  }
  if (method == "getPlaylists") {
    QJsonArray list;
    for (const Playlist& p : playlists) list.append(playlistJson(p, false));
    QJsonObject result;
    if (!list.isEmpty()) result.insert("playlist", list);
    return ok({{"playlists", result}});
  }
  if (method == "getPlaylist") {
    for (const Playlist& p : playlists)
      if (p.id == textParam(r, "id")) return ok({{"playlist", playlistJson(p, true)}});
    return failure(70, "Playlist not found");
  }
  // Each name in kMethods has a branch above, so this answers only a name added there without one.
  return failure(0, "unknown method");
}

}  // namespace lumo::test
