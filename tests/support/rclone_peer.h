#pragma once

// Debian's rclone as a real WebDAV server for tests:
// `rclone serve webdav` on a free 127.0.0.1 port over a folder the test
// fills, with a user and password, read-only, eTags from MD5 (same bytes,
// same eTag), optionally under a base path. The destructor stops it by its
// process id.
//
//   RclonePeer dav;
//   dav.write("Music/a b.flac", bytes);
//   ASSERT_TRUE(dav.start()) << dav.error();     // or start("/dav/")
//   ... dav.url(), dav.username(), dav.password() ...

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace lumo::test {

class RclonePeer {
 public:
  RclonePeer();
  ~RclonePeer();
  RclonePeer(const RclonePeer&) = delete;
  RclonePeer& operator=(const RclonePeer&) = delete;

  static bool available();

  // Writes `bytes` to `relative` in the served folder (folders made).
  void write(const QString& relative, const QByteArray& bytes);
  // Copies a file into the served folder.
  void copy(const QString& from, const QString& relative);
  QString root() const { return dir_.filePath(QStringLiteral("served")); }

  // Starts the server (base path "/" unless given) and waits until it takes
  // connections; false with error() when it cannot.
  bool start(const QString& baseUrl = QStringLiteral("/"));
  QString error() const { return error_; }

  // The address of the served root, with a "/" at its end.
  QString url() const;
  quint16 port() const { return port_; }
  QString username() const { return QStringLiteral("dav-user"); }
  QString password() const { return QStringLiteral("p@ss wörd:1"); }

 private:
  QTemporaryDir dir_;
  QProcess process_;
  quint16 port_ = 0;
  QString baseUrl_;
  QString error_;
};

}  // namespace lumo::test
