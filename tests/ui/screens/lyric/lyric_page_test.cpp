#include "ui/shared/window_tool.h"
#include "ui/screens/lyric/lyric_page.h"

#include "ui/shared/routers/router.h"
#include "ui/screens/lyric/lyric_view.h"
#include "ui/screens/lyric/lyrics_button.h"
#include "ui/screens/lyric/pointer_fade.h"
#include "ui/screens/now_playing/playlist_button.h"
#include "playback/volume.h"
#include "foundation/language.h"
#include "ui/kit/frame_clock.h"
#include "ui/kit/text_styles.h"

#include "ui/screens/lyric/lyric_fixture.h"
#include "ui/screens/shell/desk_app.h"
#include "library/audio_files.h"
#include "support/manual_clock.h"
#include "support/paint_spy.h"
#include "support/platform_fakes.h"
#include "support/ink.h"
#include "support/run_task.h"
#include "support/wait_until.h"
#include "ui/screens/now_playing/play_seek_widget.h"
#include "ui/shared/supply/color_by_image.h"
#include "foundation/placeholder_covers.h"

#include <QLabel>
#include <QLineEdit>
#include "ui/kit/material/button.h"
#include "ui/kit/material/paint.h"
#include <QTest>

using namespace lyric_test;
using lumo::test::waitUntil;

namespace {

class LyricPageTest : public LyricScreenTest {
 protected:
  void SetUp() override {
    LyricScreenTest::SetUp();
    lumo::playWidthProvider().set(300);
    rootRouter().reset();
    lyric_view::currentLyricIndex() = 0;
  }
  void TearDown() override {
    page.reset();
    lyrics_button::removeOverlay();
    QCoreApplication::processEvents();
    LyricScreenTest::TearDown();
  }
  LyricsPage* open(QSize size = {1124, 760}) {
    page = std::make_unique<LyricsPage>();
    grab(page.get(), size);
    clock.advance(0);
    QCoreApplication::processEvents();
    return page.get();
  }
  lumo::test::ManualClock clock{lumo::test::ManualClock::withDebouncer};
  std::unique_ptr<LyricsPage> page;
};

// A pointer move delivered to the widget under `at`, as Qt delivers one.
void moveMouse(QWidget* top, QPoint at) {
  QWidget* w = top->childAt(at);
  if (!w) w = top;
  QMouseEvent move(QEvent::MouseMove, QPointF(w->mapFrom(top, at)), QPointF(top->mapToGlobal(at)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &move);
}

material_color::MaterialSwatch swatch(QRgb rgb) { return ColorEx::material(QColor(rgb)); }

TEST_F(LyricPageTest, PaletteIsPaddedWithRandomColoursKeptOnRebuildOrCutToFour) {
  auto& colors = play_service::colorsProvider();
  const auto startColours = colors.read();
  colors.set({swatch(0xff112233), swatch(0xff445566)});
  const auto first = lyric_page::getColors();
  ASSERT_EQ(first.size(), 4);
  EXPECT_EQ(first[0], QColor(0xff112233));
  EXPECT_EQ(first[1], QColor(0xff445566));
  EXPECT_EQ(colors.read().size(), 4);  // kept in the provider
  EXPECT_EQ(lyric_page::getColors(), first);  // a rebuild keeps the two random ones
  colors.set({swatch(0xff000001), swatch(0xff000002), swatch(0xff000003), swatch(0xff000004), swatch(0xff000005)});
  const auto cut = lyric_page::getColors();
  EXPECT_EQ(cut, (QList<QColor>{QColor(0xff000001), QColor(0xff000002), QColor(0xff000003), QColor(0xff000004)}));
  EXPECT_EQ(colors.read().size(), 4);
  colors.set(startColours);
}

// "无歌词" lies over the moving background, whose colours come from the
// cover, not from the theme: it keeps a large text's contrast (3:1) with
// each of them in both themes, as drawn.
TEST_F(LyricPageTest, NoLyricStaysReadableOverLightAndDarkBackgroundsInBothThemes) {
  auto& colors = play_service::colorsProvider();
  const auto startColours = colors.read();
  struct Case {
    Brightness brightness;
    QRgb mesh[4];
  };
  const Case cases[] = {
      {Brightness::dark, {0xffd6e4ff, 0xffe0f2f1, 0xfffff3e0, 0xffc5cae9}},  // a light cover, a dark theme
      {Brightness::light, {0xff1a237e, 0xff263238, 0xff311b92, 0xff004d40}},  // a dark cover, a light theme
      {Brightness::dark, {0xff90caf9, 0xff81d4fa, 0xff80deea, 0xffb3e5fc}},  // light blue, as the theme's primary
      {Brightness::light, {0xff2196f3, 0xff1e88e5, 0xff42a5f5, 0xff1976d2}},  // the theme's own blue
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.brightness));
    Theme::instance().apply(themeFor(QColor(0xFF2196F3), c.brightness), false);
    colors.set({ColorEx::material(QColor(c.mesh[0])), ColorEx::material(QColor(c.mesh[1])),
                ColorEx::material(QColor(c.mesh[2])), ColorEx::material(QColor(c.mesh[3]))});
    auto* p = open();
    auto* none = qobject_cast<QLabel*>(p->noLyric());
    ASSERT_NE(none, nullptr);
    const QColor text = none->palette().color(QPalette::WindowText);
    for (const QColor& under : p->background()->colors())
      EXPECT_GE(kit::contrastRatio(text, under), 3.0) << text.name().toStdString() << " on " << under.name().toStdString();
    // As drawn: the glyphs stand out from the background around them.
    const QImage shot = p->grab(QRect(none->mapTo(p, QPoint(0, 0)), none->size())).toImage();
    const QColor ground = shot.pixelColor(2, 2);
    double best = 1;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) best = std::max(best, kit::contrastRatio(shot.pixelColor(x, y), ground));
    EXPECT_GE(best, 3.0);
    save(p->grab().toImage(), QStringLiteral("page_no_lyric_%1").arg(int(&c - cases)));
    page.reset();
  }
  Theme::instance().apply(themeFor(QColor(0xFF2196F3), Brightness::light), false);
  colors.set(startColours);
}

// The "词" button is round in Chinese; its English text ("Lrc") is wider
// than the circle, and the button grows to hold it whole.
TEST_F(LyricPageTest, TheLyricSearchButtonHoldsItsTextInBothLanguages) {
  for (const QString& choice : {language::kChinese, language::kEnglish}) {
    SCOPED_TRACE(choice.toStdString());
    ASSERT_TRUE(language::install(choice));
    auto* p = open();
    auto* button = p->findChild<LyricsButton*>();
    ASSERT_NE(button, nullptr);
    const QString text = QCoreApplication::translate("Lyrics", "词");
    const int advance = QFontMetrics(TextStyles::userTitle().font()).horizontalAdvance(text);
    EXPECT_EQ(button->height(), 32);
    EXPECT_GE(button->width(), advance + 12) << text.toStdString();
    if (choice == language::kChinese) {
      EXPECT_EQ(button->width(), 32);
    }
    // The text lies inside the button's drawn shape.
    EXPECT_TRUE(button->rect().contains(button->button()->geometry()));
    page.reset();
  }
  language::install(language::kChinese);
}

TEST_F(LyricPageTest, NoLyricShowsItsTextAndALoadedLyricShowsTheList) {
  auto* p = open();
  ASSERT_NE(p->noLyric(), nullptr);
  EXPECT_EQ(qobject_cast<QLabel*>(p->noLyric())->text(), QStringLiteral("无歌词"));
  EXPECT_EQ(p->lyricView(), nullptr);
  const QImage shot = p->grab().toImage();
  save(shot, QStringLiteral("page_no_lyric"));
  // The four-colour background fills the page.
  EXPECT_NE(shot.pixelColor(5, 5), QColor(Qt::black));
  EXPECT_FALSE(p->background()->isMoving());  // nothing plays
  lumo::lyricProvider().set(toolOf(lumo::Qrc::fromQrcText(
      QStringLiteral("[0,3000]Hel(0,1500)lo(1500,1500)\n[3000,9000]\n[12000,2000]world(12000,2000)"),
      QStringLiteral("[00:00.00]你好\n[00:12.00]世界"))));
  QCoreApplication::processEvents();
  ASSERT_NE(p->lyricView(), nullptr);
  clock.advance(0);
  QCoreApplication::processEvents();
  EXPECT_EQ(p->lyricView()->lineCount(), 3);
  EXPECT_LE(p->lyricView()->width(), 600);
  ASSERT_TRUE(waitUntil([&] { return !p->lyricView()->isScrolling(); }));
  save(p->grab().toImage(), QStringLiteral("page_lyric"));
  // The gap line of 9 s shows its dots while current.
  p->lyricView()->updateLyricIndex(false, 4000);
  QCoreApplication::processEvents();
  EXPECT_EQ(p->lyricView()->currentRow(), 1);
  EXPECT_NE(p->lyricView()->gapController(), nullptr);
  ASSERT_TRUE(waitUntil([&] { return !p->lyricView()->isScrolling(); }));
  save(p->grab().toImage(), QStringLiteral("page_gap"));
}

TEST_F(LyricPageTest, CoverAndControlsHaveTheirSizes) {
  auto* p = open();
  EXPECT_EQ(p->cover()->size(), QSize(450, 450));
  EXPECT_EQ(p->opWidget()->height(), 260);
  auto* play = p->opWidget()->findChild<QWidget*>(QStringLiteral("playButton"));
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->size(), QSize(56, 56));
  auto* lyrics = p->opWidget()->findChild<LyricsButton*>();
  ASSERT_NE(lyrics, nullptr);
  EXPECT_EQ(lyrics->size(), QSize(32, 32));
  EXPECT_NE(p->opWidget()->findChild<QWidget*>(QStringLiteral("PlaySeekWidget")), nullptr);
}

// "词", the queue button's icon and the open search panel's field are made
// once with the page; they take each new theme's colours all the same.
TEST_F(LyricPageTest, TheLyricAndQueueButtonsAndTheSearchFieldTakeEachNewThemesColours) {
  auto* p = open();
  auto* lyrics = p->opWidget()->findChild<LyricsButton*>();
  ASSERT_NE(lyrics, nullptr);
  lyrics->choose();
  auto* panel = qobject_cast<LyricSearchPanel*>(lyrics_button::lyricsOverlayEntryProvider().read().data());
  ASSERT_NE(panel, nullptr);
  auto* lyricsButton = lyrics->findChild<kit::Button*>(QStringLiteral("lyricsButton"));
  auto* queueButton = p->opWidget()->findChild<kit::Button*>(QStringLiteral("playlistButton"));
  ASSERT_NE(lyricsButton, nullptr);
  ASSERT_NE(queueButton, nullptr);
  auto holds = [](const QImage& image, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y).rgb() == colour.rgb()) return true;
    return false;
  };
  const AppTheme before = Theme::instance().current();
  for (const QColor seed : {QColor(0xE5, 0x39, 0x35), QColor(0x43, 0xA0, 0x47)}) {
    Theme::instance().apply(themeFor(seed, Brightness::light), false);
    const auto& s = Theme::scheme();
    EXPECT_EQ(lyricsButton->foregroundColor(), s.primary) << seed.name().toStdString();
    EXPECT_TRUE(holds(queueButton->grab().toImage(), s.primary)) << seed.name().toStdString();
    EXPECT_TRUE(panel->field()->styleSheet().contains(s.outline.name())) << seed.name().toStdString();
  }
  Theme::instance().apply(before, false);
}

TEST_F(LyricPageTest, VolumeSliderShowsZeroWhileMuted) {
  auto& volume = lumo::volumeProvider().notifier();
  volume.setVolume(std::nullopt, 60);
  if (volume.muted()) volume.toggleMute();
  auto* p = open();
  auto* slider = p->opWidget()->findChild<SeekSlider*>(QStringLiteral("volumeSlider"));
  ASSERT_NE(slider, nullptr);
  EXPECT_DOUBLE_EQ(slider->value(), 0.6);
  volume.toggleMute();
  QCoreApplication::processEvents();
  EXPECT_DOUBLE_EQ(slider->value(), 0.0);
  volume.toggleMute();
  QCoreApplication::processEvents();
  EXPECT_DOUBLE_EQ(slider->value(), 0.6);
}

// A press on the volume slider sets the value under the pointer (it used to
// step 10 towards it), its thumb is the 12 px one of the app's other
// sliders, and a bubble over the thumb shows the value while it is held.
TEST_F(LyricPageTest, VolumeSliderGoesWhereItIsPressedAndShowsTheValueWhileHeld) {
  auto& volume = lumo::volumeProvider().notifier();
  volume.setVolume(std::nullopt, 60);
  if (volume.muted()) volume.toggleMute();
  // Mid tones, not random ones: the white of thumb and bubble is looked for.
  play_service::colorsProvider().set({swatch(0xFF3F51B5), swatch(0xFFE91E63), swatch(0xFF00796B), swatch(0xFF795548)});
  auto* p = open();
  auto* slider = p->opWidget()->findChild<SeekSlider*>(QStringLiteral("volumeSlider"));
  ASSERT_NE(slider, nullptr);
  auto xOf = [&](double v) {
    for (int x = 0; x < slider->width(); ++x)
      if (slider->valueAt(x + 0.5) >= v) return x;
    return slider->width() - 1;
  };
  const int y = slider->height() - 14;  // on the track
  auto at = [&](int x) { return slider->mapTo(p, QPoint(x, y)); };
  const QImage before = p->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The thumb: a white disc 12 px across over a 4 px track.
  int thumb = 0;
  for (int dy = -10; dy <= 10; ++dy)
    if (qGray(before.pixel(at(xOf(0.6)) + QPoint(0, dy))) > 235) ++thumb;
  EXPECT_GE(thumb, 10) << "the thumb is " << thumb << " px high";

  QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(xOf(0.25), y));
  EXPECT_EQ(volume.value(), 25);
  EXPECT_TRUE(slider->isDragging());
  QMouseEvent move(QEvent::MouseMove, QPointF(xOf(0.8), y), QPointF(slider->mapToGlobal(QPoint(xOf(0.8), y))),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(slider, &move);
  EXPECT_EQ(volume.value(), 80);
  ASSERT_TRUE(slider->label().has_value());
  EXPECT_EQ(*slider->label(), QStringLiteral("80"));
  QCoreApplication::processEvents();
  const QImage held = p->grab().toImage().convertToFormat(QImage::Format_RGB32);
  save(held, QStringLiteral("page_volume_held"));
  QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(xOf(0.8), y));
  EXPECT_FALSE(slider->isDragging());
  EXPECT_EQ(volume.value(), 80);
  QCoreApplication::processEvents();
  const QImage released = p->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The bubble: white over the thumb, above the track, only while held.
  auto whiteAbove = [&](const QImage& shot) {
    int n = 0;
    const QPoint thumbAt = at(xOf(0.8));
    for (int dy = -40; dy <= -16; ++dy)
      for (int dx = -8; dx <= 8; ++dx)
        if (qGray(shot.pixel(thumbAt + QPoint(dx, dy))) > 235) ++n;
    return n;
  };
  EXPECT_GT(whiteAbove(held), 100) << "no bubble while held";
  EXPECT_LT(whiteAbove(released), 10) << "the bubble stays after release";
}

TEST_F(LyricPageTest, CloseButtonShowsOnMovementAndFadesTwoSecondsAfter) {
  auto* p = open();
  EXPECT_FALSE(p->controls()->isShowing());
  EXPECT_FALSE(p->closeButton()->isVisible());
  const QImage hidden = p->grab().toImage();
  save(hidden, QStringLiteral("page_controls_hidden"));
  moveMouse(p, QPoint(600, 400));
  EXPECT_TRUE(p->controls()->isShowing());
  ASSERT_TRUE(waitUntil([&] { return !p->controls()->isRunning(); }));
  EXPECT_TRUE(p->closeButton()->isVisible());
  EXPECT_EQ(p->closeButton()->pos(), QPoint(24, 24));
  save(p->grab().toImage(), QStringLiteral("page_controls_shown"));
  clock.advance(1999);
  EXPECT_TRUE(p->controls()->isShowing());
  clock.advance(1);
  EXPECT_FALSE(p->controls()->isShowing());
  ASSERT_TRUE(waitUntil([&] { return !p->closeButton()->isVisible(); }));
}

TEST_F(LyricPageTest, RightClickAndBackButtonLeaveThePageAndCloseThePanels) {
  for (Qt::MouseButton button : {Qt::RightButton, Qt::BackButton}) {
    rootRouter().reset();
    rootRouter().go(QStringLiteral("lyric"));
    ASSERT_EQ(rootRouter().currentLocation(), QStringLiteral("/lyric"));
    auto* p = open();
    p->opWidget()->findChild<LyricsButton*>()->choose();
    ASSERT_NE(lyrics_button::lyricsOverlayEntryProvider().read().data(), nullptr);
    auto* queue = p->opWidget()->findChild<PlaylistButton*>();
    ASSERT_NE(queue, nullptr);
    queue->click();
    QCoreApplication::processEvents();
    ASSERT_NE(playlist_button::playlistOverlayEntryProvider().read().data(), nullptr);
    QWidget* target = p->childAt(QPoint(900, 100));
    ASSERT_NE(target, nullptr);
    const QPoint at = target->mapFrom(p, QPoint(900, 100));
    QTest::mousePress(target, button, {}, at);
    QTest::mouseRelease(target, button, {}, at);
    clock.advance(200);
    EXPECT_EQ(rootRouter().currentLocation(), QStringLiteral("/")) << int(button);
    EXPECT_EQ(lyrics_button::lyricsOverlayEntryProvider().read().data(), nullptr) << int(button);
    EXPECT_EQ(playlist_button::playlistOverlayEntryProvider().read().data(), nullptr) << int(button);
    page.reset();
  }
}

TEST_F(LyricPageTest, DragFromTheWindowsTopStripMovesTheWindow) {
  QStringList journal;
  lumo::test::FakeWindowHost host(&journal);
  lumo::test::FakeScreens screens;
  host.position = QPoint(0, 0);
  host.setSize(QSize(1124, 760));
  const auto shellHost = window_tool::host().scoped({&host, &screens});
  struct Case {
    QPoint cursor;
    bool moves;
  };
  for (const Case c : {Case{QPoint(900, 20), true}, Case{QPoint(900, 300), false}}) {
    journal.clear();
    screens.cursor = c.cursor;
    auto* p = open();
    QWidget* target = p->childAt(c.cursor);
    ASSERT_NE(target, nullptr);
    QTest::mousePress(target, Qt::LeftButton, {}, target->mapFrom(p, c.cursor));
    const QPoint to = c.cursor + QPoint(80, 0);
    QMouseEvent move(QEvent::MouseMove, QPointF(target->mapFrom(p, to)), QPointF(p->mapToGlobal(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFrom(p, to));
    clock.advance(1000);
    EXPECT_EQ(journal.contains(QStringLiteral("window.startDragging")), c.moves) << c.cursor.y();
    page.reset();
  }
}

// A track without a cover under the dark theme: the background takes the
// light placeholder's colours, and the dark theme's light text of the seek
// block vanished into it.
TEST_F(LyricPageTest, WithoutACoverInTheDarkThemeTheSeekBlocksTextStandsOut) {
  Theme::instance().apply(themeFor(QColor(0xFF2196F3), Brightness::dark), false);
  play_service::colorsProvider().set({});
  // What the player does for a track without a cover.
  lumo::test::runTask(colorByImage(lumo::kSmallPlaceholderCover));
  ASSERT_FALSE(play_service::colorsProvider().read().isEmpty());
  Audio a = Audio::empty();
  a.title = QStringLiteral("没有封面的歌");
  a.artist = QStringLiteral("歌手");
  lumo::playProvider().set(a);
  lumo::playerDurationProvider().set(180000);
  lumo::playerPositionProvider().set(65000);
  auto* p = open();
  PlaySeekWidget* seek = p->opWidget()->seek();
  const QRect block(seek->mapTo(p, QPoint(0, 0)), seek->size());
  const int timeTop = block.bottom() + 1 - 28 - 20;  // above the slider
  const double title = lumo::test::inkContrast(p, seek, QRect(block.left(), block.top(), block.width(), timeTop - block.top()));
  const double times = lumo::test::inkContrast(p, seek, QRect(block.left(), timeTop, block.width(), 20));
  save(p->grab().toImage(), QStringLiteral("page_dark_no_cover"));
  lumo::playProvider().set(Audio::empty());
  lumo::playerDurationProvider().set(0);
  lumo::playerPositionProvider().set(0);
  EXPECT_GE(title, 4.5) << "title and artist";
  EXPECT_GE(times, 3.0) << "elapsed and remaining time";
}

// The background makes a new image once in each run of six frames of the
// eye's clock, in whichever frame of the run it hears of first: a late
// wake-up that skips the sixth frame does not hold it still for a run.
TEST_F(LyricPageTest, TheBackgroundMovesOnceEachRunOfFramesThoughItsFirstFrameWasSkipped) {
  MeshBackground background({Qt::red, Qt::green, Qt::blue, Qt::yellow});
  background.setAttribute(Qt::WA_DontShowOnScreen);
  background.resize(240, 160);
  background.show();
  play_service::playerStatesProvider().set({true, play_service::ProcessingState::ready});
  ASSERT_TRUE(background.isMoving());
  QCoreApplication::processEvents();
  lumo::test::PaintSpy paints(&background);
  // Frames told by hand; only the repaints they ask for are delivered (no
  // timer runs meanwhile, so the clock's own frames stay out).
  const qint64 run = kit::frameClock().frame() / MeshBackground::kClockFramesPerFrame + 1;
  const qint64 frames = MeshBackground::kClockFramesPerFrame;
  struct Step {
    qint64 frame;
    bool repaints;
  };
  const Step steps[] = {
      {run * frames + 1, true},         // the run's first frame was skipped
      {run * frames + 2, false},        // the same run
      {(run + 1) * frames + 3, true},   // the next run
      {(run + 1) * frames + 5, false},
      {(run + 2) * frames, true},       // a run's first frame itself
  };
  for (const Step& step : steps) {
    paints.clear();
    Q_EMIT kit::frameClock().ticked(step.frame);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    EXPECT_EQ(!paints.regions.isEmpty(), step.repaints) << step.frame - run * frames;
  }
  play_service::playerStatesProvider().set({});
  EXPECT_FALSE(background.isMoving());
}

// What moves on the page moves only while the player plays: the background,
// the sung line's word fill and a gap's breathing dots. Paused, the page
// stands still and costs nothing; playing again, all go on.
TEST_F(LyricPageTest, TheBackgroundAndTheSungLineMoveOnlyWhileThePlayerPlays) {
  QTemporaryDir audio;
  const QString file = audio.filePath(QStringLiteral("long.wav"));
  ASSERT_TRUE(lumo::test::makeSine(file, 30.0));
  lumo::lyricProvider().set(toolOf(lumo::Qrc::fromQrcText(
      QStringLiteral("[0,20000]一(0,5000)二(5000,5000)三(10000,5000)四(15000,5000)\n[20000,9000]\n[29000,1000]end(29000,1000)"))));
  auto* p = open();
  ASSERT_NE(p->lyricView(), nullptr);
  auto* view = p->lyricView();
  ASSERT_EQ(view->currentRow(), 0);
  EXPECT_FALSE(p->background()->isMoving());
  EXPECT_FALSE(view->sampler()->isActive());

  auto& player = play_service::player();
  player.setSource(file);
  ASSERT_TRUE(waitUntil([&] { return play_service::playerStatesProvider().read().playing; }));
  EXPECT_TRUE(p->background()->isMoving());
  EXPECT_TRUE(view->sampler()->isActive());
  ASSERT_TRUE(waitUntil([&] { return view->shownPosition() > 0; })) << "the word fill does not follow the song";

  player.pause();
  ASSERT_TRUE(waitUntil([&] { return !play_service::playerStatesProvider().read().playing; }));
  EXPECT_FALSE(p->background()->isMoving());
  EXPECT_FALSE(view->sampler()->isActive());

  // The gap's dots: shown while current, breathing only while playing.
  player.seek(21000);
  ASSERT_TRUE(waitUntil([&] { return view->gapController() != nullptr; }));
  EXPECT_FALSE(play_service::playerStatesProvider().read().playing);
  EXPECT_FALSE(view->gapController()->isTicking());
  player.play();
  ASSERT_TRUE(waitUntil([&] { return play_service::playerStatesProvider().read().playing; }));
  EXPECT_TRUE(p->background()->isMoving());
  ASSERT_NE(view->gapController(), nullptr);
  EXPECT_TRUE(view->gapController()->isTicking());
  player.stop();
}

}  // namespace
