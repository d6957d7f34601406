// The baseline of the start-up benchmark: the least a Qt Widgets program
// does to put a window of the player's size on the screen. With
// LUMO_STARTUP_TRACE set to a CLOCK_MONOTONIC time in nanoseconds, it prints
// when its first frame was done ("startup <ms> first frame done", as the
// player's own trace does), counted from that time.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <ctime>

namespace {

class FirstFrame : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    // The window paints and flushes while it handles its first expose.
    if (event->type() == QEvent::Expose && !seen_) {
      seen_ = true;
      QTimer::singleShot(0, [] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double ms = (double(now.tv_sec) * 1e9 + double(now.tv_nsec) -
                           qEnvironmentVariable("LUMO_STARTUP_TRACE").toDouble()) / 1e6;
        std::fprintf(stderr, "startup %8.2f first frame done\n", ms);
      });
    }
    return false;
  }

 private:
  bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("minimal"));
  window.resize(1124, 760);
  window.show();
  FirstFrame frame;
  if (qEnvironmentVariableIsSet("LUMO_STARTUP_TRACE")) window.windowHandle()->installEventFilter(&frame);
  return app.exec();
}
