#include "support/xvfb.h"

#include "support/fresh_profile.h"
#include "support/x11_window.h"

#include <QDir>
#include <QSettings>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

namespace lumo::test {
namespace {
QString& reason() {
  static QString r;
  return r;
}
}  // namespace

QString Xvfb::missingReason() { return reason(); }

namespace {

// The display number Xvfb writes to its stdout once it accepts clients; empty
// when it ended first.
QByteArray readyDisplay(QProcess& server) {
  QByteArray out;
  QElapsedTimer clock;
  clock.start();
  while (!out.contains('\n') && clock.elapsed() < 20000) {
    if (server.waitForReadyRead(500)) out += server.readAllStandardOutput();
    if (server.state() == QProcess::NotRunning) break;
  }
  return out.contains('\n') ? out.trimmed() : QByteArray();
}

}  // namespace

std::unique_ptr<Xvfb> Xvfb::start(const QString& screen) {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  if (program.isEmpty()) {
    reason() = QStringLiteral("Xvfb is not installed (scripts/setup installs it): real-window test skipped");
    return nullptr;
  }
  // -noreset: by default an X server resets once its last client leaves,
  // and while it does a new client cannot connect. The polling xdotool and
  // X11 helpers of a test connect and leave all the time, so under load the
  // program under test, connecting at that moment, failed with "could not
  // connect to display". Ready once a client has connected.
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::unique_ptr<Xvfb> x(new Xvfb);
    // -displayfd 1: the server picks a free display and writes its number to stdout.
    x->server_.start(program, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                               QStringLiteral("-screen"), QStringLiteral("0"), screen, QStringLiteral("-nolisten"),
                               QStringLiteral("tcp")});
    if (!x->server_.waitForStarted(10000)) {
      reason() = QStringLiteral("Xvfb did not start: ") + x->server_.errorString();
      return nullptr;
    }
    const QByteArray number = readyDisplay(x->server_);
    if (number.isEmpty()) {
      reason() = QStringLiteral("Xvfb did not report a display: ") +
                 QString::fromLocal8Bit(x->server_.readAllStandardError()).trimmed();
      continue;
    }
    x->display_ = QLatin1Char(':') + QString::fromLatin1(number);
    if (x11CanConnect(x->display_)) return x;
    reason() = QStringLiteral("no client could connect to Xvfb on ") + x->display_;
  }
  return nullptr;
}

Xvfb::~Xvfb() {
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

QProcessEnvironment Xvfb::freshHomeEnvironment(const QString& home) const {
  QProcessEnvironment env = environment();
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR"})
    env.remove(QString::fromLatin1(name));
  env.insert(QStringLiteral("HOME"), home);
  const QString runtime = home + QStringLiteral("/.runtime");
  QDir().mkpath(runtime);
  QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
  // The video site's API host defaults to the public one: a program started
  // here must send nothing off this machine.
  const QString settingsFile = home + QStringLiteral("/.config/lumo-music/settings.ini");
  QSettings settings(settingsFile, QSettings::IniFormat);
  settings.setValue(QStringLiteral("bilibiliApiHost"), QString());
  settings.sync();
  pinInterfaceLanguage(settingsFile);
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
