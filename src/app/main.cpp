#include "common/utils/log.h"

#include <QApplication>
#include <QWidget>

#include <clocale>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName(QStringLiteral("lumo-music"));
  QApplication::setApplicationDisplayName(QStringLiteral("露默音乐"));
  QWidget window;
  window.setWindowTitle(QStringLiteral("露默音乐"));
  window.resize(1124, 760);
  window.show();
  return app.exec();
}
