// Plugin screens: how soon the folder browser shows a folder of 1,000
// entries after the drive's answer, how long one scroll step of it takes,
// and what one count update of the scan progress box costs the UI thread
// over a 10,000-file scan. Each figure is printed beside a same-run
// baseline (a plain QListView over a QStringListModel of the same names; a
// plain QLabel given the same counts) and its target.

#include "foundation/storage.h"
#include "sources/plugin_item.h"
#include "sources/plugin_path.h"
#include "sources/plugin_service.h"
#include "ui/kit/theme.h"
#include "ui/screens/plugin/plugin_detail.h"
#include "ui/screens/plugin/plugin_setting.h"
#include "ui/kit/material/button.h"
#include "ui/shared/supply/radius.h"
#include "platform/documents_folder.h"
#include "platform/key_store.h"

#include "support/fixed_documents.h"
#include "support/verdict.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>
#include <cstdio>
#include <vector>

namespace {

// The drive and the plain baseline both build their entries from these two counts, 200 + 800 =
// 1,000, so changing one resizes both sides of the comparison alike.
constexpr int kFolders = 200;
constexpr int kFiles = 800;
constexpr int kScanned = 10000;

// A drive whose every folder holds 200 folders and 800 files; it notes
// when it answered.
class BenchDrive final : public CloudDriveService {
 public:
  QCoro::Task<> login(QMap<QString, QString>) override { co_return; }
  QCoro::Task<> logout() override { co_return; }
  QCoro::Task<> init() override { co_return; }
  // Nothing here awaits, so the answer is ready as soon as the body has run. Sub-folder paths
  // extend the asked one: "/music" yields "/music/d0" to "/music/d199".
  QCoro::Task<BrowseItems> browse(QString path) override {
    QList<Dir> dirs;
    for (int i = 0; i < kFolders; ++i) dirs.append({QStringLiteral("文件夹 %1").arg(i), path + QStringLiteral("/d%1").arg(i)});
    QList<Music> files;
    for (int i = 0; i < kFiles; ++i)
      files.append({QStringLiteral("第 %1 首歌.flac").arg(i), QStringLiteral("2024-03-09T21:30:00")});
    // Started after both lists are built, so making the 1,000 entries is not charged to the
    // browser. Every further browse restarts it, so the time counts from the latest answer.
    answered.start();
    co_return BrowseItems{dirs, files};
  }
  QCoro::Task<> scanItems(QString) override { co_return; }
  QCoro::Task<> scanTracklistItems(QString) override { co_return; }

  QElapsedTimer answered;
};

// Same names in the same order as browse() gives, folders first, so the plain list has equal text
// to lay out and paint.
QStringList entryNames() {
  QStringList names;
  for (int i = 0; i < kFolders; ++i) names << QStringLiteral("文件夹 %1").arg(i);
  for (int i = 0; i < kFiles; ++i) names << QStringLiteral("第 %1 首歌.flac").arg(i);
  return names;
}

// Microseconds per step of scrolling `view` from top to bottom, each step
// painted at once.
double meanScrollStepUs(QAbstractScrollArea* view) {
  QScrollBar* bar = view->verticalScrollBar();
  bar->setValue(0);
  // Lets pending layout and painting finish before the viewport's height is read and the clock
  // starts.
  QCoreApplication::processEvents();
  // A quarter of the viewport: a height of 640 gives steps of 160. The floor of 1 keeps the loop
  // below advancing when the height is under 4.
  const int step = std::max(1, view->viewport()->height() / 4);
  int steps = 0;
  QElapsedTimer clock;
  clock.start();
  for (int y = 0; y <= bar->maximum(); y += step) {
    bar->setValue(y);
    // setValue() alone may leave the painting to a later event; repaint() does it before
    // returning, inside the timed span.
    view->viewport()->repaint();
    ++steps;
  }
  return double(clock.nsecsElapsed()) / 1000.0 / std::max(1, steps);
}

using bench::verdict;

// Takes a copy, so sorting leaves the caller's samples in their order. The index is rounded down:
// for 10,000 values, 0.99 gives 9899.01 and so element 9899, and 1.0 gives the largest. The
// samples must not be empty, because size() - 1 is unsigned and would wrap.
double percentile(std::vector<qint64> values, double p) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * double(values.size() - 1));
  return double(values[at]);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTemporaryDir dir;
  Shared::init(dir.filePath(QStringLiteral("settings.ini")));
  QDir().mkpath(dir.filePath(QStringLiteral("Documents")));
  platform::setDocumentsFolder(std::make_unique<lumo::test::FixedDocuments>(dir.filePath(QStringLiteral("Documents"))));
  platform::setKeyStore(platform::makeMemoryKeyStore());
  sAnimateSpeed().set(0);
  radiusWidtProvider().set(radiusForIndex(sRadiusWidth().get()));
  Theme::instance().apply(themeFor(QColor(0x21, 0x96, 0xF3), Brightness::light), false);
  BenchDrive drive;
  // Kept in a variable so that it lasts to the end of main. The drive is declared first and is
  // therefore destroyed after it.
  const auto seam = plugin_service::driveOf(PluginType::webdav).scoped(&drive);
  chooseProvider(PluginType::webdav).set(QStringLiteral("/music"));
  pluginPathProvider().notifier().goTo(QStringLiteral("/music"));

  // ---- a 1,000-entry folder: from the answer to the painted grid ----
  const QSize size(828, 640);
  // Declared after the drive, so this window and the browser it comes to own are destroyed while
  // the drive still exists.
  QWidget top;
  auto* layout = new QVBoxLayout(&top);
  layout->setContentsMargins(0, 0, 0, 0);
  top.resize(size);
  top.show();
  QTest::qWait(50);
  auto* browser = new PluginDetail(PluginType::webdav);
  layout->addWidget(browser);
  while (browser->shows() != PluginDetail::Shows::grid) QCoreApplication::processEvents();
  top.grab();
  // grab() has just rendered the whole window, so the figure covers filling the grid, its layout
  // and its painting.
  const double shownMs = double(drive.answered.nsecsElapsed()) / 1e6;
  const double browserStepUs = meanScrollStepUs(browser->grid());

  QWidget plainTop;
  auto* plainLayout = new QVBoxLayout(&plainTop);
  plainLayout->setContentsMargins(0, 0, 0, 0);
  plainTop.resize(size);
  plainTop.show();
  QTest::qWait(50);
  const QStringList names = entryNames();
  QElapsedTimer plainClock;
  // The names are already built; the clock covers creating the model and view, layout and
  // painting.
  plainClock.start();
  // Parented to the window because setModel() does not take ownership.
  auto* plainModel = new QStringListModel(names, &plainTop);
  auto* plain = new QListView;
  plain->setViewMode(QListView::IconMode);
  // At most 7 columns fit the 828-pixel width (7 × 113 = 791), so 1,000 entries need at least 143
  // rows and the list has a long way to scroll.
  plain->setGridSize(QSize(113, 126));
  plain->setModel(plainModel);
  plainLayout->addWidget(plain);
  plainTop.grab();
  const double plainMs = double(plainClock.nsecsElapsed()) / 1e6;
  const double plainStepUs = meanScrollStepUs(plain);
  std::printf("folder of %d entries shown %.1f ms after the answer (plain icon list set and painted %.1f ms, "
              "ratio %.2f; target <= 100 ms)  %s\n",
              kFolders + kFiles, shownMs, plainMs, shownMs / std::max(0.001, plainMs), verdict(shownMs <= 100));
  std::printf("one scroll step of it %.2f ms (plain icon list %.2f ms, ratio %.2f; target <= 16.7 ms)  %s\n",
              browserStepUs / 1000, plainStepUs / 1000, browserStepUs / std::max(0.001, plainStepUs),
              verdict(browserStepUs / 1000 <= 16.7));
  // Hidden windows are not painted, which keeps both grids out of the event loop turns timed
  // below.
  plainTop.hide();
  top.hide();

  // ---- the scan count: UI-thread time per update over 10,000 files ----
  User user;
  user.id = 1;
  user.type = int(PluginType::webdav);
  user.username = QStringLiteral("bench");
  user.musicPath = QStringLiteral("/music");
  user.lastLogin = QDateTime::currentDateTimeUtc();
  webdavUserProvider().set(user);
  pluginProvider().set(officialItems().at(int(PluginType::webdav)));
  QWidget pageTop;
  auto* pageLayout = new QVBoxLayout(&pageTop);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  auto* page = new PluginSetting;
  pageLayout->addWidget(page);
  pageTop.resize(size);
  pageTop.show();
  QTest::qWait(50);
  QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
  // sendEvent() delivers the hover at once without a real pointer; the event loop then runs before
  // the button is looked up.
  QCoreApplication::sendEvent(page->cardButton(), &enter);
  QCoreApplication::processEvents();
  auto* scan = page->findChild<kit::Button*>(QStringLiteral("scanFolder"));
  if (!scan) {
    std::printf("no scan button on the card\n");
    return 1;
  }
  scan->click();
  while (!page->findChild<QWidget*>(QStringLiteral("scanCount"))) QCoreApplication::processEvents();
  // Each count as the drive reports one file, then the event loop's turn
  // (the changed count painted).
  std::vector<qint64> ours;
  ours.reserve(kScanned);
  for (int i = 0; i < kScanned; ++i) {
    // A new timer for each pass, read before push_back, leaves the vector's own work out of the
    // sample.
    QElapsedTimer t;
    t.start();
    scanItemProvider().notifier().increment();
    QCoreApplication::processEvents();
    ours.push_back(t.nsecsElapsed());
  }
  QWidget labelTop;
  auto* label = new QLabel(QStringLiteral("0"), &labelTop);
  // Fixed geometry without a layout, so a longer number only repaints the label.
  label->setGeometry(600, 600, 148, 24);
  labelTop.resize(size);
  labelTop.show();
  QTest::qWait(50);
  std::vector<qint64> plainCounts;
  plainCounts.reserve(kScanned);
  for (int i = 0; i < kScanned; ++i) {
    QElapsedTimer t;
    t.start();
    // Counting from 1 makes even the first text differ from the initial "0", so every pass has a
    // change to paint.
    label->setNum(i + 1);
    QCoreApplication::processEvents();
    plainCounts.push_back(t.nsecsElapsed());
  }
  const double oursP99 = percentile(ours, 0.99) / 1e6, plainP99 = percentile(plainCounts, 0.99) / 1e6;
  // The qint64 start value sets the type of the sum. An int would overflow: 10,000 samples of 1 ms
  // are already 10^10 ns.
  const double oursMean = double(std::accumulate(ours.begin(), ours.end(), qint64(0))) / double(ours.size()) / 1e6;
  const double plainMean =
      double(std::accumulate(plainCounts.begin(), plainCounts.end(), qint64(0))) / double(plainCounts.size()) / 1e6;
  std::printf("scan count update over %d files: 99th percentile %.3f ms, mean %.3f ms, longest %.3f ms "
              "(plain label %.3f ms, mean %.3f ms; ratio %.2f; target 99th percentile <= 2 ms)  %s\n",
              kScanned, oursP99, oursMean, percentile(ours, 1.0) / 1e6, plainP99, plainMean,
              oursP99 / std::max(0.000001, plainP99), verdict(oursP99 <= 2.0));
  return bench::exitStatus();
}
