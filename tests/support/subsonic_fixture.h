#pragma once

// A Subsonic server for tests and benchmarks, on top of HttpFixture
// (127.0.0.1, the caller's event loop). It holds a small music library and
// answers the REST methods the Navidrome and Subsonic clients send, with the
// reply shapes real servers send: empty lists are left out, a song without
// art has no "coverArt", playlists carry no "changed" (and "coverArt" only
// when they have art), failed requests carry an "error" object. In the
// Navidrome flavour every envelope also carries "type" and "serverVersion",
// songs carry every field Navidrome sends, and album-list entries have the
// current Navidrome shape ("name"; no "title", "isDir" or "parent").
//
// Every request is checked (unless its method is overridden): u must be the
// account's name and t must equal md5(password + s); otherwise the answer is
// error 40.
//
//   SubsonicFixture server;
//   server.setAccount("alice", "secret");
//   server.addGeneratedSongs(1234);
//   ... server.url() ... server.http().requestsTo(server.methodPath("search3"))

#include "support/http_fixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace lumo::test {

class SubsonicFixture {
 public:
  enum class Flavour { subsonic, navidrome };

  struct Song {
    QString id;
    QString title;
    QString album;     // empty: key left out
    QString albumId;   // empty: key left out
    QString artist;    // empty: key left out
    QString artistId;  // empty: key left out
    QString genre;     // empty: key left out
    QString coverArt;  // empty: key left out (a song without art)
    int duration = 180;
    int bitRate = 320;
    qint64 size = 4'000'000;
    std::optional<int> samplingRate;
    QString suffix = QStringLiteral("mp3");
  };
  struct Album {
    QString id;
    QString name;
    QString artist;
    QString artistId;
    QString coverArt;
    QStringList songIds;
  };
  struct Artist {
    QString id;
    QString name;
    QString coverArt;
    QStringList albumIds;
  };
  struct Playlist {
    QString id;
    QString name;
    QString owner = QStringLiteral("alice");
    QStringList songIds;
    QString coverArt = QString();  // empty: key left out
  };

  explicit SubsonicFixture(Flavour flavour = Flavour::subsonic, const QString& prefix = {});

  HttpFixture& http() { return http_; }
  // The server address a user would type: "http://127.0.0.1:<port>" + prefix.
  QString url() const { return http_.url(prefix_); }
  QString methodPath(const QString& method) const { return prefix_ + QStringLiteral("/rest/") + method + QStringLiteral(".view"); }
  QList<HttpFixture::Request> requestsOf(const QString& method) const { return http_.requestsTo(methodPath(method)); }

  void setAccount(const QString& username, const QString& password);

  QList<Song> songs;
  QList<Album> albums;
  QList<Artist> artists;
  QList<Playlist> playlists;

  // What getCoverArt and stream answer (a valid request only).
  QByteArray coverBytes = QByteArray("\x89PNG fake", 9);
  QByteArray coverType = "image/png";
  QByteArray streamBytes = QByteArray(1024, '\0');
  QByteArray streamType = "audio/mpeg";

  // Appends n songs "Song 0001".. spread over albums of 10 songs and artists of
  // 3 albums, every song with all fields; ids continue from what is there.
  void addGeneratedSongs(int n);

  // Replaces the answer of one method (faults, odd shapes), before any
  // authentication check. An empty handler restores the normal answer.
  using Override = std::function<HttpFixture::Response(const HttpFixture::Request&)>;
  void override(const QString& method, Override handler);

  // The JSON of one song as this flavour sends it (for hand-made answers).
  QJsonObject songJson(const Song& song) const;
  // {"subsonic-response": {"status": "ok", ... payload}} as bytes.
  QByteArray envelope(const QJsonObject& payload, bool ok = true) const;

 private:
  HttpFixture::Response answer(const QString& method, const HttpFixture::Request& request);
  HttpFixture::Response ok(const QJsonObject& payload) const;
  HttpFixture::Response failure(int code, const QString& message) const;
  QJsonObject albumJson(const Album& album, bool withSongs) const;
  QJsonObject artistJson(const Artist& artist, bool withAlbums) const;
  QJsonObject playlistJson(const Playlist& playlist, bool withEntries) const;
  // The songs of an album or a playlist: their total duration and, when
  // asked, their entries (unknown ids are left out of both).
  struct SongList {
    int duration = 0;
    QJsonArray entries;
  };
  SongList songList(const QStringList& ids, bool withEntries) const;
  const Song* song(const QString& id) const;
  const Album* album(const QString& id) const;

  Flavour flavour_;
  QString prefix_;
  QString username_ = QStringLiteral("alice");
  QString password_ = QStringLiteral("secret");
  QHash<QString, Override> overrides_;
  HttpFixture http_;
};

}  // namespace lumo::test
