/*
 * Starts the test executable again with a filter for the running test, then judges the child by
 * its exit status, exit code and output. The overload without arguments adds the flag inChildRun()
 * looks for and hands over to the other; without it, a body that checks inChildRun() would start
 * yet another child.
 */
#include "support/child_run.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

namespace lumo::test {

namespace {
constexpr const char* kChildFlag = "LUMO_CHILD_RUN";
}  // namespace

// Only presence counts, so a variable set to an empty value also marks a child.
bool inChildRun() { return qEnvironmentVariableIsSet(kChildFlag); }

void rerunInChild(const QProcessEnvironment& env) {
  // Null outside a running test, so this must be called from a test body.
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

void rerunInChild() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kChildFlag), QStringLiteral("1"));
  rerunInChild(env);
}

}  // namespace lumo::test
