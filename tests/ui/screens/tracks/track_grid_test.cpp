// The track tile's texts, the grid's columns and gestures, and the music page
// over a real library: its states, the A-Z letter and the queue it makes.

#include "foundation/timer.h"
#include "ui/shared/widgets/draggable_scrollbar.h"
#include "ui/screens/tracks/track_grid.h"
#include "ui/screens/tracks/track_tile.h"
#include "ui/shared/widgets/play_wave.h"
#include "ui/kit/material/menu.h"
#include "library/library_views.h"
#include "library_pages_fixture.h"
#include "support/manual_clock.h"
#include "support/paint_spy.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>

namespace {

using namespace lumo::test;
using lumo::playListProvider;
using lumo::playProvider;
using lumo::playWidthProvider;

class TrackGridTest : public LibraryPagesTest {};

Audio timed(const QString& title, qint64 hash, std::optional<qint64> duration, std::optional<qint64> size) {
  Audio a = track(title, hash);
  a.duration = duration;
  a.size = size;
  a.letter = title.left(1).toUpper();
  return a;
}

TEST(TrackTileText, LengthOrSizeAndFallbackNames) {
  struct Case {
    std::optional<qint64> duration, size;
    QString text;
  };
  const Case cases[] = {
      {3725, std::nullopt, QStringLiteral("62:05")},
      {std::nullopt, 5347737, QStringLiteral("5.1MB")},
      {std::nullopt, std::nullopt, QStringLiteral("0.0MB")},
      {4500, 5347737, QStringLiteral("75:00")},
  };
  for (const Case& c : cases) {
    Audio a;
    a.duration = c.duration;
    a.size = c.size;
    EXPECT_EQ(track_tile::trailingText(a), c.text);
  }
  Audio none;
  EXPECT_EQ(track_tile::titleText(none), QStringLiteral("未知歌曲"));
  EXPECT_EQ(track_tile::artistText(none), QStringLiteral("未知艺人"));
}

TEST_F(TrackGridTest, ColumnsKeepEachNoWiderThanPlayWidthTimesOnePointFourSix) {
  struct Case {
    double playWidth;
    int width, columns;
  };
  const Case cases[] = {{300, 1000, 3}, {300, 876, 2}, {300, 877, 3}, {360, 400, 1}, {260, 1200, 4}};
  TrackGrid grid(MusicType::all);
  grid.setTracks({timed(QStringLiteral("a"), 1, 60, 1)});
  for (const Case& c : cases) {
    playWidthProvider().set(c.playWidth);
    grid.resize(c.width, 400);
    grid.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.columns(), c.columns) << c.playWidth << " " << c.width;
    EXPECT_EQ(grid.tileRect(0).height(), 62);
  }
}

// Each step of the playing indicator repaints the indicator's box in the
// current track's tile alone, not the whole tile; the place is found again when the current track changes and when
// the tracks are new, not at every step.
TEST_F(TrackGridTest, TheIndicatorsStepsRepaintTheCurrentTracksTile) {
  QList<Audio> tracks;
  for (int i = 0; i < 6; ++i) tracks << timed(QStringLiteral("song %1").arg(i), 200 + i, 60, 1);
  TrackGrid grid(MusicType::all);
  playWidthProvider().set(300);
  grid.resize(1000, 400);
  grid.setTracks(tracks);
  grid.show();
  QCoreApplication::processEvents();
  PaintSpy paints(grid.viewport());
  const auto stepPaints = [&] {
    QCoreApplication::processEvents();
    paints.clear();
    Q_EMIT play_wave::motion().changed();
    QCoreApplication::processEvents();
    return paints.rects();
  };
  playProvider().notifier().update(tracks[4]);
  EXPECT_EQ(stepPaints(), QList<QRect>{track_tile::waveRect(grid.tileRect(4))});
  EXPECT_EQ(stepPaints(), QList<QRect>{track_tile::waveRect(grid.tileRect(4))});
  std::reverse(tracks.begin(), tracks.end());
  grid.setTracks(tracks);
  EXPECT_EQ(stepPaints(), QList<QRect>{track_tile::waveRect(grid.tileRect(1))});
  playProvider().notifier().update(tracks[5]);
  EXPECT_EQ(stepPaints(), QList<QRect>{track_tile::waveRect(grid.tileRect(5))});
  // Scrolled, the box is where the tile is now.
  grid.resize(1000, 100);
  QCoreApplication::processEvents();
  const QRect before = track_tile::waveRect(grid.tileRect(5));
  EXPECT_EQ(stepPaints(), QList<QRect>{before & grid.viewport()->rect()});
  grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
  ASSERT_GT(grid.verticalScrollBar()->value(), 0);
  QCoreApplication::processEvents();
  ASSERT_NE(track_tile::waveRect(grid.tileRect(5)), before);
  EXPECT_EQ(stepPaints(), QList<QRect>{track_tile::waveRect(grid.tileRect(5)) & grid.viewport()->rect()});
  grid.resize(1000, 400);
  QCoreApplication::processEvents();
  playProvider().notifier().update(timed(QStringLiteral("elsewhere"), 999, 60, 1));
  EXPECT_TRUE(stepPaints().isEmpty());
  const QRect box = track_tile::waveRect(grid.tileRect(0));
  EXPECT_TRUE(grid.tileRect(0).contains(box));
  EXPECT_LE(box.width() * box.height(), 40 * 24);
}

// A tile asked to draw a part of itself (a step of the indicator, a cover
// that came) draws only what meets that part: painted on an image with no
// clip, nothing lands outside it. Drawn whole, it has texts on both sides.
TEST_F(TrackGridTest, ARepaintOfPartOfATileDrawsOnlyThePartsItMeets) {
  const QRectF tile(0, 0, 400, track_tile::kHeight);
  const Audio audio = timed(QStringLiteral("a song with a long title"), 300, 185, 1);
  QImage cover(56, 56, QImage::Format_RGB32);
  cover.fill(Qt::darkGreen);
  struct Case {
    const char* name;
    bool playing;
    QRect exposed;  // null: the whole tile
  };
  const QRect wave = track_tile::waveRect(tile);
  const QRect coverBox = track_tile::coverRect(tile).toAlignedRect();
  const Case cases[] = {
      {"indicator step", true, wave},
      {"cover", false, coverBox},
      {"cover of the playing tile", true, coverBox},
      {"whole, playing", true, QRect()},
      {"whole", false, QRect()},
  };
  for (const Case& c : cases) {
    QImage image(tile.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      track_tile::Look look;
      look.playing = c.playing;
      look.exposed = c.exposed;
      track_tile::paint(p, tile, audio, look, cover, 14);
    }
    const QRect allowed = c.exposed.isNull() ? image.rect() : c.exposed.adjusted(-1, -1, 1, 1);
    int inside = 0, outside = 0, leftOfTrailing = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        if (qAlpha(image.pixel(x, y)) == 0) continue;
        (allowed.contains(x, y) ? inside : outside) += 1;
        if (x > coverBox.right() + 4 && x < wave.left() - 40) ++leftOfTrailing;
      }
    EXPECT_GT(inside, 0) << c.name;
    EXPECT_EQ(outside, 0) << c.name;
    if (c.exposed.isNull()) {
      EXPECT_GT(leftOfTrailing, 0) << c.name << ": the texts";
    }
  }
}

TEST_F(TrackGridTest, EmptyStatesSayNoMusicAndOnlyTheAllListOffersTheSettings) {
  struct Case {
    MusicType type;
    bool button;
  };
  for (const Case& c : {Case{MusicType::all, true}, Case{MusicType::recent, false}}) {
    auto* page = place(new MusicPage(c.type));
    ASSERT_TRUE(wait([&] { return textsUnder(page).contains(QStringLiteral("No Music")); }));
    EXPECT_EQ(textsUnder(page).contains(QStringLiteral("设置音乐路径")), c.button);
    snapshot(window.get(), c.button ? QStringLiteral("music_page_empty_all") : QStringLiteral("music_page_empty_recent"));
    delete page;
  }
}

TEST_F(TrackGridTest, FilledPageShowsTilesAndDoubleClickQueuesTheShownList) {
  QList<Audio> tracks;
  for (int i = 0; i < 12; ++i)
    tracks << timed(QStringLiteral("%1 song %2").arg(QChar('A' + i % 3)).arg(i), 100 + i, i == 0 ? std::nullopt : std::optional<qint64>(60 * i + 5), 5347737);
  addTracks(0, tracks);
  auto* page = place(new MusicPage(MusicType::all));
  ASSERT_TRUE(wait([&] { return page->grid()->tracks().size() == 12; }));
  EXPECT_EQ(page->stateView(), nullptr);
  EXPECT_EQ(page->grid()->columns(), 3);
  snapshot(window.get(), QStringLiteral("music_page_filled"));

  // Hover and selection look.
  page->grid()->clickTrack(1);
  ASSERT_TRUE(library::selectedProvider(MusicType::all).read().has_value());
  EXPECT_EQ(library::selectedProvider(MusicType::album).read(), std::nullopt);  // per list kind
  snapshot(window.get(), QStringLiteral("music_page_selected"));
  page->grid()->clickTrack(1);
  EXPECT_EQ(library::selectedProvider(MusicType::all).read(), std::nullopt);

  // A double click is one gesture: its first click leaves no selection behind.
  const QList<Audio> shown = page->grid()->tracks();
  page->grid()->clickTrack(4);
  page->grid()->doubleClickTrack(4);
  EXPECT_EQ(library::selectedProvider(MusicType::all).read(), std::nullopt);
  ASSERT_TRUE(wait([&] { return playListProvider().read().size() == 12; }));
  EXPECT_EQ(playProvider().read().hash, shown.at(4).hash);
  QTest::qWait(50);
  snapshot(window.get(), QStringLiteral("music_page_playing"));
}

// A library longer than a screenful: the page shows the first screenful,
// then every track in its place, in the list's order, its letter filter,
// favourite flags, playing track and selection kept; it scrolls to the end;
// and a write sent while its two reads run leaves the new whole list, with
// no track twice.
TEST_F(TrackGridTest, ALongLibraryShowsItsFirstScreenfulThenEveryTrackInItsPlace) {
  const int count = library::kFirstScreenful + 300;
  QList<Audio> tracks;
  for (int i = 0; i < count; ++i)
    tracks << timed(QStringLiteral("%1 song %2").arg(QChar(i % 4 == 0 ? 'A' : 'B')).arg(i), 1000 + i, 60, 1);
  tracks[count - 50].favorite = true;
  runTask(db->insertItems(0, tracks));
  runTask(db->getAudios(MusicType::all));
  playProvider().notifier().update(tracks[count - 10]);

  // The sizes the grid shows, one per change of its list.
  const auto follow = [](MusicPage* page, QList<qsizetype>* sizes, std::function<void()> onFirst = {}) {
    QObject::connect(page->grid()->model(), &QAbstractItemModel::modelReset, page, [page, sizes, onFirst] {
      const qsizetype n = page->grid()->tracks().size();
      if (n == 0 || (!sizes->isEmpty() && sizes->last() == n)) return;
      sizes->append(n);
      if (sizes->size() == 1 && onFirst) onFirst();
    });
  };
  const auto hashes = [](const QList<Audio>& list) {
    QList<qint64> out;
    for (const Audio& a : list) out << a.hash.value_or(-1);
    return out;
  };
  QList<qint64> expected;
  for (int i = 0; i < count; ++i) expected << 1000 + i;

  QList<qsizetype> sizes;
  auto* page = new MusicPage(MusicType::all);
  // Selected while only the first screenful is shown.
  follow(page, &sizes, [page] { page->grid()->clickTrack(3); });
  place(page);
  ASSERT_TRUE(wait([&] { return page->grid()->tracks().size() == count; }));
  EXPECT_EQ(sizes, (QList<qsizetype>{library::kFirstScreenful, count}));
  EXPECT_EQ(hashes(page->grid()->tracks()), expected);
  EXPECT_TRUE(page->grid()->tracks().at(count - 50).favorite);
  EXPECT_EQ(library::selectedProvider(MusicType::all).read(), page->grid()->tracks().at(3));

  // Scrolled to the end, the last track's tile is in view.
  TrackGrid* grid = page->grid();
  QCoreApplication::processEvents();  // the grid lays its lines out
  grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
  QCoreApplication::processEvents();
  const QRect last = grid->tileRect(count - 1);
  ASSERT_TRUE(grid->viewport()->rect().intersects(last));
  EXPECT_EQ(grid->trackAt(last.center()), count - 1);

  // The playing track's indicator steps on its tile, past the first screenful.
  PaintSpy paints(grid->viewport());
  grid->viewport()->repaint();
  // A step paints the wave alone; a cover arriving meanwhile (a slow run)
  // merges its paint with the step's, so a few steps are tried.
  const QList<QRect> wave{track_tile::waveRect(grid->tileRect(count - 10))};
  bool stepped = false;
  for (int attempt = 0; attempt < 5 && !stepped; ++attempt) {
    QTest::qWait(20);
    paints.clear();
    Q_EMIT play_wave::motion().changed();
    QCoreApplication::processEvents();
    stepped = paints.rects() == wave;
  }
  EXPECT_TRUE(stepped) << "the step painted elsewhere than the playing track's wave";
  paints.stop();

  // A letter: all of its tracks at once (a letter's list is short, and its
  // first rows may lie anywhere in the table), in order.
  sizes.clear();
  library::letterProvider().set(QStringLiteral("B"));
  const int lettered = count - (count + 3) / 4;
  ASSERT_TRUE(wait([&] { return grid->tracks().size() == lettered; }));
  EXPECT_EQ(sizes, (QList<qsizetype>{lettered}));
  for (const Audio& a : grid->tracks()) ASSERT_EQ(a.letter, QStringLiteral("B")) << a.hash.value_or(-1);
  delete page;
  library::letterProvider().set(std::nullopt);
  QTest::qWait(5);  // the views drop, so the next page reads afresh

  // A write sent while the page's two reads are under way.
  auto* again = place(new MusicPage(MusicType::all));
  auto write = db->insertItem(0, timed(QStringLiteral("A late one"), 5000, 60, 1));
  runTask(std::move(write));
  ASSERT_TRUE(wait([&] { return again->grid()->tracks().size() == count + 1; }));
  QCoreApplication::processEvents();
  expected << 5000;
  EXPECT_EQ(hashes(again->grid()->tracks()), expected);
}

// A double click while the all-tracks page shows only its first screenful
// plays once the whole list is in, from the whole list: the queue never
// holds the screenful alone. A list of exactly a screenful plays whole too.
TEST_F(TrackGridTest, ADoubleClickOnTheFirstScreenfulQueuesTheWholeList) {
  int stored = 0;
  for (const int count : {library::kFirstScreenful, library::kFirstScreenful + 300}) {
    SCOPED_TRACE(count);
    QList<Audio> tracks;
    for (; stored < count; ++stored) tracks << timed(QStringLiteral("song %1").arg(stored), 1000 + stored, 60, 1);
    runTask(db->insertItems(0, tracks));
    playListProvider().notifier().set({}, false);

    auto* page = new MusicPage(MusicType::all);
    bool clicked = false;
    QObject::connect(page->grid()->model(), &QAbstractItemModel::modelReset, page, [page, &clicked] {
      if (clicked || page->grid()->tracks().isEmpty()) return;
      clicked = true;
      EXPECT_TRUE(page->showsFirstScreenful());
      page->grid()->doubleClickTrack(7);
      EXPECT_TRUE(playListProvider().read().isEmpty()) << "played from the screenful";
    });
    place(page);
    ASSERT_TRUE(wait([&] { return playListProvider().read().size() == count; }));
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(page->showsFirstScreenful());
    EXPECT_EQ(playProvider().read().hash, 1007);
    delete page;
    QTest::qWait(5);  // the views drop, so the next page reads afresh
  }
}

// A page that joins a list already whole at exactly a screenful cannot tell
// it from a first screenful: after its wait it reads the list once, plays
// from that read, and knows the list is whole from then on.
TEST_F(TrackGridTest, AListWholeAtAScreenfulIsReadOnceAndPlayedAfterTheWait) {
  QList<Audio> tracks;
  for (int i = 0; i < library::kFirstScreenful; ++i) tracks << timed(QStringLiteral("song %1").arg(i), 1000 + i, 60, 1);
  runTask(db->insertItems(0, tracks));
  playListProvider().notifier().set({}, false);
  auto* first = place(new MusicPage(MusicType::all));
  ASSERT_TRUE(wait([&] { return first->grid()->tracks().size() == library::kFirstScreenful; }));
  QTest::qWait(50);  // its whole read has come too

  auto* page = place(new MusicPage(MusicType::all));
  ASSERT_TRUE(wait([&] { return page->grid()->tracks().size() == library::kFirstScreenful; }));
  ASSERT_TRUE(page->showsFirstScreenful());
  page->grid()->doubleClickTrack(7);
  EXPECT_TRUE(playListProvider().read().isEmpty());
  ASSERT_TRUE(wait([&] { return playListProvider().read().size() == library::kFirstScreenful; },
                   MusicPage::kWholeListWaitMs * 5));
  EXPECT_EQ(playProvider().read().hash, 1007);
  EXPECT_FALSE(page->showsFirstScreenful());
  delete page;
  delete first;
  QTest::qWait(5);
}

// With a server in use the merged list comes once, whole: a double click
// plays from it at once, even when it is exactly a screenful long.
TEST_F(TrackGridTest, WithAServerInUseADoubleClickPlaysTheMergedListAtOnce) {
  QList<Audio> tracks;
  for (int i = 0; i < library::kFirstScreenful - 1; ++i)
    tracks << timed(QStringLiteral("song %1").arg(i), 1000 + i, 60, 1);
  runTask(db->insertItems(0, tracks));
  addTracks(0, {});
  FakeServer emby{SourceType::emby};
  emby.tracks = {serverTrack(SourceType::emby, QStringLiteral("Emby One"), 11)};
  useServer(emby);

  auto* page = place(new MusicPage(MusicType::all));
  ASSERT_TRUE(wait([&] { return page->grid()->tracks().size() == library::kFirstScreenful; }));
  EXPECT_FALSE(page->showsFirstScreenful());
  page->grid()->doubleClickTrack(7);
  EXPECT_TRUE(wait([&] { return playListProvider().read().size() == library::kFirstScreenful; },
                   MusicPage::kWholeListWaitMs / 2))
      << "waited for a whole list that had come";
  EXPECT_EQ(playProvider().read().hash, 1007);
  delete page;
  QTest::qWait(5);  // the view drops before the server goes
  servers.clear();
}

TEST_F(TrackGridTest, TheLetterColumnStandsBesideTheLastColumnNotOverItsDurations) {
  addTracks(0, {timed(QStringLiteral("Apple"), 1, 60, 1), timed(QStringLiteral("Berry"), 2, 61, 1),
                timed(QStringLiteral("Cherry"), 3, 62, 1)});
  auto* page = place(new MusicPage(MusicType::all));
  ASSERT_TRUE(wait([&] { return page->grid()->tracks().size() == 3; }));
  auto* bar = page->scrollbar();
  ASSERT_TRUE(bar);
  const int columnLeft = bar->width() - int(DraggableScrollbar::kColumnWidth);
  ASSERT_GT(page->grid()->columns(), 1);
  for (int i = 0; i < 3; ++i) {
    const QRect tile = page->grid()->tileRect(i);
    const QRect inBar(page->grid()->viewport()->mapTo(bar, tile.topLeft()), tile.size());
    EXPECT_LE(inBar.right(), columnLeft - 1) << "tile " << i;
  }
}

TEST_F(TrackGridTest, TheLetterOfTheThumbFiltersAfterHalfASecondAndIsClearedOnTheNextVisit) {
  QList<Audio> tracks{timed(QStringLiteral("Apple"), 1, 60, 1), timed(QStringLiteral("Zebra"), 2, 60, 1),
                      timed(QStringLiteral("Zoo"), 3, 60, 1)};
  addTracks(0, tracks);
  ManualClock clock(ManualClock::withDebouncer);
  auto* page = place(new MusicPage(MusicType::all));
  ASSERT_TRUE(wait([&] { return page->grid()->tracks().size() == 3; }));
  auto* bar = page->scrollbar();
  struct Case {
    double dy;
    QString letter;
    int count;
  };
  for (const Case& c : {Case{100000, QStringLiteral("Z"), 2}, Case{-100000, QStringLiteral("A"), 1}}) {
    bar->dragStart();
    bar->dragUpdate(c.dy);
    EXPECT_EQ(bar->labelText(), c.letter);
    clock.advance(499);
    EXPECT_NE(library::letterProvider().read(), c.letter);
    clock.advance(1);
    EXPECT_EQ(library::letterProvider().read(), c.letter);
    ASSERT_TRUE(wait([&] { return page->grid()->tracks().size() == c.count && page->stateView() == nullptr; }));
  }
  snapshot(window.get(), QStringLiteral("music_page_letter_a"));
  // A letter without tracks: the empty view inside the A-Z column.
  library::letterProvider().set(QStringLiteral("Q"));
  ASSERT_TRUE(wait([&] { return page->stateView() && textsUnder(page).contains(QStringLiteral("No Music")); }));
  delete page;

  // Opening the page again shows the filtered list first, the whole list 100 ms later.
  auto* again = place(new MusicPage(MusicType::all));
  EXPECT_EQ(library::letterProvider().read(), QStringLiteral("Q"));
  clock.advance(100);
  EXPECT_EQ(library::letterProvider().read(), std::nullopt);
  ASSERT_TRUE(wait([&] { return again->grid()->tracks().size() == 3; }));
}

TEST_F(TrackGridTest, TheMenuSelectsItsTrackWhileOpenAndOffersTheFavouriteFlip) {
  Audio fav = timed(QStringLiteral("Loved"), 7, 100, 1);
  fav.favorite = true;
  addTracks(0, {fav, timed(QStringLiteral("Plain"), 8, 100, 1)});
  auto* page = place(new MusicPage(MusicType::all));
  ASSERT_TRUE(wait([&] { return page->grid()->tracks().size() == 2; }));
  for (int i = 0; i < 2; ++i) {
    const Audio a = page->grid()->tracks().at(i);
    page->grid()->openMenu(i);
    auto* route = kit::topMenu(window.get());
    ASSERT_NE(route, nullptr);
    route->finishAnimation();
    EXPECT_EQ(library::selectedProvider(MusicType::all).read(), a);
    QStringList texts;
    for (QWidget* e : route->entryWidgets()) texts << textsUnder(e);
    EXPECT_EQ(texts.size(), 7);
    EXPECT_TRUE(texts.contains(a.favorite ? QStringLiteral("取消喜欢") : QStringLiteral("收藏到喜欢"))) << texts.join(",").toStdString();
    if (i == 0) snapshot(window.get(), QStringLiteral("music_page_menu"));
    route->pop();
    ASSERT_TRUE(wait([&] { return kit::topMenu(window.get()) == nullptr; }));
    EXPECT_EQ(library::selectedProvider(MusicType::all).read(), std::nullopt);
  }
}

TEST_F(TrackGridTest, DragFeedbackIsARaisedCardAsWideAsThePlayingPanel) {
  playWidthProvider().set(320);
  std::unique_ptr<QWidget> card(track_tile::feedbackCard(timed(QStringLiteral("Drag"), 9, 61, 1), MusicType::all));
  EXPECT_EQ(card->size(), QSize(320, 62));
  std::unique_ptr<QWidget> drag(dragWidget(QStringLiteral("Album"), QString(), 12));
  EXPECT_EQ(drag->size(), QSize(320, 62));
  snapshot(drag.get(), QStringLiteral("drag_widget"));
}

// How far apart two colours are (the largest channel difference).
int apart(QColor a, QColor b) {
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

TEST_F(TrackGridTest, EdgesFadeIntoTheBackgroundOnlyWhereMoreTracksLieBeyond) {
  QTemporaryDir dir;
  const QString cover = dir.filePath(QStringLiteral("red.png"));
  QImage red(64, 64, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(cover));
  QList<Audio> tracks;
  for (int i = 0; i < 90; ++i) {
    Audio a = timed(QStringLiteral("Song %1").arg(i), 300 + i, 60, 1);
    a.cover = cover;
    tracks << a;
  }
  TrackGrid grid(MusicType::all);
  grid.setParent(window.get());
  grid.setGeometry(0, 0, 900, 620);  // ten rows of 62 px
  grid.show();
  grid.setTracks(tracks);
  const QColor surface = Theme::scheme().surface;
  // The cover of the first tile of the top and of the bottom row.
  const QPoint top(40, 9), bottom(40, 620 - 62 + 53);
  ASSERT_TRUE(wait([&] { return grid.grab().toImage().pixelColor(40, 31) == QColor(Qt::red); }));

  struct Case {
    int scroll;  // in rows
    bool topFaded, bottomFaded;
    const char* picture;
  };
  const Case cases[] = {{0, false, true, "track_grid_fade_top"},
                        {10, true, true, "track_grid_fade_middle"},
                        {20, true, false, "track_grid_fade_end"}};
  for (const Case& c : cases) {
    grid.verticalScrollBar()->setValue(c.scroll * 62);
    ASSERT_EQ(grid.verticalScrollBar()->value(), c.scroll * 62);
    QImage shot;
    ASSERT_TRUE(wait([&] {
      shot = grid.grab().toImage();
      return shot.pixelColor(40, 62 + 31) == QColor(Qt::red) && shot.pixelColor(40, 620 - 62 - 31) == QColor(Qt::red);
    }));
    snapshot(&grid, QString::fromLatin1(c.picture));
    // Faded: most of the way to the background; not faded: the cover itself.
    EXPECT_EQ(apart(shot.pixelColor(top), surface) < apart(Qt::red, surface) / 3, c.topFaded) << c.scroll;
    EXPECT_EQ(shot.pixelColor(top) == QColor(Qt::red), !c.topFaded) << c.scroll;
    EXPECT_EQ(apart(shot.pixelColor(bottom), surface) < apart(Qt::red, surface) / 3, c.bottomFaded) << c.scroll;
    EXPECT_EQ(shot.pixelColor(bottom) == QColor(Qt::red), !c.bottomFaded) << c.scroll;
    // Past the bands the rows show as they are.
    EXPECT_EQ(shot.pixelColor(40, 62 * 3 + 31), QColor(Qt::red));
  }
  // The fade takes the theme's background as it is when painting.
  Theme::instance().apply(themeFor(QColor(0xFF2196F3), Brightness::dark), false);
  const QColor dark = Theme::scheme().surface;
  ASSERT_NE(dark, surface);
  const QImage shot = grid.grab().toImage();
  EXPECT_LT(apart(shot.pixelColor(top), dark), apart(Qt::red, dark) / 3);
  EXPECT_GT(apart(shot.pixelColor(top), surface), apart(shot.pixelColor(top), dark));
}

}  // namespace
