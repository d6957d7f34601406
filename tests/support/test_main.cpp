// Shared main of every test binary: offscreen Qt platform by default, a
// QApplication (widget tests need one; logic tests don't mind), and a
// temporary home so no test touches the developer's own settings or music.

#include "support/temp_home.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  lumo::test::TempHome::installProcessWide();
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");  // libmpv refuses other numeric locales
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
