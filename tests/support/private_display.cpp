#include "support/private_display.h"

#include "support/child_run.h"
#include "support/xvfb.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace lumo::test {

namespace {
constexpr const char* kChildFlag = "LUMO_PRIVATE_DISPLAY_CHILD";
constexpr const char* kAloneFlag = "LUMO_ALONE_CHILD";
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
