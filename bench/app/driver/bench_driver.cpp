/*
 * Drives the player's real window through a script of steps and prints a measurement line at
 * chosen moments. The script becomes a shared list; each step gets a continuation that starts the
 * next one, so the steps run strictly in order while the event loop keeps serving the window.
 * Conditions are awaited by polling with timers, and frames by a filter that reports back after a
 * paint. The clock, the paint counter and the time of the last mark are shared by all marks.
 * prepare() has to come before start(), because it starts the clock that the marks read.
 */
#include "app/driver/bench_driver.h"

#include "database/database_service.h"
#include "library/library_state.h"
#include "library/local_paths.h"
#include "playback/play_link.h"
#include "playback/play_service.h"
#include "ui/kit/material/button.h"
#include "ui/platform/folder_chooser.h"
#include "ui/screens/home/home_page.h"
#include "ui/screens/home/music_bar.h"
#include "ui/screens/lyric/lyric_view.h"
#include "ui/screens/shell/desktop.h"
#include "ui/screens/tracks/collection_grid.h"
#include "ui/screens/tracks/track_grid.h"
#include "ui/shared/routers/router.h"
#include "ui/shared/state/setting_state.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QPaintEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

namespace bench_driver {

namespace {

// Has to be started before the first mark, since the elapsed time of a timer that was never
// started is undefined.
QElapsedTimer& sinceStart() {
  static QElapsedTimer t;
  return t;
}

// Counts the CPU time of all threads together, so it can grow faster than the wall clock: two
// threads busy for one second add 2.0.
double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The label is cut off and the value trimmed, so "VmRSS:   81920 kB" gives 81920. The result is -1
// when the file can't be opened or has no such line.
long residentKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

// Paint events by widget class, while LUMO_BENCH_PAINTS is set.
class PaintCount : public QObject {
 public:
  // Installed on the application, so it sees a paint before any filter on the widget itself. It
  // delivers the event itself and returns true, which keeps Qt from delivering it a second time.
  // That inner delivery comes through here again, and inside_ lets it pass. A paint sent while
  // another is being handled also passes uncounted, its time falling to the outer widget.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::Paint || !watched->isWidgetType() || inside_) return false;
    QString name = QString::fromLatin1(watched->metaObject()->className());
    if (!watched->objectName().isEmpty()) name += QLatin1Char('#') + watched->objectName();
    else if (watched->parent())
      name += QStringLiteral(" in ") + QString::fromLatin1(watched->parent()->metaObject()->className());
    // The paint delivered from here, so that it can be timed.
    inside_ = true;
    QElapsedTimer t;
    t.start();
    // This delivery still reaches filters on the widget itself, such as AfterPaint, so those see
    // each paint once whether counting is on or off.
    QCoreApplication::sendEvent(watched, e);
    inside_ = false;
    Term& c = terms_[name];
    c.count += 1;
    const QRect r = static_cast<QPaintEvent*>(e)->rect();
    // The area is that of the bounding rectangle, so a paint of two small spots far apart counts
    // everything between them as well.
    c.pixels += double(r.width()) * r.height();
    c.ms += t.nsecsElapsed() / 1e6;
    return true;
  }
  // The ten largest by paint time: "Class n/s m ms/s p kpx/s".
  QString takeTerms(double seconds) {
    // Totals become rates over the interval: 120 paints taking 30 ms in 2 seconds read as 60.0/s
    // and 15.00 ms/s. The totals are cleared at the end, so the next call covers only what came
    // after this one.
    QList<std::pair<QString, Term>> list;
    for (auto it = terms_.begin(); it != terms_.end(); ++it) list.append({it.key(), it.value()});
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second.ms > b.second.ms; });
    QStringList out;
    for (const auto& [name, t] : list.mid(0, 10))
      out << QStringLiteral("%1 %2/s %3 ms/s %4 kpx/s")
                 .arg(name)
                 .arg(t.count / seconds, 0, 'f', 1)
                 .arg(t.ms / seconds, 0, 'f', 2)
                 .arg(t.pixels / seconds / 1000, 0, 'f', 0);
    terms_.clear();
    return out.join(QStringLiteral(", "));
  }

 private:
  struct Term {
    int count = 0;
    double ms = 0, pixels = 0;
  };
  QHash<QString, Term> terms_;
  bool inside_ = false;
};

PaintCount* paints = nullptr;
// In milliseconds on the shared clock; the initial 0 makes the first interval begin where the
// clock does.
double lastMarkMs = 0;

void mark(const QString& name) {
  const double ms = sinceStart().nsecsElapsed() / 1e6;
  std::printf("bench-mark %s wall=%.1f cpu=%.4f rss=%ld\n", qPrintable(name), ms, cpuSeconds(), residentKiB());
  // The floor of 0.001 s keeps the division sound when two marks nearly coincide: 0.2 ms apart
  // counts as 1 ms.
  if (paints) std::printf("bench-paints %s\n", qPrintable(paints->takeTerms(std::max(0.001, (ms - lastMarkMs) / 1000))));
  lastMarkMs = ms;
  // Output to a pipe is held in a buffer, so without the flush a reading program would see the
  // mark late.
  std::fflush(stdout);
}

using Done = std::function<void()>;

// Calls `check` every `everyMs` until it holds, then `done`.
void until(QObject* context, std::function<bool()> check, Done done, int everyMs = 5) {
  // The first check happens at once, so `done` can run before this call returns. There is no time
  // limit: polling goes on until the check holds or `context` is destroyed, which cancels the
  // pending timer.
  if (check()) {
    done();
    return;
  }
  QTimer::singleShot(everyMs, context, [context, check = std::move(check), done = std::move(done), everyMs]() mutable {
    until(context, std::move(check), std::move(done), everyMs);
  });
}

// Marks `name` right after the next paint of `w` (the frame it is in flushed).
class AfterPaint : public QObject {
 public:
  AfterPaint(QWidget* w, std::function<bool()> ready, Done done)
      : QObject(w), ready_(std::move(ready)), done_(std::move(done)) {
    // The widget owns this object as its parent. The update() asks for a paint even when nothing
    // else is about to change the widget.
    w->installEventFilter(this);
    w->update();
  }
  bool eventFilter(QObject*, QEvent* e) override {
    // The filter runs before the widget handles the paint, so `done_` is put off with a zero timer
    // until control is back in the event loop. A second paint can arrive before then, and fired_
    // keeps it from calling `done_` again.
    if (e->type() == QEvent::Paint && !fired_ && ready_()) {
      fired_ = true;
      QTimer::singleShot(0, parent(), [this] {
        done_();
        deleteLater();
      });
    }
    return false;
  }

 private:
  std::function<bool()> ready_;
  Done done_;
  bool fired_ = false;
};

QWidget* chosenPage(QWidget* window) {
  for (HomePage* home : window->findChildren<HomePage*>())
    if (home->isVisible() && home->chosenHost()) return home->chosenHost();
  return nullptr;
}

// The rows (or cards) of the chosen page now, and the widget that paints them.
std::pair<qsizetype, QWidget*> shownItems(QWidget* window) {
  // A visible track grid is preferred to a collection grid. With no page or no grid the result is
  // 0 and null, which the callers' checks read as not there yet.
  QWidget* host = chosenPage(window);
  if (!host) return {0, nullptr};
  for (TrackGrid* grid : host->findChildren<TrackGrid*>())
    if (grid->isVisible()) return {grid->tracks().size(), grid->viewport()};
  for (CollectionGrid* grid : host->findChildren<CollectionGrid*>())
    if (grid->isVisible()) return {grid->items().size(), grid->viewport()};
  return {0, nullptr};
}

std::optional<MusicType> kindOf(const QString& name) {
  if (name == QLatin1String("all")) return MusicType::all;
  if (name == QLatin1String("recent")) return MusicType::recent;
  if (name == QLatin1String("album")) return MusicType::album;
  if (name == QLatin1String("artist")) return MusicType::artist;
  return std::nullopt;
}

// Waits until the scan of the watched folder `folder` is done and its rows
// are stored; marks "added" and prints the row count.
QCoro::Task<> waitForFolderScan(QString folder, Done done) {
  std::shared_ptr<WatchItem> item;
  for (const auto& w : watchersProvider().read())
    if (w->path() == folder) item = w;
  if (item) {
    // A nested event loop keeps the window alive while the scan runs. It ends at the signal or
    // after 600'000 ms, ten minutes, and the count and the mark follow in either case.
    QEventLoop loop;
    QObject::connect(item.get(), &WatchItem::reconciled, &loop, &QEventLoop::quit);
    QTimer::singleShot(600'000, &loop, &QEventLoop::quit);
    loop.exec();
  } else {
    std::fprintf(stderr, "bench driver: no watcher on %s\n", qPrintable(folder));
  }
  // Every row is in once the database answers after them.
  auto count = Database::instance().customSelect(QStringLiteral("SELECT COUNT(*) AS n FROM audios"), {});
  const auto rows = co_await std::move(count);
  mark(QStringLiteral("added"));
  // An empty result prints -1, which keeps it apart from a table with 0 rows.
  std::printf("bench-rows %lld\n", rows.isEmpty() ? -1LL : rows.first().value(QStringLiteral("n")).toLongLong());
  std::fflush(stdout);
  done();
}

QCoro::Task<> addFolder(QString folder, Done done) {
  // The folder has to be in the list first, because the wait begins by looking up its watcher.
  localPathsProvider().notifier().add(folder);
  co_await waitForFolderScan(std::move(folder), std::move(done));
}

// Whether `w` and the widgets around it are shown at rest: visible, none of
// them in a page's fade (an opacity effect while it runs).
bool shownAtRest(QWidget* w) {
  // A widget is visible only when its ancestors are, so one test does for them all. An effect has
  // to be looked for at each level, since fading a page fades what is inside it.
  if (!w->isVisible()) return false;
  for (; w; w = w->parentWidget())
    if (w->graphicsEffect()) return false;
  return true;
}

// The music-source settings page's add button, once the page has faded in
// (a user presses it then), or none.
kit::Button* settingsAddButton(QWidget* window) {
  for (QWidget* page : window->findChildren<QWidget*>(QStringLiteral("MetaPage")))
    if (page->isVisible())
      if (auto* add = page->findChild<kit::Button*>(QStringLiteral("addButton")); add && shownAtRest(add)) return add;
  return nullptr;
}

// Opens the settings at their music-source page and presses its add button,
// the folder chooser answering `folder`; then waits as addFolder does.
void addThroughSettings(QWidget* window, const QString& folder, Done done) {
  router().go(QStringLiteral("setting"));
  settingProvider().set(SettingType::meta);
  until(
      window, [window] { return settingsAddButton(window) != nullptr; },
      [window, folder, done = std::move(done)]() mutable {
        // The scripted answer is set for this press alone and cleared right after it, which relies
        // on the button asking for the folder before click() returns.
        platform::setFolderChooser([folder](QWidget*) { return std::optional<QString>(folder); });
        mark(QStringLiteral("add-pressed"));
        settingsAddButton(window)->click();
        platform::setFolderChooser({});
        // The lambda captures nothing on purpose: parameters are kept in the coroutine's own
        // frame, while captures would vanish with the temporary lambda when the coroutine
        // suspends.
        [](QString f, Done d) -> QCoro::Task<> { co_await waitForFolderScan(std::move(f), std::move(d)); }(
            folder, std::move(done));
      },
      5);
}

// Runs `step`, then `done`.
void run(QWidget* window, const QString& step, Done done) {
  // Only the first colon divides: "bar:all:5000" gives "bar" and "all:5000", and a folder path
  // containing colons stays whole. Each branch has to see that `done` is called, or the script
  // stops there.
  const QString kind = step.section(QLatin1Char(':'), 0, 0);
  const QString arg = step.section(QLatin1Char(':'), 1);
  if (kind == QLatin1String("wait")) {
    QTimer::singleShot(arg.toInt(), window, std::move(done));
  } else if (kind == QLatin1String("play")) {
    // playOrPause() is a toggle, so it is called only when the state is not yet the wanted one.
    if (!play_service::playerStatesProvider().read().playing) play_service::playOrPause();
    until(window, [] { return play_service::playerStatesProvider().read().playing; }, std::move(done), 20);
  } else if (kind == QLatin1String("pause")) {
    if (play_service::playerStatesProvider().read().playing) play_service::playOrPause();
    until(window, [] { return !play_service::playerStatesProvider().read().playing; }, std::move(done), 20);
  } else if (kind == QLatin1String("next")) {
    play_service::next();
    done();
  } else if (kind == QLatin1String("panel")) {
    library::openListProvider().set(arg == QLatin1String("on"));
    done();
  } else if (kind == QLatin1String("root")) {
    rootRouter().go(arg);
    done();
  } else if (kind == QLatin1String("home")) {
    while (rootRouter().currentLocation() != QLatin1String("/") && rootRouter().canBack()) rootRouter().back();
    done();
  } else if (kind == QLatin1String("bar")) {
    const QString name = arg.section(QLatin1Char(':'), 0, 0);
    // "album:200" gives 200; without a count the empty text converts to 0, and the step ends at
    // the "-rows" mark.
    const qsizetype complete = arg.section(QLatin1Char(':'), 1).toLongLong();
    const auto type = kindOf(name);
    if (!type) {
      std::fprintf(stderr, "bench driver: no music bar chip %s\n", qPrintable(name));
      done();
      return;
    }
    // A guarded pointer, because the old viewport may be deleted as the page changes. It then
    // turns null, so a new widget at the same address is not mistaken for the old one.
    QPointer<QWidget> before = shownItems(window).second;
    musicBarProvider().set(*type);
    // The new page's first frame with rows, then (with a count) all of them.
    until(
        window,
        [window, before] {
          const auto [n, w] = shownItems(window);
          return w && w != before && n > 0;
        },
        [window, name, complete, done = std::move(done)]() mutable {
          QWidget* viewport = shownItems(window).second;
          new AfterPaint(
              viewport, [window] { return shownItems(window).first > 0; },
              [window, name, complete, done = std::move(done)]() mutable {
                mark(name + QStringLiteral("-rows"));
                if (complete <= 0) {
                  done();
                  return;
                }
                until(
                    window, [window, complete] { return shownItems(window).first >= complete; },
                    [name, done = std::move(done)] {
                      mark(name + QStringLiteral("-complete"));
                      done();
                    },
                    2);
              });
        },
        1);
  } else if (kind == QLatin1String("add")) {
    [](QString folder, Done d) -> QCoro::Task<> { co_await addFolder(std::move(folder), std::move(d)); }(arg, std::move(done));
  } else if (kind == QLatin1String("setting-add")) {
    addThroughSettings(window, arg, std::move(done));
  } else if (kind == QLatin1String("painted")) {
    // inherits() also accepts subclasses, so naming a base class takes the first visible widget
    // derived from it.
    const QByteArray name = arg.toLatin1();
    auto shown = [window, name]() -> QWidget* {
      for (QWidget* w : window->findChildren<QWidget*>())
        if (w->inherits(name.constData()) && w->isVisible()) return w;
      return nullptr;
    };
    until(
        window, [shown] { return shown() != nullptr; },
        [shown, arg, done = std::move(done)]() mutable {
          new AfterPaint(shown(), [] { return true; }, [arg, done = std::move(done)] {
            mark(arg + QStringLiteral("-painted"));
            done();
          });
        },
        1);
  } else if (kind == QLatin1String("lyric-lines")) {
    // The lyric list showing the lyric's lines (not the default line it
    // shows until its first update), after the frame that paints them.
    auto list = [window]() -> LyricView* {
      for (LyricView* v : window->findChildren<LyricView*>())
        if (v->isVisible() && v->lineCount() > 1) return v;
      return nullptr;
    };
    until(
        window, [list] { return list() != nullptr; },
        [list, done = std::move(done)]() mutable {
          new AfterPaint(list(), [] { return true; }, [done = std::move(done)] {
            mark(QStringLiteral("lyric-lines"));
            done();
          });
        },
        1);
  } else if (kind == QLatin1String("mark")) {
    mark(arg);
    done();
  } else if (kind == QLatin1String("forget")) {
    QTimer::singleShot(arg.toInt(), window, [done = std::move(done)] {
      mark(QStringLiteral("forgotten"));
      done();
    });
  } else {
    std::fprintf(stderr, "bench driver: unknown step %s\n", qPrintable(step));
    // An unknown step is reported on the error stream, away from the marks, and the script goes
    // on.
    done();
  }
}

// With two steps, index 2 equals the size and prints "done"; an empty script does so at once. The
// shared list lives as long as a pending continuation holds it.
void runFrom(QWidget* window, std::shared_ptr<QStringList> steps, int i) {
  if (i >= steps->size()) {
    mark(QStringLiteral("done"));
    return;
  }
  run(window, steps->at(i), [window, steps, i] { runFrom(window, steps, i + 1); });
}

}  // namespace

void prepare() {
  sinceStart().start();
  play_service::configurePlayer({qEnvironmentVariable("LUMO_BENCH_AO", QStringLiteral("null"))});
}

void start(QWidget* window) {
  if (qEnvironmentVariableIsSet("LUMO_BENCH_PAINTS")) {
    paints = new PaintCount;
    qApp->installEventFilter(paints);
  }
  auto steps = std::make_shared<QStringList>(
      qEnvironmentVariable("LUMO_BENCH_STEPS").split(QLatin1Char(';'), Qt::SkipEmptyParts));
  // Testing whether the variable is set lets an explicit 0 mean no delay; the integer value alone
  // would also be 0 when it is unset.
  const int settleMs = qEnvironmentVariableIsSet("LUMO_BENCH_SETTLE_MS")
                           ? qEnvironmentVariableIntValue("LUMO_BENCH_SETTLE_MS")
                           : 5000;
  // After start-up has shown the window and built the shell.
  QTimer::singleShot(0, window, [window, steps, settleMs] {
    // Polled every 20 ms, so the "shell" mark can trail the shell's creation by about that much.
    until(
        window, [window] { return !window->findChildren<DesktopWidget*>().isEmpty(); },
        [window, steps, settleMs] {
          mark(QStringLiteral("shell"));
          QTimer::singleShot(settleMs, window, [window, steps] {
            mark(QStringLiteral("settled"));
            runFrom(window, steps, 0);
          });
        },
        20);
  });
}

}  // namespace bench_driver
