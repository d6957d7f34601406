#include "support/private_display.h"

#include "support/xvfb.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace lumo::test {

namespace {
constexpr const char* kChildFlag = "LUMO_PRIVATE_DISPLAY_CHILD";
constexpr const char* kAloneFlag = "LUMO_ALONE_CHILD";

// Runs the current test, and only it, in a child of this executable.
void rerunInChild(QProcessEnvironment env) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                             .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {filter});
  ASSERT_TRUE(child.waitForFinished(240000)) << "the child did not end";
  const QString out = QString::fromUtf8(child.readAll());
  ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << "the child crashed:\n" << out.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  // A filter that matched nothing passes too: make sure the body ran.
  EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
}
}  // namespace

bool onPrivateDisplay() { return qEnvironmentVariableIsSet(kChildFlag); }

void rerunOnPrivateDisplay() {
  auto x = Xvfb::start();
  if (!x) GTEST_SKIP() << Xvfb::missingReason().toStdString();
  QProcessEnvironment env = x->environment();
  env.insert(QString::fromLatin1(kChildFlag), QStringLiteral("1"));
  rerunInChild(env);
}

bool aloneInProcess() {
  // ctest runs each test in a process of its own: with one test selected
  // there is nothing before it.
  return qEnvironmentVariableIsSet(kAloneFlag) || ::testing::UnitTest::GetInstance()->test_to_run_count() == 1;
}

void rerunAlone() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kAloneFlag), QStringLiteral("1"));
  rerunInChild(env);
}

}  // namespace lumo::test
