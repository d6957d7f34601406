#pragma once

// Debian's supysonic as a real Subsonic server for tests.
//
// `start` makes a small music folder of real tracks (ffmpeg seeds tagged by
// TagLib: Chinese titles and "&", "#" in tags, one track without any tags,
// one without art), adds the user and the folder with supysonic-cli, scans
// it, and starts the server on a free 127.0.0.1 port behind the token shim
// of supysonic_peer.py (supysonic itself refuses token login). A playlist of
// two tracks is made through the API. Everything lives in a temporary
// folder; the destructor stops the server.
//
//   SupysonicPeer peer;
//   if (!SupysonicPeer::available()) GTEST_SKIP() << SupysonicPeer::missingMessage();
//   ASSERT_TRUE(peer.start()) << peer.error();
//   ... peer.url(), peer.username(), peer.password(), peer.journal() ...

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace lumo::test {

class SupysonicPeer {
 public:
  // One track of the folder as the tests expect to see it.
  struct Track {
    QString file;    // relative to the music folder
    QString title;   // empty: the file has no tags
    QString artist;
    QString album;
    QString genre;
    bool art = false;
  };

  SupysonicPeer();
  ~SupysonicPeer();
  SupysonicPeer(const SupysonicPeer&) = delete;
  SupysonicPeer& operator=(const SupysonicPeer&) = delete;

  static bool available();
  static QString missingMessage();

  bool start();
  QString error() const { return error_; }

  QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
  QString username() const { return QStringLiteral("alice"); }
  QString password() const { return QStringLiteral("s3cret & #1"); }
  const QList<Track>& tracks() const { return tracks_; }
  QString playlistName() const { return QStringLiteral("夜里 & 雨 #2"); }
  QStringList playlistTitles() const;

  // One line per request the shim saw: "<path> token=<ok|bad|none> <query without t, s, p>".
  QStringList journal() const;

 private:
  bool run(const QStringList& cliArgs);
  bool makePlaylist();

  QTemporaryDir dir_;
  QProcess server_;
  int port_ = 0;
  QString error_;
  QList<Track> tracks_;
};

}  // namespace lumo::test
