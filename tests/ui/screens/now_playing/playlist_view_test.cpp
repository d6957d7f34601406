/*
 * Exercises the queue view: drops, header buttons, row menu, locating and painting. The tests fill
 * the shared playListProvider, act through the list's own entry points or through Qt events sent
 * by hand, and compare the rows on screen with the stored queue, since a change has to reach both.
 * Delays run on a manual clock. Painting is judged by counting non-transparent pixels in an image
 * or by recording which region of the viewport gets repainted.
 */
#include "ui/screens/now_playing/playlist_view.h"

#include "ui/shared/track_payload.h"
#include "ui/kit/material/animate_count.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/menu.h"
#include "ui/kit/theme.h"
#include "ui/shared/widgets/play_wave.h"
#include "ui/screens/now_playing/playlist_widget.h"
#include "ui/screens/now_playing/save_playlist.h"
#include "play_list_fixture.h"
#include "support/paint_spy.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QPaintEvent>
#include <QFontMetricsF>
#include <QMimeData>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QScrollBar>
#include <QTest>
#include <QUrl>

namespace {

using lumo::test::waitUntil;

class PlayViewTest : public lumo::test::PlayListFixture {
 protected:
  void SetUp() override {
    PlayListFixture::SetUp();
    view = std::make_unique<PlayView>();
    view->resize(248, 500);
    view->show();
  }
  void TearDown() override {
    view.reset();
    PlayListFixture::TearDown();
  }
  // Replaces the whole queue, one track per letter, so "ABC" gives three rows.
  void queue(const QString& names, bool playable = false) {
    lumo::playListProvider().notifier().set(tracks(names, playable), false);
  }
  // Comes from the list's rows, while queued() reads the provider; a drop that changed just one of
  // the two would show as a difference.
  QString shown() const { return titles(view->list()->rows()); }
  QString queued() const { return titles(lumo::playListProvider().read()); }
  std::unique_ptr<PlayView> view;
};

TEST_F(PlayViewTest, DragsWithinTheQueue) {
  struct Case {
    const char* name;
    QChar dragged;
    int onRow;  // -1: the free area
    const char* expected;
  };
  // A dragged row goes in front of the row it is dropped on: without A the queue is BCDE, and A
  // before D gives BCADE. B already stands before C, so that drop changes nothing. The free area
  // means the end.
  const Case cases[] = {
      {"A onto D", 'A', 3, "BCADE"},
      {"D onto A", 'D', 0, "DABCE"},
      {"B onto C keeps the order", 'B', 2, "ABCDE"},
      {"B onto the free area", 'B', -1, "ACDEB"},
  };
  for (const auto& c : cases) {
    queue("ABCDE");
    // The letter's distance from 'A' is its row, which holds because the queue is filled afresh
    // for each case.
    const Audio dragged = view->list()->rows()[c.dragged.unicode() - 'A'];
    view->list()->dropPayload(TrackPayload::ready({dragged}), c.onRow);
    EXPECT_EQ(shown(), c.expected) << c.name;
    EXPECT_EQ(queued(), c.expected) << c.name;
  }
}

TEST_F(PlayViewTest, ATrackFromAnotherScreenLandsAtTheRowItIsDroppedOn) {
  queue("ABCDE");
  Audio outside = track("X");
  outside.category = 0;  // a library row, not a queue row
  view->list()->dropPayload(TrackPayload::ready({outside}), 2);
  // Row 2 is C, and the new track goes in before it; nothing is taken out, as X was not queued.
  EXPECT_EQ(shown(), "ABXCDE");
  EXPECT_EQ(queued(), "ABXCDE");
}

TEST_F(PlayViewTest, APendingPayloadAppliesAtTheRowOfTheDropAndAFailedOneChangesNothing) {
  queue("ABCDE");
  auto later = TrackPayload::pending();
  auto failing = TrackPayload::pending();
  // Neither payload has tracks yet, so both drops can only be remembered with their rows.
  view->list()->dropPayload(later, 1);
  view->list()->dropPayload(failing, 3);
  // Meanwhile the queue changes; the drop still means row 1.
  queue("ABCDEF");
  EXPECT_EQ(shown(), "ABCDEF");
  Audio x = track("X");
  x.category = 0;
  // X goes into the queue as it is now, with F in it, at the remembered row 1: AXBCDEF. The failed
  // drop at row 3 leaves no trace.
  later->resolve({x});
  failing->fail("the server went away");
  EXPECT_EQ(shown(), "AXBCDEF");
  EXPECT_EQ(queued(), "AXBCDEF");
}

TEST_F(PlayViewTest, DropsFromOtherProgramsAreRefused) {
  queue("ABC");
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(dir.filePath("x.mp3"))});
  QMimeData claims;
  // Carries the right format name but was not made by track_payload::mimeData, so the name alone
  // must not be enough.
  claims.setData(track_payload::kMimeType, "A");
  // A scroll area receives its drag and drop events through the viewport.
  QWidget* target = view->list()->viewport();
  const QPoint at(50, 10);
  for (QMimeData* foreign : {&files, &claims}) {
    QDragEnterEvent enter(at, Qt::CopyAction, foreign, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &enter);
    EXPECT_FALSE(enter.isAccepted());
    // Sent although the enter event was refused, to show that the drop handler refuses by itself
    // too.
    QDropEvent drop(QPointF(at), Qt::CopyAction, foreign, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &drop);
  }
  EXPECT_EQ(queued(), "ABC");

  // Our own payload through the same Qt events lands before the row under the pointer.
  Audio x = track("X");
  x.category = 0;
  // No QDrag takes this object over, so the test has to delete it.
  std::unique_ptr<QMimeData> ours(track_payload::mimeData(TrackPayload::ready({x})));
  QDragEnterEvent enter(at, Qt::CopyAction, ours.get(), Qt::LeftButton, {});
  QCoreApplication::sendEvent(target, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, ours.get(), Qt::LeftButton, {});
  QCoreApplication::sendEvent(target, &drop);
  EXPECT_EQ(queued(), "XABC");
}

TEST_F(PlayViewTest, ARowReleasedNowhereLeavesTheQueue) {
  // Real files, because removing the playing row starts the next track.
  queue("ABC", true);
  const QList<Audio> list = lumo::playListProvider().read();
  lumo::playProvider().set(list[1]);
  // Row 1 is B. Once it is gone C moves up to row 1 and plays, so the second call with the same
  // number removes C. No row follows then, and playback ends although A is still queued.
  view->list()->dragEndedNowhere(1);  // the playing row: the next one plays
  EXPECT_EQ(queued(), "AC");
  EXPECT_EQ(lumo::playProvider().read().title, "C");
  view->list()->dragEndedNowhere(1);  // the last one while it plays: the player stops
  EXPECT_EQ(queued(), "A");
  EXPECT_EQ(lumo::playProvider().read().hash, Audio::empty().hash);
}

TEST_F(PlayViewTest, RowsAreSixtyTwoPixelsAndCountFromOne) {
  queue("ABCDEFGHIJ");
  EXPECT_EQ(view->list()->visualRect(view->list()->model()->index(0)).height(), 62);
  // The counter is the index plus one, with a space in front and at least two digits: 0 gives "
  // 01", 122 gives " 123".
  EXPECT_EQ(playlist_widget::counterText(0), " 01");
  EXPECT_EQ(playlist_widget::counterText(9), " 10");
  EXPECT_EQ(playlist_widget::counterText(122), " 123");
  EXPECT_TRUE(view->header()->isVisible());
  EXPECT_FALSE(view->emptyView()->isVisible());
  EXPECT_EQ(view->counter()->value(), 10);
  lumo::playProvider().set(lumo::playListProvider().read()[1]);
  snapshot(view.get(), "queue_filled");
}

TEST_F(PlayViewTest, TheCountTakesThePrimaryColourOfEachNewTheme) {
  queue("ABC");
  // The theme is shared by the whole process, so it is kept here and put back at the end; EXPECT
  // goes on after a failure, so that line is still reached.
  const AppTheme before = Theme::instance().current();
  for (const QColor seed : {QColor(0xE5, 0x39, 0x35), QColor(0x43, 0xA0, 0x47)}) {
    Theme::instance().apply(themeFor(seed, Brightness::light), false);
    EXPECT_EQ(view->counter()->digitColor(), Theme::scheme().primary) << seed.name().toStdString();
  }
  Theme::instance().apply(before, false);
}

TEST_F(PlayViewTest, AnEmptyQueueSaysNoPlayingAndHasNoHeader) {
  // The fixture has already emptied the queue, so the view starts in this state.
  EXPECT_FALSE(view->header()->isVisible());
  EXPECT_TRUE(view->emptyView()->isVisible());
  snapshot(view.get(), "queue_empty");
  // The free area still takes a drop, and appends.
  Audio x = track("X");
  x.category = 0;
  view->list()->dropPayload(TrackPayload::ready({x}), -1);
  EXPECT_EQ(queued(), "X");
}

TEST_F(PlayViewTest, HiddenHeaderButtonsComeAndGoThroughTheSharedSlot) {
  // Taken before any hover event, so the show and hide delays run on this clock and can be tested
  // to the millisecond.
  lumo::test::ManualClock clock(lumo::test::ManualClock::withDebouncer);
  queue("ABC");
  QEvent enter(QEvent::Enter), leave(QEvent::Leave);
  // Entering locate shows them after 100 ms; leaving hides them 300 ms later.
  QCoreApplication::sendEvent(view->locateButton(), &enter);
  clock.advance(99);
  EXPECT_FALSE(view->isShown());
  clock.advance(1);
  EXPECT_TRUE(view->isShown());
  EXPECT_TRUE(view->shuffleButton()->isVisible());
  QCoreApplication::sendEvent(view->locateButton(), &leave);
  clock.advance(299);
  EXPECT_TRUE(view->isShown());
  clock.advance(1);
  EXPECT_FALSE(view->isShown());
  EXPECT_FALSE(view->shuffleButton()->isVisible());

  // Leaving shuffle hides them after 600 ms.
  QCoreApplication::sendEvent(view->locateButton(), &enter);
  clock.advance(100);
  // Entering shuffle replaces what was pending, and leaving it starts the longer delay: still
  // shown at 599 ms, gone at 600.
  QCoreApplication::sendEvent(view->shuffleButton(), &enter);
  QCoreApplication::sendEvent(view->shuffleButton(), &leave);
  clock.advance(599);
  EXPECT_TRUE(view->isShown());
  clock.advance(1);
  EXPECT_FALSE(view->isShown());

  // Moving on to another header button before then keeps them.
  QCoreApplication::sendEvent(view->locateButton(), &enter);
  clock.advance(100);
  QCoreApplication::sendEvent(view->locateButton(), &leave);
  // 200 of the 300 ms are over when the pointer reaches shuffle. Had the hiding not been
  // cancelled, it would fall within the next 1000 ms.
  clock.advance(200);
  QCoreApplication::sendEvent(view->shuffleButton(), &enter);
  clock.advance(1000);
  EXPECT_TRUE(view->isShown());
  EXPECT_TRUE(view->isHovered());
}

void sendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button) {
  // On a release Qt no longer counts the released button among those held, so the set is empty
  // then.
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

TEST_F(PlayViewTest, TheRowMenuSelectsTheRowAndItsDeleteTakesOnlyThatQueueRow) {
  queue("ABC");
  QWidget* viewport = view->list()->viewport();
  const QPoint second = view->list()->visualRect(view->list()->model()->index(1)).center();
  // Uses the middle of the row, so the press hits B whatever the row's height.
  sendMouse(viewport, QEvent::MouseButtonPress, second, Qt::RightButton);
  sendMouse(viewport, QEvent::MouseButtonRelease, second, Qt::RightButton);
  kit::MenuRoute* menu = kit::topMenu(view.get());
  ASSERT_NE(menu, nullptr);
  // ASSERT, because the fourth entry is taken by its index below.
  ASSERT_EQ(menu->entryWidgets().size(), 4);
  EXPECT_EQ(library::selectedProvider(MusicType::playlist).read()->title, "B");
  QWidget* remove = menu->entryWidgets()[3];
  sendMouse(remove, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
  sendMouse(remove, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::LeftButton);
  // The row goes first and the selection after it; either may happen later than the click, so both
  // are waited for.
  ASSERT_TRUE(waitUntil([&] { return queued() == "AC"; }));
  ASSERT_TRUE(waitUntil([&] { return !library::selectedProvider(MusicType::playlist).read().has_value(); }));
}

TEST_F(PlayViewTest, LoopModeCyclesOffOneAllOff) {
  queue("ABC");
  using lumo::LoopMode;
  auto& loop = lumo::playerLoopModeProvider();
  // The mode is shared state, so it is set to a known start; three clicks then make one full turn
  // back to off.
  loop.notifier().set(LoopMode::off);
  const LoopMode expected[] = {LoopMode::one, LoopMode::all, LoopMode::off};
  const char* icons[] = {"repeat_one", "repeat", "stop_circle_outlined"};
  for (int i = 0; i < 3; ++i) {
    view->loopButton()->click();
    EXPECT_EQ(loop.read(), expected[i]);
    EXPECT_EQ(view->loopButton()->property("icon").toString(), icons[i]);
    // The setting keeps the mode as the number of its enumerator.
    EXPECT_EQ(sReleaseMode().get(), int(expected[i]));
  }
}

TEST_F(PlayViewTest, LocateScrollsSixtyFourPixelsPerRowAndToTheTopWhenNotQueued) {
  // 26 rows of 62 px are far taller than the 500 px view, so the target of 320 can really be
  // reached.
  queue("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  auto* list = view->list();
  lumo::playProvider().set(lumo::playListProvider().read()[5]);
  view->locateButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !list->isLocating(); }));
  EXPECT_EQ(list->verticalScrollBar()->value(), 64 * 5);
  Audio elsewhere = track("Z");
  // Queued tracks have hashes from 1065 up, so this one counts as not queued even though a track
  // titled Z is in the list.
  elsewhere.hash = 1;
  lumo::playProvider().set(elsewhere);
  view->locateButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !list->isLocating(); }));
  EXPECT_EQ(list->verticalScrollBar()->value(), 0);
}

// A frame of the playing indicator repaints only the indicator's box; the
// row paints only what lies in it, not its cover and texts as well.
TEST_F(PlayViewTest, AFrameOfThePlayingIndicatorPaintsOnlyTheIndicator) {
  queue("ABC");
  lumo::playProvider().set(lumo::playListProvider().read()[1]);
  auto* list = view->list();
  auto* delegate = qobject_cast<QueueRowDelegate*>(list->itemDelegate());
  ASSERT_NE(delegate, nullptr);
  const QModelIndex index = list->model()->index(1);
  const QRect row = list->visualRect(index);
  QStyleOptionViewItem option;
  // The row is moved to the origin, so that its coordinates are those of the image.
  option.rect = QRect(QPoint(0, 0), row.size());
  // What a frame of the indicator repaints (see QueueListView).
  const QRect wave =
      playlist_widget::indicatorBox(QRectF(QPoint(0, 0), QSizeF(row.size()))).toAlignedRect().adjusted(-1, -1, 1, 1);
  auto paint = [&](const QRectF& dirty) {
    QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // An empty rectangle means the whole row. The delegate belongs to the list and keeps the
    // value, so it is cleared again after painting.
    delegate->setDirty(dirty);
    delegate->paint(&p, option, index);
    delegate->setDirty({});
    return image;
  };
  auto painted = [](const QImage& image, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) n += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return n;
  };
  const QImage whole = paint({});
  const QImage frame = paint(wave);
  // The part left of the indicator, where cover and texts lie.
  const QRect rest(0, 0, wave.left(), row.height());
  EXPECT_GT(painted(whole, rest), 100) << "the cover and the texts";
  // The count over the whole row equals the count inside the box, so no pixel outside it was
  // touched.
  EXPECT_EQ(painted(frame, QRect(QPoint(0, 0), row.size())), painted(frame, wave)) << "nothing outside the box";
  // Limiting the painting must not alter what is drawn inside the box; otherwise a frame would
  // leave a visible seam.
  EXPECT_EQ(whole.copy(wave), frame.copy(wave));
  EXPECT_GT(painted(frame, wave), 0) << "the indicator";

  // Over a whole turn of the bars' motion, the row's pixels outside the box
  // never change: a frame repaints all it changes.
  for (double phase = 0; phase < 3000; phase += 37) {
    QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      // The inner block ends the painter before the pixels are read.
      QPainter p(&image);
      // The bars get a strip kCounterWidth wide that ends 16 px before the row's right edge, at
      // the row's full height.
      play_wave::paint(p, QRectF(row.width() - 16 - playlist_widget::kCounterWidth, 0, playlist_widget::kCounterWidth,
                                 row.height()),
                       play_wave::Motion::valueAt(phase));
    }
    int outside = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) outside += !wave.contains(x, y) && qAlpha(image.pixel(x, y)) > 0;
    EXPECT_EQ(outside, 0) << phase;
  }
}

// Through the view itself: a frame of the motion repaints the playing row's
// bars and nothing else.
TEST_F(PlayViewTest, AFrameOfTheMotionRepaintsOnlyTheBarsOfThePlayingRow) {
  queue("ABC");
  lumo::playProvider().set(lumo::playListProvider().read()[1]);
  auto* list = view->list();
  // Lets the repaints caused by filling the queue finish first, or the spy would record them as
  // well.
  QApplication::processEvents();
  lumo::test::PaintSpy spy(list->viewport());
  // Stands in for one step of the motion, so nothing has to play.
  Q_EMIT play_wave::motion().changed();
  ASSERT_TRUE(waitUntil([&] { return !spy.regions.isEmpty(); }));
  const QRect row = list->visualRect(list->model()->index(1));
  const QRect box = playlist_widget::indicatorBox(QRectF(row)).toAlignedRect().adjusted(-1, -1, 1, 1);
  // Compared for equality, so repainting too little fails just as repainting too much does.
  EXPECT_EQ(spy.painted(), QRegion(box));
  list->viewport()->removeEventFilter(&spy);
}

// The number fits its place at the right of the row however many digits it
// has (drawn wider it was cut at the place's left edge); short numbers keep
// the style's size.
TEST_F(PlayViewTest, ALongRowNumberShrinksIntoItsPlace) {
  // The font for " 01", which serves as the full size that longer numbers are measured against.
  const QFont style = playlist_widget::counterFont(0);
  // Each index is one less than the number shown: 98 gives " 99" and 9'999'998 gives " 9999999".
  for (const int index : {0, 8, 98, 998, 99'998, 9'999'998}) {
    const QString text = playlist_widget::counterText(index);
    const QFont font = playlist_widget::counterFont(index);
    const double natural = QFontMetricsF(style).horizontalAdvance(text);
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(text), playlist_widget::kCounterWidth) << text.toStdString();
    // The measured width decides which rule applies, not the number of digits, so the test holds
    // for fonts of different widths.
    if (natural <= playlist_widget::kCounterWidth) {
      EXPECT_EQ(font, style) << text.toStdString();
    } else {
      EXPECT_LT(font.pixelSize(), style.pixelSize()) << text.toStdString();
    }
  }
}

}  // namespace
