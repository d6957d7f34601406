#pragma once

// A private X server for tests that need real windows. It starts its own
// Xvfb on a display the server picks itself (-displayfd), so parallel tests
// never collide, never resetting when its last client leaves (-noreset),
// ready once a client has connected, and stops it in the destructor.
//
//   auto x = lumo::test::Xvfb::start();
//   if (!x) GTEST_SKIP() << lumo::test::Xvfb::missingReason();
//   env.insert("DISPLAY", x->display());
//   x->startTrayHost();   // trayer, for tests of the system tray

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <memory>

namespace lumo::test {

class Xvfb {
 public:
  static std::unique_ptr<Xvfb> start(const QString& screen = QStringLiteral("1920x1080x24"));
  // Why start() returned null ("Xvfb not installed", ...).
  static QString missingReason();
  ~Xvfb();

  QString display() const { return display_; }  // ":N"
  // An environment for a child process on this display (offscreen unset).
  QProcessEnvironment environment() const;
  // The same for the program run as a new user would: `home` is its HOME
  // (with a private runtime folder in it) and no XDG variable points
  // anywhere else.
  QProcessEnvironment freshHomeEnvironment(const QString& home) const;
  // Starts trayer on this display and waits until it serves as the tray;
  // false when it is missing or fails.
  bool startTrayHost();

 private:
  Xvfb() = default;
  QProcess server_;
  QProcess tray_;
  QString display_;
};

}  // namespace lumo::test
