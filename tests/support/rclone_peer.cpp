/*
 * Runs an external rclone process over a temporary folder and holds it for the object's lifetime.
 * The folder exists from construction, so files can be written before start(). That call picks a
 * port, launches the process and polls until a TCP connection succeeds; url() then builds on the
 * port and base path it stored.
 */
#include "support/rclone_peer.h"

#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

namespace lumo::test {
namespace {

quint16 freePort() {
  QTcpServer probe;
  // Port 0 lets the system choose. The probe closes on return, which releases the number for
  // rclone to bind; 0 as the result means that listening failed.
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

bool accepts(quint16 port) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  return socket.waitForConnected(200);
}

}  // namespace

RclonePeer::RclonePeer() { QDir().mkpath(root()); }

RclonePeer::~RclonePeer() {
  // The process is ended here, before the members are destroyed, so it no longer serves dir_ when
  // that folder is deleted. It gets five seconds to exit by itself before it is killed.
  if (process_.state() != QProcess::NotRunning) {
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
}

bool RclonePeer::available() { return !QStandardPaths::findExecutable(QStringLiteral("rclone")).isEmpty(); }

void RclonePeer::write(const QString& relative, const QByteArray& bytes) {
  const QString path = root() + QLatin1Char('/') + relative;
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  // WriteOnly truncates, so writing the same path again replaces the old content.
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

void RclonePeer::copy(const QString& from, const QString& relative) {
  QFile in(from);
  if (in.open(QIODevice::ReadOnly)) write(relative, in.readAll());
}

bool RclonePeer::start(const QString& baseUrl) {
  if (!available()) {
    error_ = QStringLiteral("rclone is not installed (Debian package rclone)");
    return false;
  }
  baseUrl_ = baseUrl;
  port_ = freePort();
  // An empty config file: rclone reads no user configuration.
  const QString config = dir_.filePath(QStringLiteral("rclone.conf"));
  // Opening creates the file, and the temporary QFile closes it at the end of the statement.
  QFile(config).open(QIODevice::WriteOnly);
  QStringList args{QStringLiteral("serve"), QStringLiteral("webdav"), root(),
                   QStringLiteral("--addr"), QStringLiteral("127.0.0.1:%1").arg(port_),
                   QStringLiteral("--user"), username(), QStringLiteral("--pass"), password(),
                   QStringLiteral("--read-only"), QStringLiteral("--etag-hash"), QStringLiteral("MD5"),
                   QStringLiteral("--config"), config};
  if (baseUrl != QLatin1String("/")) args << QStringLiteral("--baseurl") << baseUrl;
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(QStringLiteral("rclone"), args);
  if (!process_.waitForStarted(10000)) {
    error_ = QStringLiteral("rclone did not start: %1").arg(process_.errorString());
    return false;
  }
  // The wait also ends when the process exits, for instance on a rejected argument, instead of
  // using up the full time. That makes the wait succeed too, so the state is checked again to tell
  // an early exit from a listening server.
  if (!waitUntil([this] { return process_.state() != QProcess::Running || accepts(port_); }, 30000) ||
      process_.state() != QProcess::Running) {
    error_ = QStringLiteral("rclone serve webdav did not take connections on port %1").arg(port_);
    return false;
  }
  return true;
}

QString RclonePeer::url() const {
  QString base = baseUrl_;
  // Both slashes are added only where absent: "dav" and "/dav" become "/dav/", and "/" stays as it
  // is.
  if (!base.startsWith(QLatin1Char('/'))) base.prepend(QLatin1Char('/'));
  if (!base.endsWith(QLatin1Char('/'))) base.append(QLatin1Char('/'));
  return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(base);
}

}  // namespace lumo::test
