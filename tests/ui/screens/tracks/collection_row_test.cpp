// The collection rows of the detail pages: the position, title, bitrate and
// length texts, the shared selection, the double click, the hover buttons
// and the row menu.

#include "ui/screens/tracks/collection_row.h"

#include "library_pages_fixture.h"
#include "ui/kit/material/menu.h"

#include <QApplication>
#include <QMouseEvent>
#include "library/library_state.h"

namespace {

using namespace lumo::test;

// Builds a track with just the fields these texts depend on. An argument left empty stays absent
// in the track, which is a different case from zero.
Audio sized(std::optional<qint64> size, std::optional<qint64> duration, std::optional<qint64> samplerate = {}) {
  Audio a;
  a.size = size;
  a.duration = duration;
  a.samplerate = samplerate;
  return a;
}

TEST(CollectRowTexts, PositionIsABlankAndTheNumberPaddedToTwoDigits) {
  // The number shown is the index plus one, so index 8 gives " 09". Two digits are a minimum and
  // nothing is cut: index 99 gives " 100".
  const std::pair<int, const char*> cases[] = {{0, " 01"}, {8, " 09"}, {9, " 10"}, {99, " 100"}, {122, " 123"}};
  for (const auto& [index, text] : cases) EXPECT_EQ(collect_row::positionText(index), QString::fromUtf8(text));
}

TEST(CollectRowTexts, BitrateLineNeedsASizeAndANonZeroLength) {
  struct Case {
    Audio audio;
    std::optional<QString> line;
  };
  // The rate is size in bytes times 8, over the length in seconds, over 1000: 8,000,000 * 8 / 200
  // / 1000 = 320. The sample rate is added in kHz with one decimal when present, so 44100 gives
  // 44.1. A missing size, a missing length or a length of zero gives no line at all, even if the
  // sample rate is known.
  const Case cases[] = {
      {sized(8'000'000, 200), QStringLiteral("320kbps")},
      {sized(8'000'000, 200, 44100), QStringLiteral("320kbps · 44.1kHz")},
      {sized(1'600'000, 100, 48000), QStringLiteral("128kbps · 48.0kHz")},
      {sized(32'125, 2), QStringLiteral("129kbps")},  // 128.5 rounds away from zero
      {sized(8'000'000, 0, 44100), std::nullopt},     // no finite rate
      {sized(std::nullopt, 200, 44100), std::nullopt},
      {sized(8'000'000, std::nullopt), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(collect_row::bitrateText(c.audio), c.line);
}

TEST(CollectRowTexts, LengthInA30PxBoxElseTheSizeInA50PxBox) {
  struct Case {
    Audio audio;
    QString text;
    int width;
  };
  // Minutes don't roll over into hours: 4500 s is 75:00. The size is counted in units of 1,048,576
  // bytes, so 3,879,731 gives 3.7MB, and a track with neither value falls back to 0.0MB in the
  // wider box.
  const Case cases[] = {{sized(std::nullopt, 4500), QStringLiteral("75:00"), 30},
                        {sized(3'879'731, std::nullopt), QStringLiteral("3.7MB"), 50},
                        {sized(std::nullopt, std::nullopt), QStringLiteral("0.0MB"), 50}};
  for (const Case& c : cases) {
    EXPECT_EQ(collect_row::trailingText(c.audio), c.text);
    EXPECT_EQ(collect_row::trailingWidth(c.audio), c.width);
  }
  Audio untitled;
  EXPECT_EQ(collect_row::titleText(untitled), QStringLiteral("Music Name"));
  // A title that is present but empty is kept as it is; the placeholder stands in only for an
  // absent one.
  untitled.title = QString();
  EXPECT_EQ(collect_row::titleText(untitled), QString());
}

class CollectRowTest : public LibraryPagesTest {
 protected:
  // The tracks go into the library and are read back, so the view holds them as the library
  // returns them. Each has a length, a size and a sample rate, which gives every row a full set of
  // texts. The window becomes the view's parent and so its owner.
  CollectListView* makeRows(bool isAlbum, int count) {
    QList<Audio> tracks;
    for (int i = 0; i < count; ++i) {
      Audio a = track(QStringLiteral("Song %1").arg(i + 1), 100 + i, QStringLiteral("Blue"), QStringLiteral("Ann"));
      a.duration = 200;
      a.size = 8'000'000;
      a.samplerate = 44100;
      tracks.append(a);
    }
    addTracks(0, tracks);
    auto* view = place(new CollectListView(isAlbum, QStringLiteral("homeablum_detail")));
    view->setTracks(rows(MusicType::all));
    return view;
  }
};

TEST_F(CollectRowTest, ClickTogglesTheSharedSelectionAndADoubleClickPlaysWithoutSelecting) {
  auto* view = makeRows(true, 3);
  auto& sel = library::selectedProvider(MusicType::album);
  // A click on an unselected row selects it, and a second click on the same row clears the shared
  // selection.
  view->clickTrack(1);
  EXPECT_EQ(sel.read(), view->tracks().at(1));
  view->clickTrack(1);
  EXPECT_EQ(sel.read(), std::nullopt);

  QList<int> played;
  view->setDoubleTap([&](const QList<Audio>& tracks, int index) {
    EXPECT_EQ(tracks, view->tracks());
    played << index;
  });
  view->clickTrack(2);  // the first click of the double click
  // The first click has already selected the row, so the double click has to undo that as well as
  // play. The callback gets the whole list with the index, and one entry in played proves it ran
  // once.
  view->doubleClickTrack(2);
  EXPECT_EQ(played, QList<int>{2});
  EXPECT_EQ(sel.read(), std::nullopt);
}

TEST_F(CollectRowTest, HoverButtonsQueueTheTrackAndFlipItsHeart) {
  auto* view = makeRows(true, 2);
  const Audio first = view->tracks().at(0);
  // The list starts with the very track that is about to be added, to show that adding doesn't
  // drop duplicates.
  lumo::playListProvider().notifier().set({first}, false);
  view->pressButton(0, collect_row::Button::add);
  // An earlier copy stays; the track goes to the end.
  EXPECT_EQ(lumo::playListProvider().read(), (QList<Audio>{first, first}));
  view->pressButton(1, collect_row::Button::favorite);
  // The new favourite mark is read from the library and not from the view, and it may arrive after
  // the press. The size is checked first so that at(1) stays in range.
  ASSERT_TRUE(wait([&] {
    const auto all = rows(MusicType::all);
    return all.size() == 2 && all.at(1).favorite;
  }));
}

TEST_F(CollectRowTest, RowsDrawTheirTextsAndTheMenuOpensAtTheMoreButton) {
  auto* view = makeRows(true, 12);
  // Taken before any hover, as the picture to compare the hovered row with.
  const QImage plain = snapshot(view, QStringLiteral("collect_rows"));
  EXPECT_EQ(view->rowRect(0).height(), collect_row::kHeight);
  // The hovered row shows its buttons left of the length box.
  const QPointF at = view->rowRect(1).center();
  QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  // The event goes to the viewport, the widget that receives the mouse in a scrolling view, in its
  // coordinates.
  QApplication::sendEvent(view->viewport(), &move);
  ASSERT_TRUE(wait([&] { return view->hoveredTrack() == 1; }));
  const QImage hovered = snapshot(view, QStringLiteral("collect_rows_hover"));
  // The button's place depends on the track too, since the box to its right is 30 or 50 px wide.
  // Comparing this rectangle alone ties the difference to the button.
  const QRect more = collect_row::buttonRect(view->rowRect(1), view->tracks().at(1), collect_row::Button::more).toRect();
  EXPECT_NE(plain.copy(more), hovered.copy(more));

  // Both kinds of list share the album selection and differ in the second menu entry: an album's
  // list offers the artist, the other one the album.
  for (bool isAlbum : {true, false}) {
    auto* list = place(new CollectListView(isAlbum, QStringLiteral("homeablum_detail")));
    list->setTracks(view->tracks());
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, list->rowRect(3).center());
    auto* menu = kit::topMenu(window.get());
    ASSERT_NE(menu, nullptr);
    // Ends the opening animation so that the entries are read in their final state.
    menu->finishAnimation();
    EXPECT_EQ(library::selectedProvider(MusicType::album).read(), list->tracks().at(3));
    ASSERT_NE(list->menuAnchor(), nullptr);
    // The click landed in the middle of the row, yet the menu must be anchored at the row's more
    // button.
    EXPECT_EQ(list->menuAnchor()->geometry(),
              collect_row::buttonRect(list->rowRect(3), list->tracks().at(3), collect_row::Button::more).toRect());
    QStringList texts;
    for (QWidget* e : menu->entryWidgets()) texts << textsUnder(e);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("下一首播放"),
                                  isAlbum ? QStringLiteral("查看艺人") : QStringLiteral("查看专辑"),
                                  QStringLiteral("收藏到歌单"), QStringLiteral("删除歌曲")}));
    if (isAlbum) snapshot(window.get(), QStringLiteral("collect_rows_menu"));
    menu->pop();
    ASSERT_TRUE(wait([&] { return kit::topMenu(window.get()) == nullptr; }));
    // The right click selected the row for as long as the menu was open; closing the menu has to
    // clear that.
    EXPECT_EQ(library::selectedProvider(MusicType::album).read(), std::nullopt);
    // Each list fills the same window, so this one is removed before the next is placed.
    delete list;
  }
}

TEST_F(CollectRowTest, TheArtistLinkOfARowOpensUnderThePagesRoute) {
  auto* view = makeRows(true, 1);
  QTest::mouseClick(view->viewport(), Qt::RightButton, {}, view->rowRect(0).center());
  auto* menu = kit::topMenu(window.get());
  ASSERT_NE(menu, nullptr);
  // Entry 1 is the artist link because the list was built as an album's; entry 0 plays the track
  // next.
  menu->tapEntry(1);
  ASSERT_TRUE(wait([&] { return !routes.isEmpty(); }));
  // The target is the page's own route name with "artist_detail" appended directly, with no
  // separator.
  EXPECT_EQ(routes.last().route, QStringLiteral("homeablum_detailartist_detail"));
}

}  // namespace
