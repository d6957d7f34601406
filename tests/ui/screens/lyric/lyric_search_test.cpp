/*
 * Drives the lyric search panel from the button that opens it down to the cache file a chosen
 * result leaves. Choosing the button puts a panel in the overlay provider; the panel builds its
 * query from the playing track and asks the search seam, filled here with a fake whose answers
 * become tiles. Tapping a tile sets the current lyric and, for a real track, writes a file into a
 * temporary directory. Two kinds of time are in play: the manual clock moves the panel's removal
 * and the debounces, while the panel's growth, the answers and the file writes need turns of the
 * real event loop.
 */
#include "ui/screens/lyric/lyrics_button.h"
#include "ui/screens/lyric/lyrics_source_tile.h"

#include "lyric_fixture.h"
#include "lyrics/lyric_search.h"
#include "lyrics/lyric_service.h"
#include "ui/kit/material/button.h"
#include "support/filled_seams.h"
#include "support/manual_clock.h"
#include "support/wait_until.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using namespace lyric_test;
using lumo::test::waitUntil;

namespace {

// Answers every query with the list or the error it is given, a turn later.
class FakeSearch final : public lyric_service::LyricSearch {
 public:
  QStringList queries;
  QList<lumo::Lyric> results;
  QString error;
  bool hold = false;  // never answers
  lumo::Stream<QList<lumo::Lyric>> watchLyrics(const QString& query) override {
    // Recorded before the hold check, so a query that never gets an answer still counts in the
    // tests' lists.
    queries << query;
    lumo::StreamController<QList<lumo::Lyric>> out;
    if (hold) {
      // Kept in a member so that the unanswered stream's controller outlives this call.
      held = out;
      return out.stream();
    }
    // The list and the error are copied when the query arrives: a test that changes them
    // afterwards affects only later queries. The zero timer lets the caller take the stream before
    // anything is sent on it.
    QTimer::singleShot(0, [out, r = results, e = error]() mutable {
      if (e.isEmpty()) out.add(r);
      else out.addError(e);
      out.close();
    });
    return out.stream();
  }
  std::optional<lumo::StreamController<QList<lumo::Lyric>>> held;
};

// The default hash is the base name of the cache file: the tests below look for "123.qrc" and
// "123.lrc".
Audio track(std::optional<QString> artist, std::optional<QString> title, qint64 hash = 123) {
  Audio a = Audio::empty();
  a.id = 7;
  a.artist = std::move(artist);
  a.title = std::move(title);
  a.hash = hash;
  return a;
}

class LyricSearchTest : public LyricScreenTest {
 protected:
  void SetUp() override {
    LyricScreenTest::SetUp();
    ASSERT_TRUE(lyrics.isValid());
    // Set before any tile is tapped, so that stored lyrics land in the temporary directory.
    sLyricPath().set(lyrics.path());
    search = std::make_shared<FakeSearch>();
    seams.fill(lyric_service::lyricSearch(), search);
    lumo::playWidthProvider().set(300);
    lumo::playProvider().notifier().update(track(QStringLiteral("A"), QStringLiteral("B")));
  }
  // The overlay goes while the window it was opened from still exists, and the fake stays in its
  // seam until the loop has settled.
  void TearDown() override {
    lyrics_button::removeOverlay();
    window.reset();
    lumo::test::settle();
    seams.clear();
    lumo::playProvider().notifier().update(Audio::empty());
    LyricScreenTest::TearDown();
  }
  // A window with the button near its bottom left, the panel opened and grown.
  LyricSearchPanel* openPanel() {
    window = std::make_unique<QWidget>();
    // The window owns the button, so resetting the window deletes it and this pointer must not be
    // used afterwards.
    button = new LyricsButton(window.get());
    button->setGeometry(100, 500, 32, 32);
    grab(window.get(), {900, 700});
    button->choose();
    // Null if the overlay is not a search panel, so callers assert on the result before using it.
    auto* panel = qobject_cast<LyricSearchPanel*>(lyrics_button::lyricsOverlayEntryProvider().read().data());
    if (panel) waitUntil([&] { return panel->t() >= 1.0; });
    return panel;
  }
  QTemporaryDir lyrics;
  std::shared_ptr<FakeSearch> search;
  lumo::test::FilledSeams seams;
  lumo::test::ManualClock clock{lumo::test::ManualClock::withDebouncer};
  std::unique_ptr<QWidget> window;
  LyricsButton* button = nullptr;
};

// Two lines, times in milliseconds: the first starts at 1000 and lasts 2000, its words "Hel" at
// 1000 and "lo" at 1500 taking 500 each; the second starts at 4000.
const QString kQrc = QStringLiteral("[1000,2000]Hel(1000,500)lo(1500,500)\n[4000,1000]World(4000,1000)");

// The blank is put in whichever part is missing and nothing is trimmed, so a track with neither
// part gives a single blank, not an empty query.
TEST(LyricSearchRules, QueryIsArtistBlankTitle) {
  struct Case {
    std::optional<QString> artist, title;
    QString query;
  };
  const Case cases[] = {
      {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A B")},
      {std::nullopt, QStringLiteral("B"), QStringLiteral(" B")},
      {QStringLiteral("A"), std::nullopt, QStringLiteral("A ")},  // no title: an empty title part, untrimmed
      {std::nullopt, std::nullopt, QStringLiteral(" ")},
  };
  for (const auto& c : cases) EXPECT_EQ(lyrics_button::queryFor(track(c.artist, c.title)), c.query);
}

TEST(LyricSearchRules, LabelsAndShownLine) {
  EXPECT_EQ(lyrics_button::labelFor(lumo::Lrc::fromLrcText(QStringLiteral("[00:01.00]a"))), "LRC");
  EXPECT_EQ(lyrics_button::labelFor(lumo::Qrc::fromQrcText(kQrc)), "逐字");
  // The label follows the lyric's kind, not its content: a Krc without lines gets it too.
  EXPECT_EQ(lyrics_button::labelFor(lumo::Krc::empty()), "逐字");
  const auto lrc = lumo::Lrc::fromLrcText(QStringLiteral("[00:05.00]five┃五\n[00:10.00]ten"), lumo::lyricSeparator());
  struct Case {
    qint64 position;
    const char* text;
  };
  // Position 0 lies before the first line's start at 5000 and still shows that line; 10001 is one
  // millisecond into the second.
  for (const Case c : {Case{0, "five┃五"}, Case{5000, "five┃五"}, Case{5001, "five┃五"}, Case{10001, "ten"}})
    EXPECT_EQ(LyricSourceTile::lineText(lrc, c.position), QString::fromUtf8(c.text)) << c.position;
  const auto qrc = lumo::Qrc::fromQrcText(QStringLiteral("[1000,2000]Hel(1000,500)lo(1500,500)"),
                                          QStringLiteral("[00:01.00]哈喽"));
  // The line's words are joined without a gap, and the translation stamped 00:01.00 matches the
  // line that starts at 1000 ms.
  EXPECT_EQ(LyricSourceTile::lineText(qrc, 1500), QStringLiteral("Hello┃哈喽"));
}

TEST_F(LyricSearchTest, PanelOpensBesideTheButtonWithTheTracksQuery) {
  auto* panel = openPanel();
  ASSERT_NE(panel, nullptr);
  // The button spans x 100 to 132 and y 500 to 532, so the panel starts 10 px to its right at x
  // 142 and reaches from y 200 down to 572, 40 px below the button.
  EXPECT_EQ(panel->geometry(), QRect(100 + 42, 500 - 300, 300, 300 + 72));
  EXPECT_EQ(panel->field()->text(), QStringLiteral("A B"));
  EXPECT_EQ(search->queries, QStringList{"A B"});
  EXPECT_TRUE(panel->body()->isVisible());
}

TEST_F(LyricSearchTest, OnlyResultsWithLinesAreListedAndLabelled) {
  search->results = {lumo::Qrc::fromQrcText(kQrc), lumo::Qrc::empty(), lumo::Krc::empty(),
                     lumo::Lrc::fromLrcText(QStringLiteral("[00:01.00]line one")), lumo::Lrc::empty()};
  // Holding the first answer keeps the panel in its loading state long enough to check and save
  // it; the Return below asks again and gets the list.
  search->hold = true;
  auto* panel = openPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->state(), LyricSearchPanel::State::loading);
  save(window->grab().toImage(), QStringLiteral("search_loading"));
  search->hold = false;
  QTest::keyClick(panel->field(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return panel->state() == LyricSearchPanel::State::results; }));
  QStringList labels;
  for (auto* t : panel->tiles()) labels << t->label();
  // Three of the five results have no lines and are dropped; the other two keep their order.
  EXPECT_EQ(labels, (QStringList{"逐字", "LRC"}));
  QCoreApplication::processEvents();
  save(window->grab().toImage(), QStringLiteral("search_results"));

  // Only empty lyrics: an empty list.
  search->results = {lumo::Lrc::empty()};
  panel->field()->setText(QStringLiteral("other"));
  QTest::keyClick(panel->field(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return panel->state() == LyricSearchPanel::State::results; }));
  EXPECT_TRUE(panel->tiles().isEmpty());
  EXPECT_EQ(search->queries, (QStringList{"A B", "A B", "other"}));
  // Confirming the same text runs the search again.
  QTest::keyClick(panel->field(), Qt::Key_Return);
  // Checked without a wait: the key press itself has to start the search.
  EXPECT_EQ(search->queries, (QStringList{"A B", "A B", "other", "other"}));
}

TEST_F(LyricSearchTest, FailingSearchShowsItsErrorAsToldAndARetryAsksAgain) {
  search->error = QStringLiteral("QQ音乐搜索失败：连接超时");
  auto* panel = openPanel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(waitUntil([&] { return panel->state() == LyricSearchPanel::State::error; }));
  EXPECT_EQ(panel->errorText(), QStringLiteral("QQ音乐搜索失败：连接超时"));
  QCoreApplication::processEvents();
  save(window->grab().toImage(), QStringLiteral("search_error"));

  // The fake copied the error for the first query only, so the retry is answered with the empty
  // result list.
  search->error.clear();
  const qsizetype asked = search->queries.size();
  auto* retry = panel->findChild<kit::Button*>(QStringLiteral("retryButton"));
  ASSERT_TRUE(retry);
  retry->click();
  ASSERT_TRUE(waitUntil([&] { return panel->state() == LyricSearchPanel::State::results; }));
  EXPECT_EQ(search->queries.size(), asked + 1);
}

TEST_F(LyricSearchTest, WithoutAnOnlineSearchThePanelSaysSo) {
  // Replaces the fake from SetUp, and has to come before the panel opens because opening starts
  // the search.
  seams.fill(lyric_service::lyricSearch(), nullptr);
  auto* panel = openPanel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(waitUntil([&] { return panel->state() == LyricSearchPanel::State::error; }));
  EXPECT_EQ(panel->errorText(), QStringLiteral("在线歌词搜索不可用"));
}

TEST_F(LyricSearchTest, ChoosingAResultMakesItCurrentAndStoresItByKind) {
  struct Case {
    lumo::Lyric lyric;
    QString extension;
    QString fileText;
  };
  // The order matters: the ".qrc" has to be stored first for the ".lrc" to have something to
  // replace. Both cases use the same track and so the same base name.
  const Case cases[] = {
      {lumo::Qrc::fromQrcText(kQrc, QStringLiteral("[00:01.00]你好")), QStringLiteral(".qrc"),
       lyric_service::qrcCacheText(kQrc, QStringLiteral("[00:01.00]你好"))},
      {lumo::Lrc::fromLrcText(QStringLiteral("[00:01.00]line one")), QStringLiteral(".lrc"),
       QStringLiteral("[00:01.00]line one")},
  };
  for (const auto& c : cases) {
    LyricSourceTile tile(c.lyric, lyrics_button::labelFor(c.lyric));
    tile.tap();
    // The lyric is current as soon as the tap returns; only the file needs a wait.
    EXPECT_EQ(lumo::lyricProvider().read()->lyric().content(), c.lyric.content());
    const QString path = lyrics.filePath(QStringLiteral("123") + c.extension);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(path); })) << c.extension.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), c.fileText);
  }
  // One cache file per track: the ".lrc" replaced the ".qrc" (removed by
  // the same write, which may end a moment after the new file shows).
  EXPECT_TRUE(waitUntil([&] { return !QFile::exists(lyrics.filePath(QStringLiteral("123.qrc"))); }));
}

TEST_F(LyricSearchTest, ChoosingAResultForTheEmptyTrackOnlyShowsIt) {
  lumo::playProvider().notifier().update(Audio::empty());
  const auto lyric = lumo::Lrc::fromLrcText(QStringLiteral("[00:01.00]shown"));
  LyricSourceTile tile(lyric, QStringLiteral("LRC"));
  tile.tap();
  EXPECT_EQ(lumo::lyricProvider().read()->lyric().content(), lyric.content());
  QCoreApplication::processEvents();
  // A file that must not appear cannot be waited for, so a stray write gets 50 ms of real time to
  // show itself.
  QTest::qWait(50);
  EXPECT_TRUE(QDir(lyrics.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(LyricSearchTest, OwnTapActionRunsAlone) {
  int ran = 0;
  const auto before = lumo::lyricProvider().read();
  // With an action of its own the tile skips the default one, so the provider must still hold the
  // very lyric it held before the tap.
  LyricSourceTile tile(lumo::Lrc::fromLrcText(QStringLiteral("[00:01.00]x")), QStringLiteral("LRC"), QColor(Qt::red),
                       [&] { ++ran; });
  tile.tap();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(lumo::lyricProvider().read(), before);
}

TEST_F(LyricSearchTest, PanelIsRemovedTwoHundredMillisecondsAfterItsDismissal) {
  auto* panel = openPanel();
  ASSERT_NE(panel, nullptr);
  // A second choose while open only dismisses; at most one panel exists.
  button->choose();
  EXPECT_FALSE(button->isOpen());
  // The button counts as closed at once, but the panel stays in the provider until the full 200 ms
  // have passed: 199 leaves it there, one more removes it.
  clock.advance(199);
  EXPECT_EQ(lyrics_button::lyricsOverlayEntryProvider().read().data(), panel);
  clock.advance(1);
  EXPECT_EQ(lyrics_button::lyricsOverlayEntryProvider().read().data(), nullptr);
  // Opening again makes a new panel with a fresh query.
  lumo::playProvider().notifier().update(track(std::nullopt, QStringLiteral("C")));
  button->choose();
  auto* again = qobject_cast<LyricSearchPanel*>(lyrics_button::lyricsOverlayEntryProvider().read().data());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->field()->text(), QStringLiteral(" C"));
}

TEST_F(LyricSearchTest, PointerOverThePanelCancelsPendingDebounces) {
  auto* panel = openPanel();
  ASSERT_NE(panel, nullptr);
  int ran = 0;
  // Due after 2000 ms of the manual clock, so it is still pending when the pointer enters; the
  // later advance of 3000 would run it if it had survived.
  Debouncer::call([&] { ++ran; }, 2000);
  QTest::mouseMove(panel, QPoint(20, 20));
  QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
  QCoreApplication::sendEvent(panel, &enter);
  EXPECT_EQ(Debouncer::pendingCount(), 0);
  clock.advance(3000);
  EXPECT_EQ(ran, 0);
  // Leaving the open panel dismisses it.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(panel, &leave);
  EXPECT_FALSE(button->isOpen());
}

}  // namespace
