// The search results page over a real library: which sections show for a
// query, how tall they are, what a double click queues, the artist and
// album rows, the video section in both forms, and keywords taken as typed.

#include "ui/screens/tracks/library_pages_fixture.h"
#include "ui/kit/material/button.h"
#include "ui/shared/routers/router_view.h"
#include "foundation/storage.h"
#include "ui/screens/tracks/collection_grid.h"
#include "ui/screens/tracks/track_grid.h"
#include "ui/kit/material/animate_count.h"
#include "ui/kit/material/text.h"
#include "ui/screens/search/search_page.h"
#include "ui/shared/state/search_state.h"

#include <QApplication>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

using namespace lumo::test;
using lumo::playListProvider;
using lumo::playProvider;
using search_page::TrackSection;

// A video site that answers every keyword with `count` plain cards.
class FakeVideos : public search_page::VideoSearch {
 public:
  explicit FakeVideos(int count) : count_(count) {}
  lumo::Stream<QVariantList> watchItems(const QString& keyword) override {
    // Each search is noted before it can fail, so a failed one counts too. The retry test relies
    // on this: it expects "rain" twice, once for the failure and once for the repeat.
    keywords.append(keyword);
    lumo::StreamController<QVariantList> out(true);
    // The failure text is read anew at each search, so a test can clear it between two searches
    // and let the second succeed. A failing search gives an error and no items.
    if (!failure.isEmpty()) {
      out.addError(failure);
      return out.stream();
    }
    QVariantList items;
    // A count of 2 gives "video 0" and "video 1"; a count of 0 would answer with an empty list,
    // not with silence.
    for (int i = 0; i < count_; ++i) items.append(QStringLiteral("video %1").arg(i));
    out.add(items);
    return out.stream();
  }
  // The card is made without a parent, so whoever asks for it has to take it over. Tests count
  // cards by the object name "videoCard", so the name must stay the same here and in their
  // findChildren calls.
  QWidget* card(const QVariant& item) override {
    auto* w = new kit::Text(item.toString());
    w->setObjectName(QStringLiteral("videoCard"));
    return w;
  }
  // Keywords asked for, in order and with repeats, so a test can tell one search from two.
  QStringList keywords;
  QString failure;  // what every search fails with; empty: none fails

 private:
  int count_;
};

// The query, the switches and the selection live in providers outside the fixture, so SetUp puts
// each of them into a known state before a test opens its page.
class SearchPageTest : public LibraryPagesTest {
 protected:
  void SetUp() override {
    LibraryPagesTest::SetUp();
    // Tile lines depend on the width, so the heights expected further down hold for this window
    // size. Five tracks at 1280 px come to 135.5 px, for example.
    window->resize(1280, 700);
    // With the drives off, a drive's section can show only in a test that switches that drive on
    // itself.
    for (auto* s : {&sAlistUsed(), &sWebDAVUsed(), &sBaiduUsed(), &sAliyunUsed(), &sPan123Used(), &sQuarkUsed()})
      s->set(false);
    // An empty text leaves the video search on. Any other text switches it off and is shown in
    // place of the cards.
    sBilibiliPermission().set(QString());
    search_widget::searchQueryProvider().set(QString());
    library::selectedProvider(MusicType::search).set(std::nullopt);
  }
  void TearDown() override {
    // The query outlives the fixture, so it is emptied before the base class takes the rest down.
    search_widget::searchQueryProvider().set(QString());
    LibraryPagesTest::TearDown();
  }

  // The query is set before the page is made, so the first build already works with it. Tests that
  // open several pages delete each one before they open the next.
  SearchPage* open(const QString& query) {
    search_widget::searchQueryProvider().set(query);
    auto* page = place(new SearchPage);
    settle();
    return page;
  }
  // Lets the watched queries answer and the layout settle.
  void settle() {
    runTask(db->getAudios(MusicType::all));
    // qWait keeps the event loop turning for 60 ms. A test that expects something not to happen
    // also depends on this time, since a late answer has to get its chance to show up.
    QTest::qWait(60);
    QCoreApplication::processEvents();
  }
  static QStringList sectionTitles(SearchPage* page) {
    QStringList out;
    // The titles come out in the order of this list, not in the order on the page. Comparing them
    // shows which sections are visible; the place of a section has to be read from the layout, as
    // the drive order test does.
    for (const char* t : {"音乐", "歌手", "专辑", "Alist", "WebDAV", "百度网盘", "阿里云盘", "123网盘", "夸克网盘", "哔哩哔哩"})
      if (page->section(QString::fromUtf8(t))) out << QString::fromUtf8(t);
    return out;
  }
  // Null both when the section is not showing and when it is not a track section, so check the
  // result before using it.
  static TrackSection* tracks(SearchPage* page, const QString& title) {
    return qobject_cast<TrackSection*>(page->section(title));
  }
};

TEST(SectionHeight, OneToThreeLinesOfTilesForTheWidth) {
  struct Case {
    int count;
    double width, height;
  };
  // The numbers fit 120 px for one line and 62 px for each further one, with parts of a line
  // counted. Five tiles at four to a line are 1.25 lines: 120 + 0.25 * 62 = 135.5. No tiles still
  // give 120, and from three lines on it stays at 244.
  const Case cases[] = {{1, 1280, 120},  {5, 1280, 135.5}, {12, 1280, 244}, {4, 1000, 120},
                        {6, 1000, 151},  {40, 1000, 244},  {0, 1280, 120},  {2, 300, 182}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(search_page::sectionHeight(c.count, c.width), c.height) << c.count << " at " << c.width;
}

TEST_F(SearchPageTest, TrackSectionsAreAsTallAsTheirLinesRoundedToThePixel) {
  struct Case {
    int count, height;
  };
  // Widget heights are whole pixels, so the 135.5 px computed for five tracks becomes 136 here.
  const Case cases[] = {{1, 120}, {5, 136}, {12, 244}, {30, 244}};
  for (const Case& c : cases) {
    QList<Audio> list;
    // The numbers of the cases do not overlap: 100, then 500 to 504, 1200 to 1211 and 3000 to
    // 3029.
    for (int i = 0; i < c.count; ++i) list << track(QStringLiteral("h%1 song %2").arg(c.count).arg(i), c.count * 100 + i);
    addTracks(0, list);
    // The space at the end closes the prefix: "h1 " cannot match "h12 song 0", so each case finds
    // its own tracks whatever order the cases run in.
    auto* page = open(QStringLiteral("h%1 ").arg(c.count));
    auto* music = tracks(page, QStringLiteral("音乐"));
    ASSERT_TRUE(music) << c.count;
    EXPECT_EQ(music->count(), c.count);
    EXPECT_EQ(music->height(), c.height) << c.count;
    EXPECT_EQ(music->findChild<kit::CounterBox*>()->counter()->value(), c.count);
    if (c.count == 12) snapshot(window.get(), QStringLiteral("search_page_music"));
    delete page;
  }
}

TEST_F(SearchPageTest, AQueryMatchingNothingShowsNoSectionsUnlessTheVideosAreSwitchedOff) {
  addTracks(0, {track(QStringLiteral("Alpha"), 1, QStringLiteral("Red"), QStringLiteral("Adele"))});
  // No video search has been put in by this test so far and the permission text is empty, so the
  // video section has nothing to show either.
  auto* page = open(QStringLiteral("nothing like it"));
  EXPECT_EQ(sectionTitles(page), QStringList{});
  snapshot(window.get(), QStringLiteral("search_page_none"));
  delete page;

  sBilibiliPermission().set(QStringLiteral("哔哩哔哩暂不可用"));
  auto videos = std::make_shared<FakeVideos>(3);
  seams.fill(search_page::videoSearch(), videos);
  // Same query and same tracks as before. What differs is the permission text and the video search
  // put in, so the new section must come from these.
  page = open(QStringLiteral("nothing like it"));
  EXPECT_EQ(sectionTitles(page), QStringList{QStringLiteral("哔哩哔哩")});
  QWidget* section = page->section(QStringLiteral("哔哩哔哩"));
  EXPECT_EQ(section->height(), 186);
  EXPECT_TRUE(textsUnder(section).contains(QStringLiteral("哔哩哔哩暂不可用")));
  EXPECT_EQ(section->findChild<kit::CounterBox*>()->counter()->value(), 0);
  EXPECT_TRUE(videos->keywords.isEmpty()) << "a switched-off source is not asked";
  snapshot(window.get(), QStringLiteral("search_page_permission"));
}

// Going back from the page clears the query before the page goes.
TEST_F(SearchPageTest, AClearedQueryAsksTheVideoSiteNothing) {
  auto videos = std::make_shared<FakeVideos>(3);
  seams.fill(search_page::videoSearch(), videos);
  auto* page = open(QStringLiteral("rain"));
  EXPECT_EQ(sectionTitles(page), QStringList{QStringLiteral("哔哩哔哩")});
  // The page is still open at this point, so it sees the query turn empty. The settle that follows
  // gives an unwanted second search time to reach the fake.
  search_widget::searchQueryProvider().set(QString());
  settle();
  // Had the empty query been searched as well, the list would hold a second, empty entry.
  EXPECT_EQ(videos->keywords, QStringList{QStringLiteral("rain")});
  EXPECT_EQ(sectionTitles(page), QStringList{});
  delete page;
}

TEST_F(SearchPageTest, AFailedVideoSearchSaysWhatFailedAndARetryAsksAgain) {
  auto videos = std::make_shared<FakeVideos>(2);
  videos->failure = QStringLiteral("无法连接 Bilibili：连接超时");
  seams.fill(search_page::videoSearch(), videos);
  auto* page = open(QStringLiteral("rain"));
  QWidget* section = page->section(QStringLiteral("哔哩哔哩"));
  ASSERT_TRUE(section);
  // The failure arrives through the stream, so its text may come later than the section itself.
  ASSERT_TRUE(wait([&] { return textsUnder(section).contains(videos->failure); }));
  // The section has to show the bare message, without an error type or prefix in front of it.
  EXPECT_FALSE(textsUnder(section).join(' ').contains(QStringLiteral("Error")));

  // Must come before the click: the fake looks at the text when the search is made, and would fail
  // the retry too.
  videos->failure.clear();
  auto* retry = section->findChild<kit::Button*>(QStringLiteral("retryButton"));
  ASSERT_TRUE(retry);
  retry->click();
  ASSERT_TRUE(wait([&] { return page->videoGrid()->findChildren<QWidget*>(QStringLiteral("videoCard")).size() == 2; }));
  EXPECT_EQ(videos->keywords, (QStringList{QStringLiteral("rain"), QStringLiteral("rain")}));
}

TEST_F(SearchPageTest, EverySectionInOrderWithArtistAndAlbumRowsOpeningUnderTheSearchRoute) {
  sAlistUsed().set(true);
  // Both tracks share one artist and one album, so each of the two rows has a card 0 to open
  // later.
  addTracks(0, {track(QStringLiteral("Love one"), 1, QStringLiteral("Love album"), QStringLiteral("Love band")),
                track(QStringLiteral("Love two"), 2, QStringLiteral("Love album"), QStringLiteral("Love band"))});
  // The first argument picks the source the tracks belong to: 0 shows under the music section, 10
  // under Alist and, in the tests below, 11 under WebDAV.
  addTracks(10, {track(QStringLiteral("Love in the cloud"), 3)});
  seams.fill(search_page::videoSearch(), std::make_shared<FakeVideos>(7));
  auto* page = open(QStringLiteral("Love"));
  // The extra parentheses are needed: braces do not keep the commas of a list from splitting the
  // macro's arguments.
  EXPECT_EQ(sectionTitles(page), (QStringList{QStringLiteral("音乐"), QStringLiteral("歌手"), QStringLiteral("专辑"),
                                              QStringLiteral("Alist"), QStringLiteral("哔哩哔哩")}));
  for (const char* row : {"歌手", "专辑"}) EXPECT_EQ(page->section(QString::fromUtf8(row))->height(), 186) << row;
  // With cards to show, the section is 786 px tall, against 186 px when it only carries the
  // switched-off notice.
  EXPECT_EQ(page->section(QStringLiteral("哔哩哔哩"))->height(), 786);
  EXPECT_EQ(page->videoGrid()->findChildren<QWidget*>(QStringLiteral("videoCard")).size(), 7);
  // A drive's grid carries the type of that drive, while the music grid carries the search type,
  // though both list matches for the same query.
  EXPECT_EQ(tracks(page, QStringLiteral("Alist"))->grid()->type(), MusicType::alist);
  EXPECT_EQ(tracks(page, QStringLiteral("音乐"))->grid()->type(), MusicType::search);
  snapshot(window.get(), QStringLiteral("search_page_every_section"));

  auto* artists = page->section(QStringLiteral("歌手"))->findChild<CollectionGrid*>();
  auto* albums = page->section(QStringLiteral("专辑"))->findChild<CollectionGrid*>();
  ASSERT_TRUE(artists && albums);
  EXPECT_TRUE(artists->isRowMode());
  EXPECT_EQ(artists->cardRect(0).height(), artists->viewport()->height()) << "square cards as tall as the row";
  // Both cards are opened before anything is waited for. The checks below read the routes by
  // position, so the artist has to be opened first.
  artists->openCard(0);
  albums->openCard(0);
  ASSERT_TRUE(wait([&] { return routes.size() == 2; }));
  EXPECT_EQ(routes.at(0).route, QStringLiteral("searchartist_detail"));
  EXPECT_EQ(routes.at(1).route, QStringLiteral("searchablum_detail"));
}

TEST_F(SearchPageTest, ASwitchedOffDriveHasNoSectionUntilTheNextBuild) {
  addTracks(11, {track(QStringLiteral("Cloud song"), 1)});
  auto* page = open(QStringLiteral("Cloud"));
  EXPECT_EQ(sectionTitles(page), QStringList{});
  // Nothing settles between the switch and the check, and the query is unchanged, so the page has
  // had no reason to build again.
  sWebDAVUsed().set(true);
  EXPECT_EQ(sectionTitles(page), QStringList{}) << "the switch is read when the page builds";
  // The longer query still matches "Cloud song". Its purpose is to change the query, which makes
  // the page build again and read the switch.
  search_widget::searchQueryProvider().set(QStringLiteral("Cloud s"));
  settle();
  // Named as the plugin pages name the drive.
  EXPECT_EQ(sectionTitles(page), QStringList{QStringLiteral("WebDAV")});
}

// Most users switch no drive on: the page makes no section for a drive until
// a build finds it switched on, then puts it in its place among the others.
TEST_F(SearchPageTest, ADriveGetsItsSectionOnlyOnceSwitchedOnAndInItsPlace) {
  addTracks(11, {track(QStringLiteral("Cloud song"), 1)});
  auto* page = open(QStringLiteral("Cloud"));
  // findChildren also returns hidden widgets, so a count of one proves that no drive section was
  // made, not merely that none is visible.
  EXPECT_EQ(page->findChildren<TrackSection*>().size(), 1) << "the music section only";

  // Reads the titles from the layout itself, so hidden sections are listed too. Items without a
  // widget, such as spacers, are skipped.
  auto order = [page] {
    QStringList titles;
    QLayout* column = page->list()->column()->layout();
    for (int i = 0; i < column->count(); ++i)
      if (QWidget* w = column->itemAt(i)->widget()) titles << w->property("title").toString();
    return titles;
  };
  sQuarkUsed().set(true);
  sBaiduUsed().set(true);
  search_widget::searchQueryProvider().set(QStringLiteral("Cloud s"));
  settle();
  // Alist comes a build later than the other two drives yet has to stand in front of them, so the
  // place of a section cannot depend on when it was made.
  sAlistUsed().set(true);
  search_widget::searchQueryProvider().set(QStringLiteral("Cloud so"));
  settle();
  EXPECT_EQ(order(), (QStringList{QStringLiteral("音乐"), QStringLiteral("歌手"), QStringLiteral("专辑"),
                                  QStringLiteral("Alist"), QStringLiteral("百度网盘"), QStringLiteral("夸克网盘"),
                                  QStringLiteral("哔哩哔哩")}));

  sBaiduUsed().set(false);
  search_widget::searchQueryProvider().set(QStringLiteral("Cloud son"));
  settle();
  // section() gives null for a section that is not showing, even though it was made earlier.
  EXPECT_EQ(page->section(QStringLiteral("百度网盘")), nullptr) << "switched off again: hidden";
}

// The list is see-through without a style sheet: one would restyle every
// widget of every section as it is added.
TEST_F(SearchPageTest, TheSectionsKeepTheProgramsStyleOverASeeThroughList) {
  addTracks(0, {track(QStringLiteral("Love one"), 1, QStringLiteral("Love album"), QStringLiteral("Love band"))});
  auto* page = open(QStringLiteral("Love"));
  for (const char* title : {"音乐", "歌手", "专辑"}) {
    QWidget* section = page->section(QString::fromUtf8(title));
    ASSERT_TRUE(section) << title;
    QWidget* titleRow = section->findChild<QWidget*>(QStringLiteral("sectionTitle"));
    ASSERT_TRUE(titleRow) << title;
    // A style sheet on a parent gives the widgets below it a style object of Qt's own, so the
    // comparison with the application's style would fail.
    EXPECT_EQ(titleRow->style(), QApplication::style()) << title;
  }
  EXPECT_FALSE(page->list()->viewport()->autoFillBackground());
  EXPECT_FALSE(page->list()->autoFillBackground());
}

TEST_F(SearchPageTest, DoubleClickingTheThirdMusicTrackQueuesTheWholeResultList) {
  QList<Audio> list;
  for (int i = 0; i < 9; ++i) list << track(QStringLiteral("tune %1").arg(i), 10 + i);
  // A track the query does not match. It must stay out of the queue, which is why nine are
  // expected and not ten.
  list << track(QStringLiteral("other"), 99);
  addTracks(0, list);
  auto* page = open(QStringLiteral("tune"));
  auto* music = tracks(page, QStringLiteral("音乐"));
  ASSERT_TRUE(music);
  // The order is taken from the grid instead of being assumed, so the test holds however the
  // results are sorted. Index 2 is the third track shown.
  const QList<Audio> shown = music->grid()->tracks();
  ASSERT_EQ(shown.size(), 9);
  music->grid()->doubleClickTrack(2);
  ASSERT_TRUE(wait([&] { return playListProvider().read().size() == 9; }));
  EXPECT_EQ(titles(playListProvider().read()), titles(shown));
  EXPECT_EQ(playProvider().read().hash, shown.at(2).hash);
}

TEST_F(SearchPageTest, KeywordsAreSearchedAsTyped) {
  addTracks(0, {track(QStringLiteral("100% pure"), 1), track(QStringLiteral("a_c"), 2), track(QStringLiteral("abc"), 3),
                track(QStringLiteral("it's"), 4), track(QStringLiteral("say \"hi\""), 5),
                track(QStringLiteral("smile 😀"), 6), track(QStringLiteral("back\\slash"), 7)});
  struct Case {
    QString query;
    QStringList found;
  };
  // "%" and "_" are wildcards in an SQL LIKE pattern. Taken as such, "%" would find all seven
  // tracks and "a_c" would find "abc" as well. Quotes and backslashes have to reach the search
  // unchanged too.
  const Case cases[] = {
      {QStringLiteral("%"), {QStringLiteral("100% pure")}},
      {QStringLiteral("_"), {QStringLiteral("a_c")}},
      {QStringLiteral("a_c"), {QStringLiteral("a_c")}},
      {QStringLiteral("'"), {QStringLiteral("it's")}},
      {QStringLiteral("\""), {QStringLiteral("say \"hi\"")}},
      {QStringLiteral("😀"), {QStringLiteral("smile 😀")}},
      {QStringLiteral("\\"), {QStringLiteral("back\\slash")}},
      {QStringLiteral("x").repeated(10000), {}},
      {QStringLiteral("%' OR 1=1 --"), {}},
  };
  for (const Case& c : cases) {
    auto* page = open(c.query);
    auto* music = tracks(page, QStringLiteral("音乐"));
    // A missing music section counts as an empty result. The message is cut to 20 characters
    // because one query is 10,000 long.
    EXPECT_EQ(music ? titles(music->grid()->tracks()) : QStringList{}, c.found) << c.query.left(20).toStdString();
    if (c.found.isEmpty()) {
      EXPECT_EQ(sectionTitles(page), QStringList{});
    }
    delete page;
  }
}

TEST_F(SearchPageTest, TheVideoGridScrollsOnlyOnceThePageStandsAtItsEnd) {
  QList<Audio> list;
  // Twenty tracks and forty cards make both the page and the grid longer than their views. The two
  // asserts on the scroll bars below confirm it, since without that range the wheel would prove
  // nothing.
  for (int i = 0; i < 20; ++i) list << track(QStringLiteral("wave %1").arg(i), 10 + i);
  addTracks(0, list);
  seams.fill(search_page::videoSearch(), std::make_shared<FakeVideos>(40));
  auto* page = open(QStringLiteral("wave"));
  QScrollBar* pageBar = page->list()->verticalScrollBar();
  QScrollBar* gridBar = page->videoGrid()->verticalScrollBar();
  ASSERT_GT(pageBar->maximum(), 0);
  ASSERT_GT(gridBar->maximum(), 0);
  EXPECT_FALSE(page->videoGridScrolls());

  auto wheelOnGrid = [&] {
    // One notch downwards: wheel deltas are in eighths of a degree, and -120 is 15 degrees towards
    // the user.
    QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(page->videoGrid()->viewport(), &e);
  };
  wheelOnGrid();
  EXPECT_EQ(gridBar->value(), 0) << "the grid stays while the page is not at its end";
  EXPECT_GT(pageBar->value(), 0) << "the wheel moved the page instead";

  pageBar->setValue(pageBar->maximum());
  EXPECT_TRUE(page->videoGridScrolls());
  wheelOnGrid();
  EXPECT_GT(gridBar->value(), 0);
  // One pixel short of the end is enough to hand the wheel back to the page, even though the grid
  // has already been scrolled.
  pageBar->setValue(pageBar->maximum() - 1);
  EXPECT_FALSE(page->videoGridScrolls());
}

}  // namespace
