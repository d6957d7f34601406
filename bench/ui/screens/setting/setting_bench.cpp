// Settings screens: how long measuring a 10,000-file video folder can hold
// up the UI thread, and how soon each category page is painted after it is
// chosen; then the longest UI-thread stall from choosing the cache page
// ("下载缓存") until it shows the folder's figures (the page built and
// painted, the folder measured, the figures stored and shown). Each number
// is printed beside a same-run baseline (an idle event loop as long;
// repainting the page that is already shown) and its target.

#include "foundation/storage.h"
#include "ui/kit/theme.h"
#include "ui/screens/shell/desktop.h"
#include "ui/screens/setting/setting_details.h"
#include "ui/kit/material/text.h"
#include "platform/documents_folder.h"
#include "library/cache_folder.h"
#include "playback/play_service.h"

#include "support/ui_stall.h"
#include "support/fixed_documents.h"
#include "support/verdict.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace {


// The folder is taken by value because the coroutine may outlive the caller's argument across the
// co_await. `done` and `size` are written through pointers, so both must outlive the task; `size`
// is filled before `done` is raised, so whoever sees `done` can read it.
QCoro::Task<> measure(QString folder, bool* done, cache_folder::DirectorySize* size) {
  *size = co_await cache_folder::getDirectorySize(folder);
  *done = true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTemporaryDir dir;
  // The settings file and the Documents folder both sit in the temporary directory, which is
  // deleted with them when `dir` goes out of scope.
  Shared::init(dir.filePath(QStringLiteral("settings.ini")));
  platform::setDocumentsFolder(std::make_unique<lumo::test::FixedDocuments>(dir.filePath(QStringLiteral("Documents"))));
  play_service::configurePlayer({QStringLiteral("null")});
  sAnimateSpeed().set(0);
  const QString videos = dir.filePath(QStringLiteral("Documents/videos"));
  sVideoPath().set(videos);
  for (int i = 0; i < 10000; ++i) {
    // 500 files to a folder gives 20 folders, 0 to 19: file 1234 goes to folder 2, which was
    // created when i was 1000.
    const QString sub = videos + QStringLiteral("/%1").arg(i / 500);
    if (i % 500 == 0) QDir().mkpath(sub);
    QFile f(sub + QStringLiteral("/%1.mp4").arg(i));
    f.open(QIODevice::WriteOnly);
    // Sizes run from 1024 to 11023 bytes, 60,235,000 in all, a figure to hold against the printed
    // byte count.
    f.resize(1024 + i);
  }

  bool done = false;
  cache_folder::DirectorySize size;
  QElapsedTimer clock;
  clock.start();
  // A QCoro task starts running inside this call, up to its first suspension, so the clock is
  // started before it.
  auto task = measure(videos, &done, &size);
  const qint64 stall = bench::longestStall([&] { return !done; });
  const qint64 measureMs = clock.elapsed();
  QElapsedTimer idleClock;
  idleClock.start();
  // The idle loop runs as long as the measurement did but at least 50 ms: after a 12 ms
  // measurement it still runs for 50.
  const qint64 idle = bench::longestStall([&] { return idleClock.elapsed() < std::max<qint64>(measureMs, 50); });
  std::printf("measure 10,000 files (%d entries, %lld bytes) in %lld ms; longest UI stall %lld ms "
              "(idle loop %lld ms, ratio %.1f; target <= 50)  %s\n",
              size.entries, static_cast<long long>(size.bytes), static_cast<long long>(measureMs),
              static_cast<long long>(stall), static_cast<long long>(idle), double(stall) / std::max<qint64>(1, idle),
              bench::verdict(stall <= 50));

  QWidget top;
  auto* layout = new QVBoxLayout(&top);
  layout->setContentsMargins(0, 0, 0, 0);
  // The layout hands the page to `top` as its parent, so `top` deletes it.
  auto* page = new SettingDetails;
  layout->addWidget(page);
  top.resize(828, 704);
  top.show();
  // Lets the first show and its pending events finish before anything is timed.
  QTest::qWait(50);
  // Each name must be the page's object name, since the wait after a choice ends only once a child
  // of that name exists.
  const std::pair<SettingType, const char*> categories[] = {
      {SettingType::meta, "MetaPage"},     {SettingType::cache, "CachePage"}, {SettingType::hotkey, "HotkeyPage"},
      {SettingType::about, "AboutPage"},   {SettingType::common, "CommonPage"}};
  for (const auto& [type, name] : categories) {
    QElapsedTimer repaint;
    repaint.start();
    top.grab();
    const qint64 baseline = repaint.elapsed();
    QElapsedTimer chosen;
    chosen.start();
    settingProvider().set(type);
    while (!top.findChild<QWidget*>(QString::fromLatin1(name))) QCoreApplication::processEvents();
    // Grabbing paints synchronously, so the time covers the page's layout and painting as well as
    // its creation.
    top.grab();
    const qint64 ms = chosen.elapsed();
    std::printf("%-10s painted %3lld ms after its choice (repaint of the shown page %lld ms, ratio %.1f; "
                "target <= 100)  %s\n",
                name, static_cast<long long>(ms), static_cast<long long>(baseline),
                double(ms) / std::max<qint64>(1, baseline), bench::verdict(ms <= 100));
    QTest::qWait(20);
  }

  // The cache page opened over the 10,000 files, from another category.
  settingProvider().set(SettingType::meta);
  while (!top.findChild<QWidget*>(QStringLiteral("MetaPage"))) QCoreApplication::processEvents();
  QTest::qWait(50);
  const QString shown = QStringLiteral("%1首").arg(size.entries);
  // The label is looked up on each call because it may not exist until the cache page is built.
  const auto figuresShown = [&] {
    const auto* songs = top.findChild<kit::Text*>(QStringLiteral("cachedSongs"));
    return songs && songs->text() == shown;
  };
  QElapsedTimer pageClock;
  pageClock.start();
  // Posted rather than called directly, so the choice runs inside the event loop being watched and
  // building the page counts towards the stall.
  QTimer::singleShot(0, [] { settingProvider().set(SettingType::cache); });
  // Gives up after 60 s, in which case the report says "never shown".
  const qint64 pageStall = bench::longestStall([&] { return !figuresShown() && pageClock.elapsed() < 60000; });
  const qint64 pageMs = pageClock.elapsed();
  QElapsedTimer pageIdleClock;
  pageIdleClock.start();
  const qint64 pageIdle =
      bench::longestStall([&] { return pageIdleClock.elapsed() < std::max<qint64>(pageMs, 50); });
  std::printf("cache page chosen to its figures (%s) in %lld ms; longest UI stall %lld ms (idle loop %lld ms, "
              "ratio %.1f; target <= 16)  %s\n",
              figuresShown() ? qPrintable(shown) : "never shown", static_cast<long long>(pageMs),
              static_cast<long long>(pageStall), static_cast<long long>(pageIdle),
              double(pageStall) / std::max<qint64>(1, pageIdle), bench::verdict(pageStall <= 16));
  // Disposed here, while the QApplication still exists.
  play_service::disposePlayer();
  return bench::exitStatus();
}
