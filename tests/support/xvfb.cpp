#include "support/xvfb.h"

#include "support/x11_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

namespace lumo::test {
namespace {
QString& reason() {
  static QString r;
  return r;
}

QString turnLockPath() { return QDir::tempPath() + QStringLiteral("/lumo-test-xvfb.lock"); }

}  // namespace

QString Xvfb::missingReason() { return reason(); }

std::unique_ptr<Xvfb> Xvfb::start(const QString& screen) {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  if (program.isEmpty()) {
    reason() = QStringLiteral("Xvfb is not installed (scripts/setup installs it): real-window test skipped");
    return nullptr;
  }
  // Display numbers are handed out by lock files in /tmp: a server that starts
  // while another one is still shutting down can take its number and then
  // lose its socket to the old server's clean-up (or two starting servers can
  // both settle on one number). The program under test then finds no server
  // behind its display. So starts and shut-downs of our servers take turns
  // across processes, a server counts only once a client has connected to
  // it, and a failed start is retried.
  QLockFile starting(turnLockPath());
  starting.setStaleLockTime(30000);
  if (!starting.tryLock(60000)) {
    reason() = QStringLiteral("another test held the X server start lock for a minute");
    return nullptr;
  }
  // Our numbers start far above the low ones that desktops and servers that
  // pick the first free number use, so a foreign server never races ours.
  const int base = 300 + static_cast<int>(QCoreApplication::applicationPid() % 400);
  for (int attempt = 0; attempt < 12; ++attempt) {
    const int display = base + attempt;
    if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(display))) continue;
    if (auto x = startOnce(program, screen, display)) {
      x->takeTurnToStop_ = true;
      return x;
    }
  }
  return nullptr;
}

std::unique_ptr<Xvfb> Xvfb::startOnce(const QString& program, const QString& screen, int display) {
  std::unique_ptr<Xvfb> x(new Xvfb);
  x->display_ = QLatin1Char(':') + QString::number(display);
  // -displayfd 1: the server writes the number to stdout once it accepts clients.
  // -noreset: by default the server resets whenever its last client leaves,
  // and a client connecting during that reset is refused (our own readiness
  // check below is such a last client).
  x->server_.start(program, {x->display_, QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"), QStringLiteral("-screen"),
                             QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
  if (!x->server_.waitForStarted(10000)) {
    reason() = QStringLiteral("Xvfb did not start: ") + x->server_.errorString();
    return nullptr;
  }
  QByteArray out;
  QElapsedTimer clock;
  clock.start();
  while (!out.contains('\n') && clock.elapsed() < 20000) {
    if (x->server_.waitForReadyRead(500)) out += x->server_.readAllStandardOutput();
    if (x->server_.state() == QProcess::NotRunning) break;
  }
  if (out.trimmed() != QByteArray::number(display)) {
    // Taken by a server we do not know of: the caller tries the next number.
    reason() = QStringLiteral("Xvfb could not take %1: ").arg(x->display_) +
               QString::fromLocal8Bit(x->server_.readAllStandardError()).trimmed();
    return nullptr;
  }
  QElapsedTimer connecting;
  connecting.start();
  while (!x11CanConnect(x->display_)) {
    if (connecting.elapsed() > 5000 || x->server_.state() == QProcess::NotRunning) {
      reason() = QStringLiteral("Xvfb reported %1 but no client could connect to it").arg(x->display_);
      return nullptr;
    }
    QThread::msleep(20);
  }
  return x;
}

Xvfb::~Xvfb() {
  // A failed start stops its server while the start already holds the turn.
  QLockFile stopping(turnLockPath());
  stopping.setStaleLockTime(30000);
  if (takeTurnToStop_) stopping.tryLock(60000);
  for (QProcess* p : {&tray_, &server_}) {
    if (p->state() == QProcess::NotRunning) continue;
    p->terminate();
    if (!p->waitForFinished(5000)) {
      p->kill();
      p->waitForFinished(5000);
    }
  }
}

QProcessEnvironment Xvfb::environment() const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), display_);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  return env;
}

bool Xvfb::startTrayHost() {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("trayer"));
  if (program.isEmpty()) return false;
  tray_.setProcessEnvironment(environment());
  tray_.start(program, {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--height"),
                        QStringLiteral("24")});
  if (!tray_.waitForStarted(10000)) return false;
  // Ready once it owns the tray selection; a program started earlier would
  // find no tray.
  QElapsedTimer clock;
  clock.start();
  while (!x11HasTray(display_)) {
    if (clock.elapsed() > 20000 || tray_.state() == QProcess::NotRunning) return false;
    QThread::msleep(20);
  }
  return true;
}

}  // namespace lumo::test
