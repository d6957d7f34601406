// Shared main of every test binary: offscreen Qt platform by default, a
// QApplication (widget tests need one; logic tests don't mind), and a
// temporary home so no test touches the developer's own settings or music.

#include "support/temp_home.h"

#include "foundation/http.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // ctest passes only the first variable of a test's ENVIRONMENT list
  // through gtest_discover_tests; fill in what is missing.
  if (!std::getenv("LUMO_SOURCE_DIR")) qputenv("LUMO_SOURCE_DIR", LUMO_SOURCE_DIR_FALLBACK);
  if (!std::getenv("LUMO_BUILD_DIR")) qputenv("LUMO_BUILD_DIR", LUMO_BUILD_DIR_FALLBACK);
  // A first start (no stored "language") follows the system locale: the
  // tests read the interface as a Chinese desktop shows it, whatever the
  // machine's LANG. LANGUAGE touches no C library locale category.
  qputenv("LANGUAGE", "zh_CN");
  lumo::test::TempHome::installProcessWide();
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");  // libmpv refuses other numeric locales
  ::testing::InitGoogleTest(&argc, argv);
  const int failed = RUN_ALL_TESTS();
  Http::release();  // as the program's main does
  return failed;
}
