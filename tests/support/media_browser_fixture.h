#pragma once

// An Emby or a Jellyfin server for tests, on top of HttpFixture (127.0.0.1,
// the caller's event loop), shaped after the servers' public REST docs:
// AuthenticateByName answers "AccessToken", "User" → "Id", "SessionInfo" and
// "ServerId"; lists come as {"Items": [...], "TotalRecordCount": n, "StartIndex": 0};
// items carry the fields the servers send (optional ones left out where a
// real library lacks them: no "ImageTags" → "Primary" on a track without art).
//
// Every request but the login must carry the kind's token header with the
// token the login handed out ("X-Emby-Token" for Emby, "x-mediabrowser-token"
// for Jellyfin); otherwise the answer is 401, as the servers do. A wrong
// password answers 401 too.
//
//   MediaBrowserFixture server(MediaBrowserFixture::Flavour::emby);
//   server.setAccount("alice", "secret");
//   server.addGeneratedTracks(30);
//   ... server.url() ... server.http().requests()

#include "support/http_fixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace lumo::test {

class MediaBrowserFixture {
 public:
  enum class Flavour { emby, jellyfin };

  struct Track {
    QString id;
    QString name;
    QString album;
    QString albumId;
    QString artist;
    QString artistId;
    QString genreId;
    QString playlistId;  // empty: in no playlist
    bool primaryImage = true;
    qint64 seconds = 180;
  };

  explicit MediaBrowserFixture(Flavour flavour);

  HttpFixture& http() { return http_; }
  QString url() const { return http_.url(); }
  Flavour flavour() const { return flavour_; }
  QByteArray tokenHeader() const;
  const QString& token() const { return token_; }
  const QString& userId() const { return userId_; }

  void setAccount(const QString& username, const QString& password);
  // The user's libraries ({"CollectionType", "Id"}), music and playlists unless told.
  QList<std::pair<QString, QString>> libraries{{QStringLiteral("music"), QStringLiteral("lib-music")},
                                               {QStringLiteral("playlists"), QStringLiteral("lib-playlists")},
                                               {QStringLiteral("movies"), QStringLiteral("lib-movies")}};

  QList<Track> tracks;
  QJsonArray albums;
  QJsonArray artists;
  QJsonArray genres;
  QJsonArray playlists;
  QByteArray streamBytes;  // the body of every stream
  QByteArray coverBytes;   // the body of every image

  // `count` tracks in three albums of one artist (non-ASCII names), two
  // genres and one playlist, with matching album, artist, genre and
  // playlist items.
  void addGeneratedTracks(int count);
  // A track item as the server lists it.
  QJsonObject trackItem(const Track& track) const;

  // The requests whose path is `path`.
  QList<HttpFixture::Request> requestsTo(const QString& path) const { return http_.requestsTo(path); }
  // Every request but the login, with path and query as they arrived.
  QList<HttpFixture::Request> listRequests() const;

 private:
  HttpFixture::Response answer(const HttpFixture::Request& request) const;
  HttpFixture::Response list(const QJsonArray& items) const;

  Flavour flavour_;
  HttpFixture http_;
  QString username_ = QStringLiteral("alice");
  QString password_ = QStringLiteral("secret");
  QString token_;
  QString userId_ = QStringLiteral("8f1e0c2b9a7d4e6f");
};

}  // namespace lumo::test
