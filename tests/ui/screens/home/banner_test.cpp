// The home banner's track-list card and its list chooser over a real
// library: which list shows as lists come and go, the carousel's turn in
// the shared debounce slot, drops on the title cloud, the buttons without
// lists, and the chooser panel.

#include "ui/screens/tracks/library_pages_fixture.h"
#include "foundation/timer.h"
#include "foundation/toast.h"
#include "ui/shared/widgets/text_field_dialog.h"
#include "ui/shared/track_payload.h"
#include "ui/kit/material/animate_count.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/menu.h"
#include "ui/screens/home/banner_widget.h"
#include "ui/screens/home/playlist_swiper.h"
#include "ui/screens/home/tracklist_button.h"
#include "lyrics/album_match.h"
#include "library/library_actions.h"
#include "support/manual_clock.h"
#include "ui/kit/material/card.h"
#include "ui/kit/text_styles.h"
#include "ui/shared/widgets/edge_fade.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QScrollBar>


namespace {

using namespace lumo::test;
using tracklist_button::tracklistIndexProvider;
using tracklist_button::tracklistOverlayEntryProvider;

// Exercises the home banner's track-list card over a real library. The index in
// tracklistIndexProvider picks the list, and the name bar, cover swiper, title cloud and chooser
// follow it. Tests make lists, place the banner and wait for the shown list's tracks before they
// act. The carousel's next turn is a pending call in the Debouncer's shared slot, so the tests
// about turns put that slot on a manual clock. Index, chooser overlay, open flag and slot outlive
// a banner, so the fixture resets them around each test.
class BannerTest : public LibraryPagesTest {
 protected:
  void SetUp() override {
    LibraryPagesTest::SetUp();
    tracklistIndexProvider().set(0);
    tracklist_button::removeOverlay();
    library::openListProvider().set(false);
  }
  // A turn still pending could fire after its card is gone or during the next test, so the slot is
  // emptied before the base fixture tears down.
  void TearDown() override {
    tracklist_button::removeOverlay();
    Debouncer::cancel();
    LibraryPagesTest::TearDown();
  }

  // Lists "L1".."Ln", list i holding i tracks.
  void makeLists(int n) {
    // Hashes run on from list to list, so all the tracks differ: for n = 3, L1 has 1, L2 has 2 and
    // 3, and L3 has 4 to 6. The growing lengths also tell the lists apart by size.
    qint64 hash = 1;
    for (int i = 1; i <= n; ++i) {
      QList<Audio> tracks;
      for (int k = 0; k < i; ++k, ++hash) tracks.append(track(QStringLiteral("L%1-T%2").arg(i).arg(k + 1), hash));
      runTask(db->insertCategory(QStringLiteral("L%1").arg(i), tracks));
    }
  }
  // Reads the lists afresh on each call. The -1 for an unknown name lets tests use this as a check
  // that a list exists or is gone.
  qint64 idOf(const QString& name) {
    for (const Category& c : runTask(db->getCategorys()))
      if (c.name == name) return c.id;
    return -1;
  }

  // Also sets card, which the other helpers and the tests read. Without lists no tracks are
  // delivered, so that part of the condition is skipped. EXPECT is used because a gtest ASSERT
  // cannot return from a function that has a result.
  BannerWidget* placeBanner(int lists) {
    auto* banner = place(new BannerWidget);
    banner->setGeometry(0, 0, 1000, BannerWidget::kHeight);
    card = banner->tracklist();
    EXPECT_TRUE(wait([&] { return card->playlists().size() == lists && (lists == 0 || card->tracksDelivered()); }));
    return banner;
  }
  QStringList cloudTexts() const {
    QStringList out;
    for (const auto& w : card->cloud()->words()) out.append(w.text);
    return out;
  }

  // Belongs to the banner placed last. A test that deletes its banner must place another before
  // using this again.
  TracklistWidget* card = nullptr;
};

TEST_F(BannerTest, TheShownIndexStaysWhileInsideTheNewListsAndElseGoesToTheFirst) {
  struct Case {
    int shown;
    QString deleted;
    int index;
    QString name;
  };
  // Two of three lists remain, at indexes 0 and 1. Index 2 falls outside and goes to 0, which is
  // L1. Index 1 is still inside and stays, but with L1 gone it now means L3.
  const Case cases[] = {
      {2, QStringLiteral("L2"), 0, QStringLiteral("L1")},
      {1, QStringLiteral("L1"), 1, QStringLiteral("L3")},
  };
  for (const Case& c : cases) {
    makeLists(3);
    auto* banner = placeBanner(3);
    tracklistIndexProvider().set(c.shown);
    runTask(db->deleteCategoryById(idOf(c.deleted)));
    ASSERT_TRUE(wait([&] { return card->playlists().size() == 2; }));
    EXPECT_EQ(tracklistIndexProvider().read(), c.index);
    EXPECT_EQ(card->nameBar()->text(), c.name);
    EXPECT_EQ(card->swiper()->index(), c.index);
    EXPECT_EQ(card->chooser()->totalText(), QStringLiteral("2"));
    delete banner;
    // Clears the remaining lists, so that the next case can make L1 to L3 again from nothing.
    for (const Category& l : runTask(db->getCategorys())) runTask(db->deleteCategoryById(l.id));
    tracklistIndexProvider().set(0);
  }
}

TEST_F(BannerTest, WithoutListsTheCardShowsTheSlogansAndItsButtonsDoNothing) {
  auto* banner = placeBanner(0);
  ASSERT_TRUE(wait([&] { return card->cloud()->words().size() == 12; }));
  EXPECT_EQ(cloudTexts(), banner::slogans());
  EXPECT_EQ(card->nameBar()->text(), QStringLiteral("暂无歌单"));
  EXPECT_EQ(card->swiper(), nullptr);
  EXPECT_NE(card->findChild<QWidget*>(QStringLiteral("coverPlaceholder")), nullptr);
  EXPECT_EQ(card->chooser()->totalText(), QStringLiteral("0"));
  // The counter shows the index plus one, and the index is 0 even without lists, so it reads 1 of
  // 0.
  EXPECT_EQ(card->chooser()->counter()->value(), 1);
  for (BannerIconBox* b : {card->menuButton(), card->favoriteButton(), card->playButton()}) {
    EXPECT_FALSE(b->isActive()) << b->objectName().toStdString();
    // The click goes to an inactive button on purpose: the checks below want no play request and
    // no menu from it.
    b->click();
  }
  EXPECT_TRUE(play.sets.isEmpty());
  EXPECT_EQ(kit::topMenu(window.get()), nullptr);
  EXPECT_FALSE(card->cloud()->dropsAccepted());
  const QImage image = snapshot(banner, QStringLiteral("banner_no_lists"));
  // The image is measured in device pixels, so the logical height is scaled by the pixel ratio
  // before comparing.
  EXPECT_EQ(image.height(), BannerWidget::kHeight * int(image.devicePixelRatio()));
}

// Narrow, the twelve slogans overflow the cloud: it scrolls without a bar,
// and its lower edge fades into the card it sits on.
TEST_F(BannerTest, AnOverflowingCloudShowsNoBarAndFadesIntoTheCard) {
  auto* banner = placeBanner(0);
  banner->setGeometry(0, 0, 420, BannerWidget::kHeight);
  ASSERT_TRUE(wait([&] { return card->cloud()->words().size() == 12; }));
  QScrollBar* bar = card->cloud()->verticalScrollBar();
  // A maximum above 0 means that the content is taller than the viewport, so the hidden bar below
  // is not hidden merely for lack of anything to scroll.
  ASSERT_TRUE(wait([&] { return bar->maximum() > 0; }));
  EXPECT_FALSE(bar->isVisible());
  auto* fade = card->cloud()->findChild<EdgeFade*>();
  ASSERT_NE(fade, nullptr);
  EXPECT_TRUE(fade->trailingShown());
  // Climbs to the nearest enclosing kit card, or to null when there is none, which the ASSERT then
  // reports.
  auto* holder = card->parentWidget();
  while (holder && !qobject_cast<kit::Card*>(holder)) holder = holder->parentWidget();
  ASSERT_NE(holder, nullptr) << "the track-list card sits on the kit's card";
  EXPECT_EQ(fade->colour(), static_cast<kit::Card*>(holder)->color());
  // If the card had the plain surface colour, the comparison before this one could not tell a fade
  // into the card from a fade into the page.
  EXPECT_NE(fade->colour(), Theme::scheme().surface);
  delete banner;
}

TEST_F(BannerTest, TheNameShrinksToFitDownToSixteenPixels) {
  BannerNameBar bar(window.get());
  bar.resize(216, 36);
  struct Case {
    QString text;
    double atMost, atLeast;
  };
  const Case cases[] = {
      {QStringLiteral("午后"), 20, 20},
      {QString(11, QChar(0x6B4C)), 19, 16},  // 11 CJK glyphs: too wide at 20, fits smaller
      {QString(40, QChar(0x6B4C)), 16, 16},  // never below 16: cut instead
  };
  for (const Case& c : cases) {
    bar.setText(c.text);
    // Where the two bounds are equal the size is exact. The middle case allows a range, because
    // glyph widths depend on the font in use.
    EXPECT_LE(bar.fittedSize(), c.atMost) << c.text.size();
    EXPECT_GE(bar.fittedSize(), c.atLeast) << c.text.size();
  }
}

TEST_F(BannerTest, TitlesTakeRandomLooksWithinTheirBoundsInListOrder) {
  makeLists(3);
  auto* banner = placeBanner(3);
  // Index 2 is L3, whose three titles must appear in list order. Their looks are random, so the
  // loop below can only check ranges.
  tracklistIndexProvider().set(2);
  ASSERT_TRUE(wait([&] { return cloudTexts() == QStringList({"L3-T1", "L3-T2", "L3-T3"}); }));
  for (const auto& w : card->cloud()->words()) {
    EXPECT_GE(w.size, 12);
    EXPECT_LE(w.size, 30);
    EXPECT_GE(w.opacity, 0.3);
    EXPECT_LE(w.opacity, 1.0);
    EXPECT_TRUE(w.weight == 400 || w.weight == 500 || w.weight == 600 || w.weight == 700);
    ASSERT_TRUE(w.track.has_value());
  }
  EXPECT_EQ(card->nameBar()->text(), QStringLiteral("L3"));
  EXPECT_TRUE(card->menuButton()->isActive());
  snapshot(banner, QStringLiteral("banner_lists"));
}

TEST_F(BannerTest, ADropAddsOnlyNewTracksAndOnlyOurOwnPayload) {
  makeLists(2);
  placeBanner(2);
  tracklistIndexProvider().set(1);
  ASSERT_TRUE(wait([&] { return cloudTexts().size() == 2 && cloudTexts()[0] == QStringLiteral("L2-T1"); }));
  const QList<Audio> known = card->audios();
  const Audio fresh = track(QStringLiteral("Fresh"), 99);
  const qint64 list = idOf(QStringLiteral("L2"));
  // Through the Qt events a real drag sends to the cloud.
  auto drop = [&](QMimeData* mime) {
    // Qt's drag events do not take ownership of the mime data, so it is freed here once both
    // events are done.
    std::unique_ptr<QMimeData> owned(mime);
    // A scroll area receives its drag events through the viewport, not on the outer widget.
    QWidget* target = card->cloud()->viewport();
    // The answer to the enter event is what the lambda returns. The drop is sent even after a
    // refusal, so a refused payload is also shown to change nothing.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &event);
    QTest::qWait(50);
    return enter.isAccepted();
  };
  // For a track list the keyword of the query is the list's id, not its name.
  auto rowsOf = [&] { return titles(runTask(db->getAudios(MusicType::tracklist, {.keyword = QString::number(list)}))); };

  // Dropping the list's own tracks is accepted but adds no second copies: the rows are still L2-T1
  // and L2-T2.
  EXPECT_TRUE(drop(track_payload::mimeData(TrackPayload::ready(known))));
  auto* foreign = new QMimeData;
  foreign->setText(QStringLiteral("Fresh"));
  foreign->setData(QStringLiteral("text/uri-list"), "file:///tmp/fresh.mp3");
  // The right mime type with bytes that are no payload, so the type alone must not get a drop
  // accepted.
  foreign->setData(QString::fromLatin1(track_payload::kMimeType), "Fresh");
  EXPECT_FALSE(drop(foreign));
  EXPECT_EQ(rowsOf(), (QStringList{"L2-T1", "L2-T2"}));

  EXPECT_TRUE(drop(track_payload::mimeData(TrackPayload::ready({known[0], fresh}))));
  // A track already in the list moves to the end and is not doubled: L2-T1 now follows L2-T2, and
  // Fresh comes after it.
  EXPECT_EQ(rowsOf(), (QStringList{"L2-T2", "L2-T1", "Fresh"}));
  ASSERT_TRUE(wait([&] { return cloudTexts().size() == 3; }));
  EXPECT_EQ(cloudTexts(), (QStringList{"L2-T2", "L2-T1", "Fresh"}));
}

TEST_F(BannerTest, AnEmptyShownListHasAFilledHeartThatMarksNothing) {
  FakeServer server(SourceType::navidrome);
  // A server playlist without tracks gives a list that is shown and yet empty.
  server.playlistList = {Playlist{QStringLiteral("p1"), QStringLiteral("Empty"), QString(), toIndex(SourceType::navidrome)}};
  useServer(server);
  placeBanner(1);
  EXPECT_TRUE(card->audios().isEmpty());
  EXPECT_EQ(card->favoriteButton()->icon(), Icons::favorite);
  // With no tracks, all of them count as favourites, so the heart is filled and active. Clicking
  // it must leave the library without a marked row.
  EXPECT_TRUE(card->favoriteButton()->isActive());
  card->favoriteButton()->click();
  EXPECT_TRUE(runTask(db->selectAudios(QStringLiteral("\"favorite\" = 1"))).isEmpty());
  EXPECT_EQ(card->favoriteButton()->icon(), Icons::favorite);
}

TEST_F(BannerTest, RenameShowsTheNewNameAndRefusesANameInUse) {
  makeLists(2);
  placeBanner(2);
  QStringList toasts;
  // Declared after toasts and therefore destroyed first. This ends the connection before the list
  // that its lambda refers to is gone.
  QObject context;
  QObject::connect(&Toast::hub(), &Toast::Hub::message, &context,
                   [&](const Toast::Message& m) { toasts.append(m.text); });
  // The name belongs to the second list, so the rename only raises a toast and L1 keeps its name.
  card->rename(*card->shownList(), QStringLiteral("L2"));
  ASSERT_TRUE(wait([&] { return !toasts.isEmpty(); }));
  EXPECT_EQ(card->nameBar()->text(), QStringLiteral("L1"));
  card->rename(*card->shownList(), QStringLiteral("Morning"));
  ASSERT_TRUE(wait([&] { return card->nameBar()->text() == QStringLiteral("Morning"); }));
  EXPECT_EQ(card->playlists().size(), 2);
  // Still the one toast of the refusal: a rename that works raises none.
  EXPECT_EQ(toasts.size(), 1);
}

TEST_F(BannerTest, TheAlbumFitGetsTheShownListAndTheListsAreReadAgainThreeSecondsLater) {
  struct Fake : lyric_service::AlbumMatch {
    QCoro::Task<> searchQAlbum(QString name, QList<Audio> audios) override {
      asked.append({name, titles(audios)});
      co_return;
    }
    QList<std::pair<QString, QStringList>> asked;
  };
  auto fake = std::make_shared<Fake>();
  seams.fill(lyric_service::albumMatch(), fake);
  // Started before the banner is placed, so that calls the card puts in the shared slot wait for
  // advance().
  ManualClock clock(ManualClock::withDebouncer);
  makeLists(2);
  placeBanner(2);
  card->fitAlbum(*card->shownList(), card->audios());
  // No wait is needed: a QCoro::Task starts running when it is called, and the fake records before
  // it could suspend.
  ASSERT_EQ(fake->asked.size(), 1);
  EXPECT_EQ(fake->asked[0].first, QStringLiteral("L1"));
  EXPECT_EQ(fake->asked[0].second, QStringList{"L1-T1"});
  // What the fit changed shows only when the lists are read again: the number stays.
  ASSERT_TRUE(runTask(db->updateCategoryNameById(idOf(QStringLiteral("L1")), QStringLiteral("Fitted"))));
  clock.advance(2999);
  // Real time for the event loop, in which a reading started too early would show up as the new
  // name.
  QTest::qWait(100);
  EXPECT_EQ(card->nameBar()->text(), QStringLiteral("L1"));
  clock.advance(1);
  EXPECT_TRUE(wait([&] { return card->nameBar()->text() == QStringLiteral("Fitted"); }));
}

// The menu's entry `text`, tapped.
void tapEntry(kit::MenuRoute* route, const QString& text) {
  // contains() on a string list compares whole strings, so the entry must show exactly this text.
  // Without a match the failure is recorded and the caller goes on.
  for (QWidget* e : route->entryWidgets())
    if (LibraryPagesTest::textsUnder(e).contains(text)) return QTest::mouseClick(e, Qt::LeftButton);
  ADD_FAILURE() << "no entry " << text.toStdString();
}

TEST_F(BannerTest, TheCarouselWaitsWhileTheListMenuOrTheRenameDialogIsOpen) {
  ManualClock clock(ManualClock::withDebouncer);
  makeLists(2);
  placeBanner(2);
  card->menuButton()->click();
  auto* route = kit::topMenu(window.get());
  ASSERT_NE(route, nullptr);
  route->finishAnimation();
  // Three turns' worth of time, so that a turn merely put off by one interval would be noticed as
  // well.
  clock.advance(3 * TracklistWidget::kTurnMs);
  EXPECT_EQ(tracklistIndexProvider().read(), 0) << "no turn under the open menu";

  // The guarded pointer becomes null when the menu is deleted. Waiting for that leaves the dialog
  // alone to hold the carousel back.
  QPointer<kit::MenuRoute> menu(route);
  tapEntry(route, QStringLiteral("重命名歌单"));
  QPointer<TextFieldDialog> dialog = window->findChild<TextFieldDialog*>();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(wait([&] { return menu.isNull(); }));
  clock.advance(3 * TracklistWidget::kTurnMs);
  EXPECT_EQ(tracklistIndexProvider().read(), 0) << "no turn under the open dialog";

  dialog->close();
  ASSERT_TRUE(wait([&] { return dialog.isNull(); }));
  // A single interval is enough here, so turning resumes by itself once the dialog is gone.
  clock.advance(TracklistWidget::kTurnMs);
  EXPECT_TRUE(wait([&] { return tracklistIndexProvider().read() == 1; })) << "turning again once both are gone";
}

TEST_F(BannerTest, TheMenusActionsTakeTheListShownWhenItOpenedNotTheOneShownLater) {
  struct Fake : lyric_service::AlbumMatch {
    QCoro::Task<> searchQAlbum(QString name, QList<Audio> audios) override {
      asked.append({name, titles(audios)});
      co_return;
    }
    QList<std::pair<QString, QStringList>> asked;
  };
  auto fake = std::make_shared<Fake>();
  seams.fill(lyric_service::albumMatch(), fake);
  ManualClock clock(ManualClock::withDebouncer);  // the carousel turns only by hand here
  makeLists(3);
  placeBanner(3);

  // Rename: the dialog names L1; L2 is shown when it is confirmed.
  card->menuButton()->click();
  auto* route = kit::topMenu(window.get());
  ASSERT_NE(route, nullptr);
  route->finishAnimation();
  tapEntry(route, QStringLiteral("重命名歌单"));
  TextFieldDialog* dialog = window->findChild<TextFieldDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(textsUnder(dialog).contains(QStringLiteral("重命名：L1")));
  // Shows L2 while the dialog for L1 is still open. Confirming must rename L1 and leave L2 as it
  // is.
  card->choose(1);
  ASSERT_TRUE(wait([&] { return card->nameBar()->text() == QStringLiteral("L2"); }));
  dialog->field()->setText(QStringLiteral("Morning"));
  dialog->confirm();
  ASSERT_TRUE(wait([&] { return idOf(QStringLiteral("Morning")) >= 0; }));
  EXPECT_EQ(idOf(QStringLiteral("L1")), -1);
  EXPECT_GE(idOf(QStringLiteral("L2")), 0);
  ASSERT_TRUE(wait([&] { return kit::topMenu(window.get()) == nullptr; }));

  // The album fit and the delete: opened on L2, acted on with L3 shown.
  ASSERT_TRUE(wait([&] { return card->shownList() && card->shownList()->name == QStringLiteral("L2") &&
                                card->tracksDelivered() && card->audios().size() == 2; }));
  // Each pass opens the menu with L2 shown, switches to L3 at index 2 before tapping the entry,
  // and then goes back to index 1 for the next pass. The fit runs first because the delete removes
  // L2.
  for (const QString& entry : {QStringLiteral("适配专辑信息"), QStringLiteral("删除歌单")}) {
    card->menuButton()->click();
    route = kit::topMenu(window.get());
    ASSERT_NE(route, nullptr);
    route->finishAnimation();
    card->choose(2);
    tapEntry(route, entry);
    ASSERT_TRUE(wait([&] { return kit::topMenu(window.get()) == nullptr; }));
    card->choose(1);
  }
  ASSERT_EQ(fake->asked.size(), 1);
  EXPECT_EQ(fake->asked[0].first, QStringLiteral("L2"));
  // Tracks as well as name come from the time the menu opened: two titles of L2, where L3 would
  // have given three.
  EXPECT_EQ(fake->asked[0].second, (QStringList{"L2-T1", "L2-T2"}));
  ASSERT_TRUE(wait([&] { return idOf(QStringLiteral("L2")) == -1; }));
  EXPECT_GE(idOf(QStringLiteral("L3")), 0);
}

TEST_F(BannerTest, TheTurnRunsEightSecondsLaterUnlessAnotherSharedSlotActionReplacesIt) {
  ManualClock clock(ManualClock::withDebouncer);
  makeLists(2);
  placeBanner(2);
  QTest::qWait(20);
  // One millisecond short of the eight seconds nothing has turned; the next one sets the turn off.
  clock.advance(7999);
  EXPECT_EQ(tracklistIndexProvider().read(), 0);
  clock.advance(1);
  ASSERT_TRUE(wait([&] { return tracklistIndexProvider().read() == 1; }));
  EXPECT_EQ(card->swiper()->index(), 1);
  // The next turn is scheduled by the new showing; another unkeyed action replaces it.
  bool other = false;
  clock.advance(4000);
  // Halfway to the next turn this call takes over the slot. It runs after 300 ms, and the
  // remaining time goes well past the moment when the turn was due.
  Debouncer::call([&] { other = true; }, 300);
  clock.advance(10000);
  EXPECT_TRUE(other);
  // Leaves real time for a swipe to finish, so that a turn wrongly begun would have changed the
  // index by now.
  QTest::qWait(300);
  EXPECT_EQ(tracklistIndexProvider().read(), 1);
  // After the last card the carousel wraps round to the first.
  card->swiper()->swipeUp();
  ASSERT_TRUE(wait([&] { return tracklistIndexProvider().read() == 0; }));
  // A hand on the card cancels the pending turn.
  EXPECT_EQ(Debouncer::pendingCount(), 1);
  // Holding the card empties the slot, so no timed turn can take it away during the drag.
  card->swiper()->dragBy(QPointF(10, 0));
  EXPECT_EQ(Debouncer::pendingCount(), 0);
  card->swiper()->release();
}

TEST_F(BannerTest, AHandSwipeBeyondFiftyPixelsTurnsAndAShorterOneSpringsBack) {
  makeLists(3);
  placeBanner(3);
  struct Case {
    QPointF drag;
    int index;
  };
  // The position carries over from case to case: 40 stays at 0, -60 goes to 1, 49 stays there, 51
  // goes to 2, and the diagonal drag wraps round to 0. Leftward, downward and diagonal drags all
  // go forward.
  const Case cases[] = {{{40, 0}, 0}, {{-60, 0}, 1}, {{0, 49}, 1}, {{0, 51}, 2}, {{70, 70}, 0}};
  for (const Case& c : cases) {
    card->swiper()->dragBy(c.drag);
    card->swiper()->release();
    // Lasts longer than the swipe, so that each drag begins with the cards at rest.
    QTest::qWait(SonglistSwiper::kSwipeMs + 100);
    EXPECT_EQ(tracklistIndexProvider().read(), c.index) << c.drag.x() << "," << c.drag.y();
  }
}

TEST_F(BannerTest, TheChooserReadsNOfTotalAndItsPanelTurnsTheCarousel) {
  ManualClock clock;  // the panel's removal
  makeLists(5);
  auto* banner = placeBanner(5);
  tracklistIndexProvider().set(2);
  TracklistButton* chooser = card->chooser();
  ASSERT_TRUE(wait([&] { return chooser->counter()->value() == 3; }));
  EXPECT_EQ(chooser->totalText(), QStringLiteral("5"));

  chooser->tap();
  // Looked up afresh on each use, because the entry is removed during the test; null means that no
  // panel is open.
  auto panel = [] { return qobject_cast<TracklistOverlayEntry*>(tracklistOverlayEntryProvider().read().data()); };
  ASSERT_NE(panel(), nullptr);
  ASSERT_TRUE(wait([&] { return panel()->isCompleted(); }));
  EXPECT_EQ(panel()->geometry(), QRect(0, 164, banner->width(), 160));
  // Collects the indexes of all filled buttons, so a comparison with one index also proves that no
  // other button is marked.
  auto filled = [&] {
    QList<int> out;
    const auto buttons = panel()->buttons();
    for (int i = 0; i < buttons.size(); ++i)
      if (buttons[i]->kind() == ButtonType::filled) out.append(i);
    return out;
  };
  ASSERT_EQ(panel()->buttons().size(), 5);
  EXPECT_EQ(filled(), QList<int>{2});
  snapshot(window.get(), QStringLiteral("banner_chooser_open"));

  // Index and swiper follow the click at once, while the counter and the marked button are given
  // time to catch up.
  panel()->buttons().first()->click();
  EXPECT_EQ(tracklistIndexProvider().read(), 0);
  EXPECT_EQ(card->swiper()->index(), 0);
  ASSERT_TRUE(wait([&] { return chooser->counter()->value() == 1 && filled() == QList<int>{0}; }));
  EXPECT_EQ(card->nameBar()->text(), QStringLiteral("L1"));

  // A second tap closes it: it shrinks, and goes 200 ms after.
  chooser->tap();
  // The chooser counts as closed straight after the tap, although the panel still exists while it
  // shrinks.
  EXPECT_FALSE(chooser->isShown());
  clock.advance(199);
  EXPECT_NE(panel(), nullptr);
  clock.advance(1);
  EXPECT_EQ(tracklistOverlayEntryProvider().read(), nullptr);
}

TEST_F(BannerTest, TheCloudStepsAsideWhileTheNowPlayingPanelMoves) {
  makeLists(1);
  placeBanner(1);
  EXPECT_TRUE(card->cloud()->isVisible());
  // The cloud hides as soon as the flag changes and comes back by itself later. The second half
  // repeats this for closing, so both directions count as a move.
  library::openListProvider().set(true);
  EXPECT_FALSE(card->cloud()->isVisible());
  ASSERT_TRUE(wait([&] { return card->cloud()->isVisible(); }));
  library::openListProvider().set(false);
  EXPECT_FALSE(card->cloud()->isVisible());
  ASSERT_TRUE(wait([&] { return card->cloud()->isVisible(); }));
}

}  // namespace
