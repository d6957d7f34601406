// System-wide hotkeys on a real (private) X server: a probe program
// registers them and xdotool presses them, as another application in front
// would see the keyboard.

#include "support/xvfb.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

namespace {

using lumo::test::Xvfb;

// Travels to the probe as a decimal number in the register command: 0x04000000 | 0x02000000 is
// 0x06000000, sent as 100663296 and read back there with toInt().
constexpr int kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// The probe's output, line by line.
class Probe {
 public:
  explicit Probe(const QProcessEnvironment& env) {
    process_.setProcessEnvironment(env);
    process_.start(QStringLiteral(LUMO_PROBE_PATH), {});
  }
  // Closing the probe's standard input makes its getline fail, and that is how it quits by itself.
  // The kill after five seconds keeps a probe that hangs from outliving the test.
  ~Probe() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  bool started() { return process_.waitForStarted(10000); }

  // The next line of output (empty on time-out).
  QString next(int timeoutMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    // Waits in slices of 200 ms, so the time-out and the probe's exit are looked at between reads.
    // One read may bring several lines: only the first is cut off, the others stay in buffer_ for
    // the next call.
    while (!buffer_.contains('\n')) {
      if (clock.elapsed() > timeoutMs || process_.state() == QProcess::NotRunning) return {};
      if (process_.waitForReadyRead(200)) buffer_ += process_.readAllStandardOutput();
    }
    const int end = buffer_.indexOf('\n');
    const QString line = QString::fromLatin1(buffer_.left(end)).trimmed();
    buffer_.remove(0, end + 1);
    return line;
  }
  // The answer is simply the next line, so a test has to take every expected "pressed" report with
  // next() before it asks, or it would get that report as the answer.
  QString ask(const QString& command) {
    process_.write((command + QLatin1Char('\n')).toLatin1());
    process_.waitForBytesWritten(5000);
    return next();
  }
  QString errors() { return QString::fromLocal8Bit(process_.readAllStandardError()); }

 private:
  QProcess process_;
  QByteArray buffer_;
};

class GlobalHotkeysX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the tests can use env without
    // looking at x.
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
      GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it): global-hotkey test skipped";
    x = Xvfb::start();
    if (!x) GTEST_SKIP() << Xvfb::missingReason().toStdString() << " - no X server here, global-hotkey test skipped";
    env = x->environment();
  }
  // Presses keys as the X server's keyboard (XTEST).
  void key(const QString& keys) {
    QProcess xdotool;
    xdotool.setProcessEnvironment(env);
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
    // A failed ASSERT leaves only this helper; the test body goes on and then fails at the report
    // it waits for. The end of xdotool does not mean that the probe has reported yet, next() waits
    // for that.
    ASSERT_TRUE(xdotool.waitForFinished(10000));
    ASSERT_EQ(xdotool.exitCode(), 0) << keys.toStdString();
  }
  std::unique_ptr<Xvfb> x;
  QProcessEnvironment env;
};

TEST_F(GlobalHotkeysX11, RegisteredKeyArrivesAndUnregisteredKeyDoesNot) {
  Probe probe(env);
  ASSERT_TRUE(probe.started());
  ASSERT_EQ(probe.next(), "ready") << probe.errors().toStdString();
  ASSERT_EQ(probe.ask(QStringLiteral("register %1 %2").arg(Qt::Key_Space).arg(kCtrlShift)), "ok");
  ASSERT_EQ(probe.ask(QStringLiteral("register %1 %2").arg(Qt::Key_M).arg(kCtrlShift)), "ok");

  key(QStringLiteral("ctrl+shift+space"));
  EXPECT_EQ(probe.next(), QStringLiteral("pressed %1").arg(Qt::Key_Space));

  // Without the modifiers it is just a key for whoever has the focus.
  key(QStringLiteral("space"));
  key(QStringLiteral("ctrl+shift+m"));
  // A report of the plain space would stand first in the output, so "pressed 32" would be read
  // here in place of "pressed 77".
  EXPECT_EQ(probe.next(), QStringLiteral("pressed %1").arg(Qt::Key_M)) << "plain space reached nobody here";

  // NumLock on must not defeat the grab.
  key(QStringLiteral("Num_Lock"));
  // X counts NumLock as one more modifier, and a grab matches its modifiers exactly, so a grab for
  // Ctrl+Shift alone would miss this press.
  key(QStringLiteral("ctrl+shift+space"));
  EXPECT_EQ(probe.next(), QStringLiteral("pressed %1").arg(Qt::Key_Space)) << "with NumLock on";
  // The key toggles, so this second press puts the lock back off for the steps below.
  key(QStringLiteral("Num_Lock"));

  // After unregistering, only what is registered again arrives; X delivers
  // in order, so M's report proves the space before it went nowhere.
  ASSERT_EQ(probe.ask(QStringLiteral("unregister-all")), "ok");
  ASSERT_EQ(probe.ask(QStringLiteral("count")), "count 0");
  ASSERT_EQ(probe.ask(QStringLiteral("register %1 %2").arg(Qt::Key_M).arg(kCtrlShift)), "ok");
  key(QStringLiteral("ctrl+shift+space"));
  key(QStringLiteral("ctrl+shift+m"));
  EXPECT_EQ(probe.next(), QStringLiteral("pressed %1").arg(Qt::Key_M));
}

TEST_F(GlobalHotkeysX11, HotkeyArrivesWhileTheProgramsOwnWindowHasTheFocus) {
  Probe probe(env);
  ASSERT_TRUE(probe.started());
  ASSERT_EQ(probe.next(), "ready") << probe.errors().toStdString();
  // The probe answers only once its window is exposed and focused, so the key press below is sure
  // to meet a focused window of the same program.
  ASSERT_EQ(probe.ask(QStringLiteral("show-window")), "shown");
  ASSERT_EQ(probe.ask(QStringLiteral("register %1 %2").arg(Qt::Key_Right).arg(kCtrlShift)), "ok");
  key(QStringLiteral("ctrl+shift+Right"));
  EXPECT_EQ(probe.next(), QStringLiteral("pressed %1").arg(Qt::Key_Right));
}

TEST_F(GlobalHotkeysX11, RegisteringTwiceKeepsOneBinding) {
  Probe probe(env);
  ASSERT_TRUE(probe.started());
  ASSERT_EQ(probe.next(), "ready") << probe.errors().toStdString();
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(probe.ask(QStringLiteral("register %1 %2").arg(Qt::Key_Up).arg(kCtrlShift)), "ok");
  ASSERT_EQ(probe.ask(QStringLiteral("register %1 %2").arg(Qt::Key_Down).arg(kCtrlShift)), "ok");
  // Up twice and Down once makes 2, not 3.
  EXPECT_EQ(probe.ask(QStringLiteral("count")), "count 2");
  key(QStringLiteral("ctrl+shift+Up"));
  key(QStringLiteral("ctrl+shift+Down"));
  // A second binding for Up would report the one press twice, and the extra line would be read
  // where Down is expected.
  EXPECT_EQ(probe.next(), QStringLiteral("pressed %1").arg(Qt::Key_Up));
  EXPECT_EQ(probe.next(), QStringLiteral("pressed %1").arg(Qt::Key_Down)) << "one press, one report";
}

TEST_F(GlobalHotkeysX11, KeyHeldByAnotherProgramIsRefused) {
  // Both probes live to the end of the test, so the first still holds its grab when the second
  // asks for the same key. X gives a key with its modifiers to one client at a time.
  Probe first(env), second(env);
  ASSERT_TRUE(first.started() && second.started());
  ASSERT_EQ(first.next(), "ready");
  ASSERT_EQ(second.next(), "ready");
  ASSERT_EQ(first.ask(QStringLiteral("register %1 %2").arg(Qt::Key_Left).arg(kCtrlShift)), "ok");
  EXPECT_EQ(second.ask(QStringLiteral("register %1 %2").arg(Qt::Key_Left).arg(kCtrlShift)), "refused");
  // A refused key must not stay behind in the probe's own list.
  EXPECT_EQ(second.ask(QStringLiteral("count")), "count 0");
}

}  // namespace
