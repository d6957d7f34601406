/*
 * Imitates a media server's login, listing, image and stream routes, all answered by one function
 * installed as the HTTP fixture's fallback. A client first posts the account to get a token and
 * user id, then sends the token in a header with its other requests. Lists are built on each
 * request from the public containers, so a test may fill or change them at any time between
 * requests. The flavour changes only the name of the token header; both flavours answer the same
 * paths. A route registered through http() takes precedence and skips the token check.
 */
#include "support/media_browser_fixture.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

namespace lumo::test {

// Each fixture makes its own random token, 32 hex digits without braces or hyphens, so a token
// from one fixture is refused by another.
MediaBrowserFixture::MediaBrowserFixture(Flavour flavour)
    : flavour_(flavour), token_(QUuid::createUuid().toString(QUuid::Id128)) {
  http_.fallback([this](const HttpFixture::Request& request) { return answer(request); });
}

// The difference in letter case does not matter for matching, since Request::header() lower-cases
// the name it looks up.
QByteArray MediaBrowserFixture::tokenHeader() const {
  return flavour_ == Flavour::emby ? QByteArrayLiteral("X-Emby-Token") : QByteArrayLiteral("x-mediabrowser-token");
}

// Affects later logins only: the token and user id stay the same, so a client already logged in
// keeps its access.
void MediaBrowserFixture::setAccount(const QString& username, const QString& password) {
  username_ = username;
  password_ = password;
}

QJsonObject MediaBrowserFixture::trackItem(const Track& t) const {
  // RunTimeTicks counts ten million per second: the default 180 seconds become 1,800,000,000.
  QJsonObject item{{QStringLiteral("Name"), t.name},
                   {QStringLiteral("ServerId"), QStringLiteral("srv-1")},
                   {QStringLiteral("Id"), t.id},
                   {QStringLiteral("RunTimeTicks"), t.seconds * 10'000'000},
                   {QStringLiteral("IsFolder"), false},
                   {QStringLiteral("Type"), QStringLiteral("Audio")},
                   {QStringLiteral("MediaType"), QStringLiteral("Audio")},
                   {QStringLiteral("Album"), t.album},
                   {QStringLiteral("AlbumId"), t.albumId},
                   {QStringLiteral("AlbumArtist"), t.artist},
                   {QStringLiteral("Artists"), QJsonArray{t.artist}},
                   {QStringLiteral("ArtistItems"), QJsonArray{QJsonObject{{QStringLiteral("Name"), t.artist},
                                                                          {QStringLiteral("Id"), t.artistId}}}},
                   {QStringLiteral("AlbumArtists"), QJsonArray{QJsonObject{{QStringLiteral("Name"), t.artist},
                                                                           {QStringLiteral("Id"), t.artistId}}}}};
  // A track without art of its own has tags, but no primary one.
  item.insert(QStringLiteral("ImageTags"), t.primaryImage ? QJsonObject{{QStringLiteral("Primary"), QStringLiteral("tag-") + t.id}}
                                                          : QJsonObject{});
  // Points the client to the album's picture instead: tr-4 of the generated tracks gets
  // "tag-al-1".
  if (!t.primaryImage) item.insert(QStringLiteral("AlbumPrimaryImageTag"), QStringLiteral("tag-") + t.albumId);
  return item;
}

// Everything is appended and ids restart at tr-1, so a second call would duplicate ids. A count of
// 0 still adds the artist, genres and playlist, but no tracks or albums.
void MediaBrowserFixture::addGeneratedTracks(int count) {
  const QString artistId = QStringLiteral("ar-1");
  const QString artist = QStringLiteral("周杰伦");
  for (int i = 0; i < count; ++i) {
    // The remainders spread tracks over albums, genres and covers. For i = 3 the track is tr-4,
    // titled "晴天 4", in al-1, ge-2 and pl-1, without a picture of its own.
    Track t;
    t.id = QStringLiteral("tr-%1").arg(i + 1);
    t.name = i % 2 ? QStringLiteral("晴天 %1").arg(i + 1) : QStringLiteral("Sunny Day %1").arg(i + 1);
    t.albumId = QStringLiteral("al-%1").arg(i % 3 + 1);
    t.album = QStringLiteral("专辑 %1").arg(i % 3 + 1);
    t.artist = artist;
    t.artistId = artistId;
    t.genreId = QStringLiteral("ge-%1").arg(i % 2 + 1);
    // Only tr-1 to tr-5 join the playlist, so its listing differs from the full track list once
    // there are more than five.
    if (i < 5) t.playlistId = QStringLiteral("pl-1");
    t.primaryImage = i % 4 != 3;
    tracks.append(t);
  }
  // An album is added only if a track falls in it: a count of 2 gives al-1 and al-2.
  for (int a = 1; a <= 3 && a <= count; ++a) {
    albums.append(QJsonObject{{QStringLiteral("Name"), QStringLiteral("专辑 %1").arg(a)},
                              {QStringLiteral("Id"), QStringLiteral("al-%1").arg(a)},
                              {QStringLiteral("Type"), QStringLiteral("MusicAlbum")},
                              {QStringLiteral("ImageTags"), QJsonObject{{QStringLiteral("Primary"), QStringLiteral("t")}}},
                              {QStringLiteral("ArtistItems"), QJsonArray{QJsonObject{{QStringLiteral("Name"), artist},
                                                                                     {QStringLiteral("Id"), artistId}}}}});
  }
  // The empty ImageTags give clients an artist without a picture.
  artists.append(QJsonObject{{QStringLiteral("Name"), artist},
                             {QStringLiteral("Id"), artistId},
                             {QStringLiteral("Type"), QStringLiteral("MusicArtist")},
                             {QStringLiteral("ImageTags"), QJsonObject{}}});
  genres.append(QJsonObject{{QStringLiteral("Name"), QStringLiteral("流行")}, {QStringLiteral("Id"), QStringLiteral("ge-1")}});
  genres.append(QJsonObject{{QStringLiteral("Name"), QStringLiteral("Rock")}, {QStringLiteral("Id"), QStringLiteral("ge-2")}});
  playlists.append(QJsonObject{{QStringLiteral("Name"), QStringLiteral("我的最爱")},
                               {QStringLiteral("Id"), QStringLiteral("pl-1")},
                               {QStringLiteral("Type"), QStringLiteral("Playlist")},
                               {QStringLiteral("ImageTags"), QJsonObject{{QStringLiteral("Primary"), QStringLiteral("p")}}}});
}

// Matching the end of the path covers logins with and without the "/emby" prefix. Requests that
// were refused are included.
QList<HttpFixture::Request> MediaBrowserFixture::listRequests() const {
  QList<HttpFixture::Request> out;
  for (const auto& r : http_.requests())
    if (!r.path.endsWith(QStringLiteral("/AuthenticateByName"))) out << r;
  return out;
}

// The total is the number of items passed in, counted after any Limit has been applied.
HttpFixture::Response MediaBrowserFixture::list(const QJsonArray& items) const {
  const QJsonObject body{{QStringLiteral("Items"), items},
                         {QStringLiteral("TotalRecordCount"), items.size()},
                         {QStringLiteral("StartIndex"), 0}};
  return HttpFixture::Response::json(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// The order of the checks matters: login, then token, then the fixed routes, and last the user's
// item list, where the query decides.
HttpFixture::Response MediaBrowserFixture::answer(const HttpFixture::Request& request) const {
  // Cutting five characters keeps the second slash: "/emby/Artists" becomes "/Artists".
  QString path = request.path;
  // Emby serves every route with and without its "/emby" prefix; both
  // servers answer the image routes under it.
  if (path.startsWith(QStringLiteral("/emby/"))) path = path.mid(5);

  // Comes before the token check because a client logging in has no token yet. The keys "username"
  // and "pw" are matched case-sensitively, and a body that is not a JSON object reads as empty
  // values.
  if (request.method == "POST" && path == QStringLiteral("/Users/AuthenticateByName")) {
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    if (body.value(QStringLiteral("username")).toString() != username_ ||
        body.value(QStringLiteral("pw")).toString() != password_)
      return HttpFixture::Response::error(401, "Error processing request.");
    const QJsonObject user{{QStringLiteral("Name"), username_}, {QStringLiteral("Id"), userId_},
                           {QStringLiteral("ServerId"), QStringLiteral("srv-1")}};
    const QJsonObject out{{QStringLiteral("User"), user},
                          {QStringLiteral("SessionInfo"), QJsonObject{{QStringLiteral("UserId"), userId_}}},
                          {QStringLiteral("AccessToken"), token_},
                          {QStringLiteral("ServerId"), QStringLiteral("srv-1")}};
    return HttpFixture::Response::json(QJsonDocument(out).toJson(QJsonDocument::Compact));
  }
  // A missing header reads as empty and never equals the token. Streams and images lie behind this
  // check too, so their requests also need the header.
  if (request.header(tokenHeader()) != token_.toUtf8())
    return HttpFixture::Response::error(401, "Access token is invalid or expired.");

  // An absent parameter and an empty one both give an empty string, so the checks below treat them
  // alike.
  const auto value = [&request](const char* name) {
    return request.query.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
  };
  const auto tracksWhere = [this, &value](auto keep) {
    QJsonArray out;
    // Without a Limit the bound is 1 << 30, in effect none; a Limit that is not a number becomes 0
    // and gives an empty list.
    const int limit = value("Limit").isEmpty() ? 1 << 30 : value("Limit").toInt();
    for (const Track& t : tracks)
      if (keep(t) && out.size() < limit) out.append(trackItem(t));
    return out;
  };

  // The id may be any single path segment and is not looked up, so unknown tracks get the same
  // bytes; the image route works the same way.
  static const QRegularExpression audio(QStringLiteral("^/Audio/[^/]+/(universal|stream)$"));
  if (audio.match(path).hasMatch()) return HttpFixture::Response::bytes(streamBytes, "audio/mpeg");
  static const QRegularExpression image(QStringLiteral("^/Items/[^/]+/Images/(Primary|Backdrop)$"));
  if (image.match(path).hasMatch()) return HttpFixture::Response::bytes(coverBytes, "image/png");
  if (path == QStringLiteral("/Artists")) return list(artists);
  if (path == QStringLiteral("/Genres")) return list(genres);
  // Albums of one artist, compared by the first entry of ArtistItems: ArtistIds=ar-1 returns the
  // generated albums.
  if (path == QStringLiteral("/Items") && value("IncludeItemTypes") == QStringLiteral("MusicAlbum")) {
    QJsonArray out;
    for (const QJsonValue& a : albums)
      if (a[QStringLiteral("ArtistItems")][0][QStringLiteral("Id")].toString() == value("ArtistIds")) out.append(a);
    return list(out);
  }
  static const QRegularExpression playlistItems(QStringLiteral("^/Playlists/([^/]+)/Items$"));
  if (const auto m = playlistItems.match(path); m.hasMatch()) {
    const QString id = m.captured(1);
    return list(tracksWhere([&id](const Track& t) { return t.playlistId == id; }));
  }
  // The lists below exist only under the user id given out at login; any other path still
  // unanswered gets 404.
  if (path != QStringLiteral("/Users/") + userId_ + QStringLiteral("/Items"))
    return HttpFixture::Response::error(404, "Not Found");

  const QString types = value("IncludeItemTypes");
  const QString parent = value("ParentId");
  // Only a request without any parameter gets the libraries; a single one, even Limit, leads on to
  // the item types.
  if (request.query.isEmpty()) {
    QJsonArray out;
    for (const auto& [type, id] : libraries)
      out.append(QJsonObject{{QStringLiteral("Name"), type}, {QStringLiteral("Id"), id},
                             {QStringLiteral("CollectionType"), type}, {QStringLiteral("IsFolder"), true}});
    return list(out);
  }
  // Albums and playlists are returned whole: ParentId, artist filters and Limit are not applied to
  // them.
  if (types == QStringLiteral("MusicAlbum")) return list(albums);
  if (types == QStringLiteral("Playlist")) return list(playlists);
  if (types.isEmpty() && !parent.isEmpty())  // a playlist's tracks, Emby's way
    return list(tracksWhere([&parent](const Track& t) { return t.playlistId == parent; }));
  // Here ParentId means an album, not a playlist. Empty filters let everything pass and the others
  // must all match: of six generated tracks, ParentId=al-1 with GenreIds=ge-2 leaves only tr-4.
  if (types == QStringLiteral("Audio")) {
    const QString artist = value("ArtistIds");
    const QString genre = value("GenreIds");
    return list(tracksWhere([&](const Track& t) {
      return (parent.isEmpty() || t.albumId == parent) && (artist.isEmpty() || t.artistId == artist) &&
             (genre.isEmpty() || t.genreId == genre);
    }));
  }
  // The path is known but the query is not, so a client asking for an unhandled type sees 400
  // rather than an empty list.
  return HttpFixture::Response::error(400, "Bad Request");
}

}  // namespace lumo::test
