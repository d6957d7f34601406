// Shared main of every test binary: offscreen Qt platform by default, a
// QApplication (widget tests need one; logic tests don't mind), and a
// temporary home so no test touches the developer's own settings or music
// (its profile in the interface language 中文, whatever the machine's
// locale), and no connection of Qt's that leaves the machine.

#include "support/loopback_only.h"
#include "support/temp_home.h"

#include "foundation/closing.h"
#include "foundation/http.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // ctest passes only the first variable of a test's ENVIRONMENT list
  // through gtest_discover_tests; fill in what is missing.
  if (!std::getenv("LUMO_SOURCE_DIR")) qputenv("LUMO_SOURCE_DIR", LUMO_SOURCE_DIR_FALLBACK);
  if (!std::getenv("LUMO_BUILD_DIR")) qputenv("LUMO_BUILD_DIR", LUMO_BUILD_DIR_FALLBACK);
  lumo::test::TempHome::installProcessWide();
  lumo::test::LoopbackOnly::install();
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");  // libmpv refuses other numeric locales
  ::testing::InitGoogleTest(&argc, argv);
  const int failed = RUN_ALL_TESTS();
  lumo::closeAll();  // as the program's main does: no request or job is left open
  Http::release();
  // A test's data or the program's defaults sent a connection off this
  // machine (it was refused before it left): the run fails with the hosts.
  QStringList outside = lumo::test::LoopbackOnly::takeOutsideHosts();
  if (outside.isEmpty()) return failed;
  outside.removeDuplicates();
  std::fprintf(stderr, "Asked hosts outside this machine (a test must use 127.0.0.1): %s\n",
               qPrintable(outside.join(QLatin1String(", "))));
  return 1;
}
