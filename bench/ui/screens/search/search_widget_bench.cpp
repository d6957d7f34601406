// Typing into the top bar's search box over a large library: the longest
// time the UI thread goes without turning its event loop while a query is
// typed at about eight keys a second (the first key opens the page that is
// registered for "/search", later keys reach it after their 500 ms pause),
// and while a 10,000-character query is pasted and edited. The baseline of
// the same run is the idle event loop over as long; the target is 50 ms.
//
//   bench_search_widget [tracks=100000]

#include "app/wiring.h"
#include "ui/shared/routers/router.h"
#include "foundation/storage.h"
#include "ui/screens/shell/desktop.h"
#include "ui/shared/state/search_state.h"
#include "ui/screens/search/search_widget.h"
#include "platform/documents_folder.h"
#include "database/database_service.h"
#include "playback/play_service.h"

#include "support/bench_tracks.h"
#include "support/ui_stall.h"
#include "support/fixed_documents.h"
#include "support/platform_fakes.h"
#include "support/verdict.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {


// Runs the keystrokes `keys` one every `gapMs`, then waits `tailMs` for the
// last debounced query and its page; returns the longest stall and the time taken.
std::pair<qint64, qint64> typeAndMeasure(const std::vector<std::function<void()>>& keys, int gapMs, int tailMs) {
  size_t next = 0;
  QElapsedTimer clock;
  clock.start();
  QTimer keyTimer;
  keyTimer.setInterval(gapMs);
  QElapsedTimer lastKey;
  QObject::connect(&keyTimer, &QTimer::timeout, [&] {
    if (next < keys.size()) {
      keys[next++]();
      lastKey.start();
    }
  });
  keyTimer.start();
  const qint64 stall =
      bench::longestStall([&] { return next < keys.size() || !lastKey.isValid() || lastKey.elapsed() < tailMs; });
  return {stall, clock.elapsed()};
}

void report(const char* what, qint64 stall, qint64 idle) {
  std::printf("%-44s longest UI stall %4lld ms (idle loop %lld ms, ratio %.1f; target <= 50 ms)  %s\n", what,
              static_cast<long long>(stall), static_cast<long long>(idle), double(stall) / std::max<qint64>(1, idle),
              bench::verdict(stall <= 50));
  // A stall over one frame of a 60 Hz display is a dropped frame.
  std::printf("%-44s %4lld ms against one 60 Hz frame (16 ms)  %s\n", "", static_cast<long long>(stall),
              bench::verdict(stall <= 16));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 100'000;
  QTemporaryDir dir;
  Shared::init(dir.filePath(QStringLiteral("settings.ini")));
  platform::setDocumentsFolder(std::make_unique<lumo::test::FixedDocuments>(dir.filePath(QStringLiteral("Documents"))));
  play_service::configurePlayer({QStringLiteral("null")});
  sAnimateSpeed().set(0);

  AppDatabase& db = Database::instance();
  QCoro::waitFor(db.getCategorys());
  for (int from = 0; from < count; from += 5000)
    QCoro::waitFor(db.insertItems(0, bench::makeTracks(from, std::min(5000, count - from))));

  // The real window layout with every page the program registers.
  QStringList journal;
  lumo::test::FakeWindowHost host(&journal);
  lumo::test::FakeScreens screens;
  App::connectServices({&host, &screens});
  QWidget top;
  auto* layout = new QVBoxLayout(&top);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new DesktopWidget(&host));
  top.resize(1300, 800);
  top.show();
  QTest::qWait(300);
  auto* box = top.findChild<SearchWidget*>();
  if (!box) {
    std::fprintf(stderr, "no search box in the top bar\n");
    return 1;
  }
  QLineEdit* field = box->field();
  search_widget::searchProvider().set(true);
  QTest::qWait(300);

  // A query typed key by key, half of it deleted again and retyped.
  std::vector<std::function<void()>> keys;
  for (const char c : std::string("love night river")) keys.push_back([field, c] { QTest::keyClicks(field, QString(QChar(c))); });
  for (int i = 0; i < 6; ++i) keys.push_back([field] { QTest::keyClick(field, Qt::Key_Backspace); });
  for (const char c : std::string("summer")) keys.push_back([field, c] { QTest::keyClicks(field, QString(QChar(c))); });
  const auto [typing, typingMs] = typeAndMeasure(keys, 120, 1500);
  QElapsedTimer idleClock;
  idleClock.start();
  const qint64 idle = bench::longestStall([&] { return idleClock.elapsed() < typingMs; });
  std::printf("library of %d tracks; at \"%s\" the query is \"%s\"\n", count, qPrintable(router().currentLocation()),
              qPrintable(search_widget::searchQueryProvider().read()));
  report("typing a query (8 keys a second)", typing, idle);

  // A 10,000-character query pasted, then edited.
  const QString longText = QString(9'990, QLatin1Char('x')) + QStringLiteral("%_'\"😀");
  std::vector<std::function<void()>> paste{[field] { field->selectAll(); },
                                           [field, longText] { field->insert(longText); },
                                           [field] { QTest::keyClicks(field, QStringLiteral("a")); },
                                           [field] { QTest::keyClick(field, Qt::Key_Backspace); }};
  const auto [pasting, pastingMs] = typeAndMeasure(paste, 120, 1500);
  report("pasting and editing a 10,000-character query", pasting, idle);
  (void)pastingMs;

  play_service::disposePlayer();
  return bench::exitStatus();
}
