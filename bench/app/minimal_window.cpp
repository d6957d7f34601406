// The baseline of the start-up benchmark: the least a Qt Widgets program
// does to put a window of the player's size on the screen with content in
// it: a column of navigation labels, a search field and a list of tracks,
// plain widgets with no data behind them. With LUMO_STARTUP_TRACE set to a
// CLOCK_MONOTONIC time in nanoseconds, it prints when its first frame was
// done ("startup <ms> first frame done", as the player's own trace does),
// counted from that time.
//
// With --with-engine it also loads the audio engine the player uses (libmpv,
// one handle with null audio and video outputs) once its first frame is
// done, as the player does once start-up has settled: the floor of the
// player's resident memory.

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstring>
#include <ctime>

#include <dlfcn.h>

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

// Through dlopen, as the player loads it: no link-time dependency.
void loadEngine() {
  void* library = dlopen("libmpv.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "no libmpv: %s\n", dlerror());
    return;
  }
  using Create = void* (*)();
  using SetOption = int (*)(void*, const char*, const char*);
  using Initialize = int (*)(void*);
  auto create = reinterpret_cast<Create>(dlsym(library, "mpv_create"));
  auto setOption = reinterpret_cast<SetOption>(dlsym(library, "mpv_set_option_string"));
  auto initialize = reinterpret_cast<Initialize>(dlsym(library, "mpv_initialize"));
  if (!create || !setOption || !initialize) return;
  void* handle = create();
  if (!handle) return;
  setOption(handle, "vo", "null");
  setOption(handle, "ao", "null");
  initialize(handle);  // kept for the life of the program
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("minimal"));
  window.resize(1124, 760);
  auto* layout = new QHBoxLayout(&window);
  auto* side = new QVBoxLayout;
  for (const char* entry : {"首页", "搜索", "我的收藏", "最近播放", "本地音乐", "下载管理", "设置"})
    side->addWidget(new QLabel(QString::fromUtf8(entry)));
  side->addStretch(1);
  layout->addLayout(side);
  auto* content = new QVBoxLayout;
  auto* search = new QLineEdit;
  search->setPlaceholderText(QStringLiteral("搜索音乐、歌手、专辑"));
  content->addWidget(search);
  auto* list = new QListWidget;
  for (int i = 0; i < 40; ++i)
    list->addItem(QStringLiteral("晴天 Summer %1    Artist %2    Album %3    03:%4")
                      .arg(i)
                      .arg(i / 10)
                      .arg(i / 4)
                      .arg(10 + i));
  content->addWidget(list, 1);
  layout->addLayout(content, 1);
  window.show();
  if (argc > 1 && std::strcmp(argv[1], "--with-engine") == 0) QTimer::singleShot(500, [] { loadEngine(); });
  FirstFrame frame;
  if (qEnvironmentVariableIsSet("LUMO_STARTUP_TRACE")) window.windowHandle()->installEventFilter(&frame);
  return app.exec();
}
