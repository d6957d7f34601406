#include "ui/screens/lyric/lyric_view.h"
#include "ui/screens/lyric/lyrics_widget.h"

#include "lyric_fixture.h"
#include "library/audio_files.h"
#include "lyrics/lyric_service.h"
#include "playback/play_service.h"
#include "support/manual_clock.h"
#include "support/paint_spy.h"
#include "support/wait_until.h"

#include "ui/kit/frame_clock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPaintEvent>
#include <QTest>
#include <QWheelEvent>

using namespace lyric_test;
using lumo::test::waitUntil;

namespace {

class LyricViewTest : public LyricScreenTest {
 protected:
  void SetUp() override {
    LyricScreenTest::SetUp();
    lyric_view::currentLyricIndex() = 0;
    lumo::playWidthProvider().set(400);
  }
  // Shows the view and runs its first update.
  std::unique_ptr<LyricView> shownView(QSize size = {700, 600}) {
    auto view = std::make_unique<LyricView>();
    grab(view.get(), size);
    clock.advance(0);
    QCoreApplication::processEvents();
    return view;
  }
  lumo::test::ManualClock clock;
};

QString lines10and11() {
  return QStringLiteral("[00:00.00]zero\n[00:10.00]ten\n[00:11.00]eleven\n[00:20.00]twenty");
}

TEST_F(LyricViewTest, FirstUpdateComesOneFramePlusTheAnimationLengthAfterOpening) {
  sAnimateSpeed().set(2);  // 300 ms
  lumo::lyricProvider().set(toolOf(lumo::Lrc::fromLrcText(lines10and11(), lumo::lyricSeparator())));
  lyric_view::currentLyricIndex() = 2;  // left by an earlier list
  LyricView view;
  grab(&view, {700, 600});
  // The single empty default line until the first update.
  ASSERT_EQ(view.lineCount(), 1);
  EXPECT_EQ(view.look(0).line().get(), lumo::LrcLine::defaultLine().get());
  clock.advance(0);
  clock.advance(299);
  EXPECT_EQ(view.lineCount(), 1);
  clock.advance(1);
  EXPECT_EQ(view.lineCount(), 4);
}

TEST_F(LyricViewTest, LooksThreeHundredMillisecondsAhead) {
  lumo::lyricProvider().set(toolOf(lumo::Lrc::fromLrcText(lines10and11(), lumo::lyricSeparator())));
  auto view = shownView();
  struct Case {
    qint64 position;
    int index;
  };
  const Case cases[] = {{10750, 2}, {10650, 1}, {10700, 1}, {10701, 2}, {500, 0}, {19800, 3}};
  for (const auto& c : cases) {
    view->updateLyricIndex(false, c.position);
    QCoreApplication::processEvents();
    EXPECT_EQ(lyric_view::currentLyricIndex(), c.index) << c.position;
    EXPECT_EQ(view->currentRow(), c.index) << c.position;
  }
}

TEST_F(LyricViewTest, CurrentLineScrollsToFortyPercentOfTheList) {
  QString text;
  for (int i = 0; i < 40; ++i) text += QStringLiteral("[00:%1.00]line %1\n").arg(i, 2, 10, QLatin1Char('0'));
  lumo::lyricProvider().set(toolOf(lumo::Lrc::fromLrcText(text, lumo::lyricSeparator())));
  auto view = shownView({700, 600});
  view->updateLyricIndex(false, 20500);
  QCoreApplication::processEvents();
  ASSERT_TRUE(waitUntil([&] { return !view->isScrolling(); }));
  const int index = lyric_view::currentLyricIndex();
  ASSERT_EQ(index, 20);
  const double th = view->rowRect(index).height();
  EXPECT_NEAR(view->tileTop(index), 0.4 * (view->height() - th), 1.0);
  const QImage img = view->grab().toImage();
  save(img, QStringLiteral("list_scrolled"));
  // Faded towards both ends: the top rows are darker than the middle.
  EXPECT_LE(maxLevel(img.convertToFormat(QImage::Format_ARGB32), QRect(0, 0, 700, 4)), 40);
}

// A scroll step redraws the whole list and the page under it: the scroll
// is drawn in the frames of the eye's clock (24 a second), not at the
// animation's 60, and still ends on its line.
TEST_F(LyricViewTest, AScrollIsDrawnOnceAFrameOfTheEyesClock) {
  QString text;
  for (int i = 0; i < 40; ++i) text += QStringLiteral("[00:%1.00]line %1\n").arg(i, 2, 10, QLatin1Char('0'));
  lumo::lyricProvider().set(toolOf(lumo::Lrc::fromLrcText(text, lumo::lyricSeparator())));
  auto view = shownView({700, 600});
  ASSERT_TRUE(waitUntil([&] { return !view->isScrolling(); }));
  lumo::test::PaintSpy paints(view.get());
  view->updateLyricIndex(false, 20500);
  QCoreApplication::processEvents();
  ASSERT_TRUE(view->isScrolling());
  QElapsedTimer took;
  took.start();
  ASSERT_TRUE(waitUntil([&] { return !view->isScrolling(); }));
  QCoreApplication::processEvents();
  // One a frame, the last value's own, and one to spare for a frame that
  // falls on the animation's start: at 60 a second it would be 18.
  const int frames = int(took.elapsed() / kit::FrameClock::kFrameMs) + 3;
  EXPECT_LE(paints.regions.size(), frames) << took.elapsed() << " ms";
  EXPECT_GE(paints.regions.size(), 2);
  const int index = lyric_view::currentLyricIndex();
  ASSERT_EQ(index, 20);
  const double th = view->rowRect(index).height();
  EXPECT_NEAR(view->tileTop(index), 0.4 * (view->height() - th), 1.0);
}

TEST_F(LyricViewTest, ListIsAtMostTwiceThePanelWidth) {
  auto view = shownView({1000, 500});
  EXPECT_EQ(view->maximumWidth(), 800);
  lumo::playWidthProvider().set(300);
  EXPECT_EQ(view->maximumWidth(), 600);
}

TEST_F(LyricViewTest, TapSeeksToTheWholeSecondAndLocksTheListForOneSecond) {
  QTemporaryDir audio;
  const QString file = audio.filePath(QStringLiteral("twenty.wav"));
  ASSERT_TRUE(lumo::test::makeSine(file, 20.0));
  auto& player = play_service::player();
  player.setSource(file);
  ASSERT_TRUE(waitUntil([&] { return player.duration().has_value(); }));
  player.pause();
  lumo::lyricProvider().set(toolOf(lumo::Lrc::fromLrcText(
      QStringLiteral("[00:01.00]one\n[00:12.90]twelve nine\n[00:12.95]same second\n[00:18.00]eighteen"),
      lumo::lyricSeparator())));
  auto view = shownView();
  ASSERT_EQ(view->lineCount(), 4);
  ASSERT_TRUE(waitUntil([&] { return !view->isScrolling(); }));

  // A click on the line, as the pointer gives it.
  QTest::mouseClick(view.get(), Qt::LeftButton, {}, view->rowRect(1).center());
  EXPECT_TRUE(view->tapLock());
  QCoreApplication::processEvents();
  EXPECT_EQ(view->currentRow(), 1);
  ASSERT_TRUE(waitUntil([&] { return std::abs(player.position() - 12000) < 150; })) << player.position();
  EXPECT_TRUE(player.playing());  // a paused player starts
  QCoreApplication::processEvents();
  EXPECT_EQ(view->currentRow(), 1);
  // From here on the test gives the positions itself.
  view->hide();

  // A second tap within the second seeks, but the list stays as it is.
  clock.advance(500);
  view->tapLine(2);
  QCoreApplication::processEvents();
  EXPECT_EQ(lyric_view::currentLyricIndex(), 2);
  EXPECT_EQ(view->currentRow(), 1);
  // Position updates record the index without redrawing while locked.
  view->updateLyricIndex(false, 17800);
  QCoreApplication::processEvents();
  EXPECT_EQ(lyric_view::currentLyricIndex(), 3);
  EXPECT_EQ(view->currentRow(), 1);
  // The first tap's timer clears the lock; the next index change shows again.
  clock.advance(500);
  EXPECT_FALSE(view->tapLock());
  view->updateLyricIndex(false, 1500);
  QCoreApplication::processEvents();
  EXPECT_EQ(view->currentRow(), 0);
  player.stop();
}

TEST_F(LyricViewTest, NewLyricReplacesTheTilesAtOnce) {
  lumo::lyricProvider().set(toolOf(lumo::Lrc::fromLrcText(lines10and11(), lumo::lyricSeparator())));
  auto view = shownView();
  ASSERT_EQ(view->lineCount(), 4);
  lumo::lyricProvider().set(toolOf(lumo::Lrc::fromLrcText(QStringLiteral("[00:00.00]other"), lumo::lyricSeparator())));
  ASSERT_EQ(view->lineCount(), 1);
  EXPECT_EQ(view->look(0).texts(), QStringList{"other"});
}

TEST_F(LyricViewTest, ManyLinesAndLinesOutOfOrderAreShown) {
  QString text;
  for (int i = 0; i < 5000; ++i) text += QStringLiteral("[%1:%2.00]line %3\n").arg(i / 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')).arg(i);
  lumo::lyricProvider().set(toolOf(lumo::Lrc::fromLrcText(text)));
  auto view = shownView();
  EXPECT_EQ(view->lineCount(), 5000);
  view->updateLyricIndex(false, 4000 * 1000 + 500);
  QCoreApplication::processEvents();
  EXPECT_EQ(lyric_view::currentLyricIndex(), 4000);
  // Lines out of time order keep text order; the lookup takes the highest index begun.
  lumo::lyricProvider().set(toolOf(lumo::Qrc::fromQrcText(QStringLiteral("[5000,1000]b(5000,500)\n[1000,1000]a(1000,500)"))));
  view->updateLyricIndex(false, 6000);
  QCoreApplication::processEvents();
  EXPECT_EQ(lyric_view::currentLyricIndex(), 1);
  EXPECT_EQ(view->lineCount(), 2);
}

TEST_F(LyricViewTest, PositionSubscriptionOnlyWhileShown) {
  auto view = shownView();
  EXPECT_TRUE(view->isListening());
  view->hide();
  EXPECT_FALSE(view->isListening());
  view->show();
  EXPECT_TRUE(view->isListening());
}

// ---------------------------------------------------------------------------
// The top-bar line

TEST_F(LyricViewTest, TopBarLineCrossFadesOnlyWhenTheLineChanges) {
  LyricsWidget bar;
  grab(&bar, {400, 36});
  EXPECT_GE(bar.width(), 280);
  EXPECT_TRUE(bar.isListening());
  // Nothing before the first pair.
  EXPECT_EQ(bar.tile(), nullptr);
  const auto a = lrcLine(0, QStringLiteral("A┃甲┃third"));
  bar.showLine(a);
  ASSERT_NE(bar.tile(), nullptr);
  EXPECT_FALSE(bar.isFading());  // the first line comes without a fade
  EXPECT_EQ(bar.tile()->texts(), (QStringList{"A", "甲"}));
  LyricWidgetTile* first = bar.tile();
  bar.showLine(a);  // the same line keeps its tile
  EXPECT_EQ(bar.tile(), first);
  EXPECT_FALSE(bar.isFading());
  bar.showLine(lrcLine(5000, QStringLiteral("B")));
  EXPECT_NE(bar.tile(), first);
  EXPECT_EQ(bar.leavingTile(), first);
  EXPECT_TRUE(bar.isFading());
  ASSERT_TRUE(waitUntil([&] { return !bar.isFading(); }));
  EXPECT_EQ(bar.leavingTile(), nullptr);
  save(grab(&bar, {400, 36}), QStringLiteral("top_bar_line"));
  bar.hide();
  EXPECT_FALSE(bar.isListening());
}

// The cross-fade repaints both tiles whole at each step: its steps come in
// the frames of the eye's clock, where the word fill and the playing
// indicator are drawn anyway, not at an animation's 60 a second; hidden
// halfway, the fade ends at once and lets the clock go.
TEST_F(LyricViewTest, TopBarCrossFadeIsDrawnOnceAFrameOfTheEyesClock) {
  LyricsWidget bar;
  grab(&bar, {400, 36});
  bar.showLine(lrcLine(0, QStringLiteral("A")));
  QCoreApplication::processEvents();
  ASSERT_FALSE(kit::frameClock().isRunning());
  bar.showLine(lrcLine(5000, QStringLiteral("B")));
  ASSERT_TRUE(bar.isFading());
  EXPECT_TRUE(kit::frameClock().isRunning());
  lumo::test::PaintSpy paints(bar.tile());
  QElapsedTimer took;
  took.start();
  ASSERT_TRUE(waitUntil([&] { return !bar.isFading(); }));
  QCoreApplication::processEvents();
  // One a frame and one to spare at each end: at 60 a second it would be 12.
  const int frames = int(took.elapsed() / kit::FrameClock::kFrameMs) + 3;
  EXPECT_LE(paints.regions.size(), frames) << took.elapsed() << " ms";
  EXPECT_GE(paints.regions.size(), 2);
  EXPECT_EQ(bar.tile()->opacity(), 1.0);
  EXPECT_FALSE(kit::frameClock().isRunning());

  bar.showLine(lrcLine(9000, QStringLiteral("C")));
  ASSERT_TRUE(bar.isFading());
  bar.hide();
  EXPECT_FALSE(bar.isFading());
  EXPECT_EQ(bar.leavingTile(), nullptr);
  EXPECT_EQ(bar.tile()->opacity(), 1.0);
  EXPECT_FALSE(kit::frameClock().isRunning());
}

TEST_F(LyricViewTest, TopBarLineFollowsTheLyricThroughTheWatchedPosition) {
  QTemporaryDir audio;
  const QString file = audio.filePath(QStringLiteral("six.wav"));
  ASSERT_TRUE(lumo::test::makeSine(file, 6.0));
  lumo::lyricProvider().set(toolOf(lumo::Lrc::fromLrcText(
      QStringLiteral("[00:00.00]first┃一\n[00:01.00]second┃二"), lumo::lyricSeparator())));
  LyricsWidget bar;
  grab(&bar, {400, 36});
  play_service::player().setSource(file);
  ASSERT_TRUE(waitUntil([&] { return bar.tile() && bar.tile()->texts().value(0) == QLatin1String("second"); }));
  play_service::player().stop();
}

// The next track does not play (nothing to play from, or a source that
// cannot be resolved): no position comes any more, and the top bar must not
// keep the last track's line under the new title.
TEST_F(LyricViewTest, TopBarLeavesTheLastTracksLineWhenTheNextTrackDoesNotPlay) {
  QTemporaryDir audio;
  ASSERT_TRUE(audio.isValid());
  const QString file = audio.filePath(QStringLiteral("six.wav"));
  ASSERT_TRUE(lumo::test::makeSine(file, 6.0));
  sLyricPath().set(audio.path());
  QFile lrc(audio.filePath(QStringLiteral("501.lrc")));
  ASSERT_TRUE(lrc.open(QIODevice::WriteOnly));
  lrc.write("[00:00.00]first\n[00:00.50]second\n");
  lrc.close();
  const auto withLyrics = play_service::hooks().scoped(
      {.updateLyric = [](const QString& hash) { lyric_service::updateLyric(hash); }});
  auto shows = [](const LyricsWidget& w, const QString& text) {
    return w.tile() && w.tile()->texts().value(0) == text;
  };
  struct Case {
    const char* name;
    std::optional<QString> url;
    SourceType source;
  };
  const Case cases[] = {{"nothing to play from", std::nullopt, SourceType::local},
                        {"a drive that is not signed in", QStringLiteral("http://127.0.0.1:9/a.mp3"), SourceType::webdav}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Audio playing = Audio::empty();
    playing.id = 1;
    playing.hash = 501;
    playing.title = QStringLiteral("playing");
    playing.file = file;
    Audio next = Audio::empty();
    next.id = 2;
    next.hash = 502;
    next.title = QStringLiteral("next");
    next.url = c.url;
    next.sourceType = toIndex(c.source);
    LyricsWidget bar;
    grab(&bar, {400, 36});
    play_service::updatePlayList({playing, next}, 0);
    ASSERT_TRUE(waitUntil([&] { return shows(bar, QStringLiteral("second")); }));
    play_service::next();
    ASSERT_TRUE(waitUntil([&] { return lumo::playProvider().read().hash == 502; }));
    QTest::qWait(1000);
    EXPECT_FALSE(shows(bar, QStringLiteral("second")) || shows(bar, QStringLiteral("first")))
        << "the top bar kept the last track's line: " << (bar.tile() ? bar.tile()->texts().value(0).toStdString() : "");
    play_service::player().stop();
  }
}

// A new lyric shows its line of now at once, also while no position comes
// to move the bar on (a paused or stopped player).
TEST_F(LyricViewTest, TopBarTakesANewLyricAtOnceWithoutAPosition) {
  lumo::lyricProvider().set(toolOf(lumo::Lrc::fromLrcText(QStringLiteral("[00:00.00]old line"), lumo::lyricSeparator())));
  LyricsWidget bar;
  grab(&bar, {400, 36});
  ASSERT_TRUE(bar.tile() && bar.tile()->texts().value(0) == QLatin1String("old line"));
  lumo::lyricProvider().set(toolOf(lumo::Lrc::fromLrcText(QStringLiteral("[00:00.00]new line"), lumo::lyricSeparator())));
  EXPECT_TRUE(bar.tile() && bar.tile()->texts().value(0) == QLatin1String("new line"));
  lumo::lyricProvider().set(lumo::LyricTool::empty());
  EXPECT_FALSE(bar.tile() && bar.tile()->texts().value(0) == QLatin1String("new line"));
}

// The lyric page over the window hides the top bar while its own list moves
// the shared current line on; when the page closes, the bar shows the line
// of now at once, not the one it left (nor, for a bar built anew by a theme
// switch, nothing) until the next line comes.
TEST_F(LyricViewTest, TopBarLineComingBackShowsTheLineOfNow) {
  QTemporaryDir audio;
  const QString file = audio.filePath(QStringLiteral("six.wav"));
  ASSERT_TRUE(lumo::test::makeSine(file, 6.0));
  lumo::lyricProvider().set(toolOf(lumo::Lrc::fromLrcText(
      QStringLiteral("[00:00.00]first\n[00:01.00]second\n[00:02.00]third"), lumo::lyricSeparator())));
  auto& player = play_service::player();
  LyricsWidget bar;
  grab(&bar, {400, 36});
  player.setSource(file);
  auto shows = [](const LyricsWidget& w, const QString& text) {
    return w.tile() && w.tile()->texts().value(0) == text;
  };
  ASSERT_TRUE(waitUntil([&] { return shows(bar, QStringLiteral("first")); }));

  // The lyric page opens over it, and its list follows the song.
  bar.hide();
  auto page = shownView();
  ASSERT_TRUE(waitUntil([&] { return lyric_view::currentLyricIndex() == 2 && player.position() > 2500; }, 20000));
  player.pause();
  page->hide();
  bar.show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(shows(bar, QStringLiteral("third"))) << "the bar kept the line it left";

  LyricsWidget rebuilt;
  grab(&rebuilt, {400, 36});
  EXPECT_TRUE(shows(rebuilt, QStringLiteral("third"))) << "a bar built anew shows nothing until the next line";
  player.stop();
}

// The list is one widget whatever the lyric's length, and a paint draws the
// lines on screen only: the longest lyric the cache lets in opens and
// scrolls as a short one does.
TEST_F(LyricViewTest, ALongLyricIsOneWidgetThatPaintsOnlyTheLinesOnScreen) {
  QString text;
  for (int i = 0; i < lyric_service::kMaxLyricLines; ++i)
    text += QStringLiteral("[%1:%2.%3]第 %4 行\n")
                .arg(i / 6000, 2, 10, QLatin1Char('0'))
                .arg(i / 100 % 60, 2, 10, QLatin1Char('0'))
                .arg(i % 100, 2, 10, QLatin1Char('0'))
                .arg(i);
  lumo::lyricProvider().set(toolOf(lumo::Lrc::fromLrcText(text)));
  auto view = shownView({700, 600});
  ASSERT_EQ(view->lineCount(), lyric_service::kMaxLyricLines);
  EXPECT_TRUE(view->findChildren<QWidget*>().isEmpty());
  for (const qint64 position : {qint64(0), qint64(100000), qint64(199990)}) {
    SCOPED_TRACE(position);
    const int laidOutBefore = view->linesLaidOut();
    view->updateLyricIndex(false, position);
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitUntil([&] { return !view->isScrolling(); }));
    view->repaint();
    // 600 px of lines about 75 px tall, one cut at each end.
    EXPECT_GT(view->linesLastPainted(), 0);
    EXPECT_LE(view->linesLastPainted(), 12);
    const int index = lyric_view::currentLyricIndex();
    EXPECT_NEAR(view->tileTop(index), 0.4 * (view->height() - view->rowRect(index).height()), 1.0);
    // Laid out: the lines around the current one and those the scroll's
    // last screenful showed, not the lines between nor the whole lyric.
    EXPECT_LE(view->linesLaidOut() - laidOutBefore, 100);
  }
}

// Lines not laid out yet count with an estimated height; as they come on
// screen they take their own, and what shows stays in place: a wheel notch
// moves every shown line by the notch, however the lines above it wrap.
TEST_F(LyricViewTest, LinesLaidOutAsTheyComeNearKeepTheShownLinesInPlace) {
  QString text;
  for (int i = 0; i < 2000; ++i) {
    // A line alone, with one translation or with two: estimates are wrong
    // for most lines.
    QStringList parts{QStringLiteral("第 %1 行").arg(i)};
    for (int t = 0; t < i % 3; ++t) parts << QStringLiteral("翻译 %1").arg(t);
    text += QStringLiteral("[%1:%2.%3]").arg(i / 6000, 2, 10, QLatin1Char('0'))
                .arg(i / 100 % 60, 2, 10, QLatin1Char('0'))
                .arg(i % 100, 2, 10, QLatin1Char('0')) +
            parts.join(lumo::lyricSeparator()) + QLatin1Char('\n');
  }
  lumo::lyricProvider().set(toolOf(lumo::Lrc::fromLrcText(text, lumo::lyricSeparator())));
  auto view = shownView({700, 600});
  view->updateLyricIndex(false, 15 * 1000);
  QCoreApplication::processEvents();
  ASSERT_TRUE(waitUntil([&] { return !view->isScrolling(); }));
  const int laidOut = view->linesLaidOut();
  EXPECT_LE(laidOut, 200);
  for (int step = 0; step < 60; ++step) {
    SCOPED_TRACE(step);
    int line = 0;
    while (line + 1 < view->lineCount() && view->rowRect(line).bottom() < 300) ++line;
    const int top = view->rowRect(line).top();
    QWheelEvent up(QPointF(350, 300), view->mapToGlobal(QPointF(350, 300)), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.get(), &up);
    view->repaint();
    ASSERT_EQ(view->rowRect(line).top(), top + 120);
  }
  EXPECT_GT(view->linesLaidOut(), laidOut);
}

// The sung line of the list lights each word over its sung share, and a
// new position repaints only the words whose fill changed.
TEST_F(LyricViewTest, TheSungLineOfTheListLightsItsWordsAsTheyAreSung) {
  lumo::lyricProvider().set(toolOf(lumo::Qrc::fromQrcText(QStringLiteral(
      "[0,4000]一二(0,1000)WWWWWWWW(1000,1000)三四(2000,1000)\n[5000,1000]next(5000,1000)"))));
  auto view = shownView({700, 600});
  ASSERT_TRUE(waitUntil([&] { return !view->isScrolling(); }));
  ASSERT_EQ(view->currentRow(), 0);
  const LyricLineLook& look = view->look(0);
  ASSERT_EQ(look.shows(), LyricLineLook::Shows::syncCurrent);
  view->setPosition(1250);
  const QImage img = view->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  save(img, QStringLiteral("list_words_quarter"));
  const QPointF origin = view->rowRect(0).topLeft() + look.wordOrigin(view->width());
  const QRect w = look.wordRow()->wordRect(1).translated(origin).toRect();
  const int quarter = w.left() + w.width() / 4;
  // Lit left of the quarter, faint (0.1) right of it; the word before lit, the one after faint.
  EXPECT_GE(maxLevel(img, QRect(w.left(), w.top(), quarter - w.left() - 2, w.height())), 230);
  EXPECT_LE(maxLevel(img, QRect(quarter + 2, w.top(), w.right() - quarter - 2, w.height())), 0.1 * 255 + 3);
  EXPECT_GE(maxLevel(img, look.wordRow()->wordRect(0).translated(origin).toRect()), 230);
  EXPECT_LE(maxLevel(img, look.wordRow()->wordRect(2).translated(origin).toRect()), 0.1 * 255 + 3);
  // The next line, not sung yet, is dim.
  EXPECT_LE(maxLevel(img, view->rowRect(1)), 0.3 * 255 + 3);

  // From 1250 to 1400 ms only the second word's fill moves, and only it is painted.
  lumo::test::PaintSpy paints(view.get());
  QCoreApplication::processEvents();
  paints.clear();
  view->setPosition(1400);
  ASSERT_TRUE(waitUntil([&] { return !paints.regions.isEmpty(); }));
  const QRect word = look.wordRow()->wordRect(1).translated(origin).toAlignedRect().adjusted(-2, -2, 2, 2);
  const QRect painted = paints.painted().boundingRect();
  EXPECT_TRUE(word.contains(painted)) << painted.x() << "," << painted.width();
  EXPECT_EQ(view->linesLastPainted(), 1);
}

// A word's fill copies between two pictures of the sung line, drawn once
// (before its first word, after its last), through the clips the line's
// own painting lights the words through: the same pixels at every
// position, forwards and back, however many fills came before.
TEST_F(LyricViewTest, AWordFillCopiesBetweenTwoPicturesOfTheSungLine) {
  lumo::lyricProvider().set(toolOf(lumo::Qrc::fromQrcText(QStringLiteral(
      "[0,4000]一二(0,1000)WWWWWWWW(1000,1000)三四(2000,1000)\n[5000,1000]next(5000,1000)"))));
  auto view = shownView({700, 600});
  ASSERT_TRUE(waitUntil([&] { return !view->isScrolling(); }));
  ASSERT_EQ(view->currentRow(), 0);
  const LyricLineLook& look = view->look(0);
  ASSERT_EQ(look.shows(), LyricLineLook::Shows::syncCurrent);
  view->repaint();
  const int drawn = view->sungLineDrawnCount();
  EXPECT_GE(drawn, 1);
  const QSize size = view->rowRect(0).size();
  for (const qint64 position : {qint64(0), qint64(300), qint64(1250), qint64(1400), qint64(2999), qint64(3500),
                                qint64(1100), qint64(-50), qint64(2500)}) {
    SCOPED_TRACE(position);
    view->setPosition(position);
    view->repaint();
    QImage expected(view->sungLinePicture().size(), QImage::Format_ARGB32_Premultiplied);
    expected.setDevicePixelRatio(view->sungLinePicture().devicePixelRatio());
    expected.fill(Qt::transparent);
    QPainter p(&expected);
    look.paint(p, size, position, Qt::white, Qt::white);
    p.end();
    EXPECT_TRUE(view->sungLinePicture() == expected);
  }
  EXPECT_EQ(view->sungLineDrawnCount(), drawn);
}

}  // namespace
