// Until the program paints, the window shows the background the window host
// was given, not what lay on the screen beneath it: checked on a real
// (private) X server through a probe that never lets Qt paint.

#include "support/xvfb.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

using lumo::test::Xvfb;

TEST(WindowBackground, TheServerFillsTheUnpaintedWindowWithTheHostsColour) {
  auto x = Xvfb::start();
  if (!x) GTEST_SKIP() << Xvfb::missingReason().toStdString() << " - no X server here";
  for (const char* colour : {"#141218", "#fef7ff", "#2a7bd3"}) {
    QProcess probe;
    probe.setProcessEnvironment(x->environment());
    probe.start(QStringLiteral(LUMO_PROBE_PATH), {QString::fromLatin1(colour)});
    ASSERT_TRUE(probe.waitForFinished(20000));
    const QString out = QString::fromLatin1(probe.readAllStandardOutput()).trimmed();
    EXPECT_EQ(out, QStringLiteral("pixel %1").arg(QString::fromLatin1(colour)))
        << QString::fromLocal8Bit(probe.readAllStandardError()).toStdString();
  }
}

}  // namespace
