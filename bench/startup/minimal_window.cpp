// The baseline of the start-up benchmark: the least a Qt Widgets program
// does to put a window of the player's size on the screen.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("minimal"));
  window.resize(1124, 760);
  window.show();
  return app.exec();
}
