// The video card and the video page over a loopback stand-in of the video
// site: the play count's short form, what the card shows and when it asks
// for a video's parts, playing and opening a video, and the page's header
// buttons, heart, rows and menus.

#include "ui/screens/tracks/library_pages_fixture.h"

#include "foundation/storage.h"
#include "library/library_state.h"
#include "playback/play_service.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/menu.h"
#include "ui/kit/material/text.h"
#include "ui/screens/bilibili/bilibili_detail.h"
#include "ui/screens/bilibili/bilibili_pages.h"
#include "ui/screens/bilibili/bilibili_widget.h"
#include "ui/screens/detail/detail_parts.h"
#include "ui/screens/tracks/collection_row.h"
#include "ui/shared/track_payload.h"
#include "ui/shared/routers/router.h"
#include "ui/shared/routers/router_view.h"

#include "support/bilibili_site.h"
#include "foundation/language.h"

#include <QDrag>
#include <QEnterEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QScrollArea>
#include <QSignalSpy>

namespace {

using namespace lumo::test;
using bilibili_service::BilibiliItem;

TEST(FormatNum, UpToTenThousandPlainAboveInTenThousandsWithOneDecimal) {
  struct Case {
    qint64 count;
    const char* shown;
  };
  // The limit itself stays plain: 10000 is written out, and 10001 is the first count in ten
  // thousands, 1.0001 rounded to 1.0. Rounding may reach the next whole number, as 99999 gives
  // 10.0. No larger unit follows, so a hundred million is 10000.0 of them.
  const Case cases[] = {{0, "0"},           {9999, "9999"},        {10000, "10000"},      {10001, "1.0万"},
                        {15000, "1.5万"},    {99999, "10.0万"},     {123456, "12.3万"},    {100000000, "10000.0万"}};
  for (const Case& c : cases) EXPECT_EQ(bilibili_card::formatNum(c.count), QString::fromUtf8(c.shown)) << c.count;
}

// In English a count is written in thousands, millions and billions, as
// English writes them (not "2500.0K"); Chinese keeps its ten thousands.
TEST(FormatNum, EachLanguageWritesLargeCountsInItsOwnUnits) {
  struct Case {
    const char* language;
    qint64 count;
    const char* shown;
  };
  // The unit is chosen with the rounding in mind. 999949 is 999.949 thousands and rounds to
  // 999.9K, while 999950 would round to 1000.0K and is written as 1.0M instead. In Chinese 2500000
  // / 10000 gives 250.0.
  const Case cases[] = {{"English", 10000, "10000"},      {"English", 10001, "10.0K"},
                        {"English", 123456, "123.5K"},    {"English", 999949, "999.9K"},
                        {"English", 999950, "1.0M"},      {"English", 2500000, "2.5M"},
                        {"English", 1234567890, "1.2B"},  {"中文", 2500000, "250.0万"},
                        {"中文", 123456, "12.3万"}};
  for (const Case& c : cases) {
    const QLocale locale = language::localeFor(QString::fromUtf8(c.language));
    EXPECT_EQ(bilibili_card::formatNum(c.count, locale), QString::fromUtf8(c.shown)) << c.language << " " << c.count;
  }
  // The interface's language chooses.
  QTemporaryDir dir;
  // The language setting is stored, so it gets a file of its own here.
  Shared::init(dir.filePath(QStringLiteral("settings.ini")));
  ASSERT_TRUE(language::install(language::kEnglish));
  language::setting().set(language::kEnglish);
  EXPECT_EQ(bilibili_card::formatNum(2500000), QStringLiteral("2.5M"));
  // Checks the way back and also restores the language for the rest of the process: the tests
  // below compare menu texts in Chinese.
  language::setting().set(language::kChinese);
  language::install(language::kChinese);
  EXPECT_EQ(bilibili_card::formatNum(2500000), QStringLiteral("250.0万"));
}

// Runs the card and the page against a local site: SetUp puts that site's host into the API
// setting, so requests go there. `item` is the video the tests share. It is not yet the chosen
// one; a tap on a card or openPage() makes it so.
class BilibiliScreensTest : public LibraryPagesTest {
 protected:
  void SetUp() override {
    LibraryPagesTest::SetUp();
    // The device ids outlast a test, so they are dropped to start each one alike.
    bilibili_service::forgetDeviceIds();
    sBilibiliApiHost().set(site.host());
    bilibili_service::bilibiliProvider().set(std::nullopt);
    item.aid = 42;
    item.bvid = QStringLiteral("BV1parts");
    item.title = QStringLiteral("<b>晴天</b> 翻唱");  // the site's tags are gone already; this is text
    item.play = 123456;
    item.description = QStringLiteral("一段描述");
    item.author = QStringLiteral("UP主");
    item.pic = QString();
    item.tags = {QStringLiteral("音乐"), QStringLiteral("翻唱")};
    item.duration = std::chrono::seconds(245);
  }
  // The chosen video and the router are shared by the process; both are cleared so that the next
  // test does not start on this one's page. The base fixture, set up first, is taken down last.
  void TearDown() override {
    bilibili_service::bilibiliProvider().set(std::nullopt);
    router().reset();
    LibraryPagesTest::TearDown();
  }
  // Makes the site answer with n parts, counted from 0 in the ids and from 1 in the titles:
  // parts(2) gives ids 100 and 101, titles 第1P and 第2P, and lengths of 60 and 61 seconds. Call it
  // before the card or page asks, since it changes only later answers.
  void parts(int n) {
    QString pages;
    for (int i = 0; i < n; ++i) {
      if (i) pages += QLatin1Char(',');
      pages += QStringLiteral(R"({"cid":%1,"part":"第%2P","duration":%3})").arg(100 + i).arg(i + 1).arg(60 + i);
    }
    site.viewAnswer = QStringLiteral(R"({"data":{"cid":100,"pic":"https://127.0.0.1:1/c.jpg","pages":[%1]}})")
                          .arg(pages)
                          .toUtf8();
  }
  // Counts the requests for a video's details since the test began, so a test that asks twice sees
  // the sum.
  int detailRequests() const { return int(site.server.requestsTo(QStringLiteral("/x/web-interface/view")).size()); }
  BilibiliAlbumDetail* openPage() {
    // The page is given no video when it is built; it shows the one in the provider, which must
    // therefore be set first.
    bilibili_service::bilibiliProvider().set(item);
    auto* page = place(new BilibiliAlbumDetail(QStringLiteral("bilibili_ablum_detail")));
    return page;
  }
  // Joins the texts of each entry into one string, in menu order. The flags are appended to
  // `enabled`, not put in place of what it holds, so clear a list before using it again.
  static QStringList menuTexts(kit::MenuRoute* menu, QList<bool>* enabled = nullptr) {
    QStringList out;
    for (QWidget* entry : menu->entryWidgets()) {
      out << textsUnder(entry).join(QString());
      if (enabled) enabled->append(entry->isEnabled());
    }
    return out;
  }

  BilibiliSite site;
  BilibiliItem item;
};

TEST_F(BilibiliScreensTest, TheCardShowsTheCountTheLengthAndThePlainTitleAndFadesItsPlayButtonIn) {
  auto* card = place(new BilibiliWidget(item));
  card->setGeometry(0, 0, 240, 176);
  QCoreApplication::processEvents();
  // The title is shown letter for letter: text that looks like a tag must not be read as markup.
  EXPECT_EQ(card->title()->text(), QStringLiteral("<b>晴天</b> 翻唱"));
  // Of the card's 176 pixels the cover takes the top 130. The title starts right below, and the
  // bar lies over the cover's last kBarHeight pixels.
  EXPECT_EQ(card->title()->geometry(), QRect(0, 130, 240, bilibili_card::kTitleHeight));
  EXPECT_EQ(card->bar()->geometry(), QRect(0, 130 - bilibili_card::kBarHeight, 240, bilibili_card::kBarHeight));
  // Centred across the card: (240 - 36) / 2 = 102.
  EXPECT_EQ(card->playButton()->geometry(), QRect(102, 48, 36, 36));
  EXPECT_EQ(card->cover()->geometry(), QRect(0, 0, 240, 130));
  EXPECT_EQ(card->playOpacity(), 0.0);
  // The enter and leave events are sent straight to the card, so the result does not depend on
  // where the real pointer is.
  QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
  QCoreApplication::sendEvent(card, &enter);
  EXPECT_EQ(card->playOpacity(), 1.0) << "at speed 0 the button shows at once";
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(card, &leave);
  EXPECT_EQ(card->playOpacity(), 0.0);
  snapshot(window.get(), QStringLiteral("bilibili_card"));
}

TEST_F(BilibiliScreensTest, ThePartsAreAskedForWhenADragStartsNotWhenCardsAreBuilt) {
  parts(2);
  QList<BilibiliWidget*> cards;
  for (int i = 0; i < 36; ++i) cards << place(new BilibiliWidget(item));
  // This call sends the request. The payload comes back at once, still pending, and is filled when
  // the answer arrives.
  auto payload = cards[3]->dragPayload();
  // Waits for either outcome, so a failed request stops at the check of the status below instead
  // of running into the time limit.
  ASSERT_TRUE(wait([&] { return payload->status() != TrackPayload::Status::pending; }));
  // Cards that asked at their build would have queued their requests first.
  EXPECT_EQ(detailRequests(), 1) << "building cards asks for nothing";
  ASSERT_EQ(payload->status(), TrackPayload::Status::ready);
  ASSERT_EQ(payload->tracks().size(), 2);
  EXPECT_EQ(payload->tracks().at(1).title, QStringLiteral("第2P"));
}

TEST_F(BilibiliScreensTest, APayloadWhosePartsFailAddsNothing) {
  // The site reports its own errors in the body of an answer, so the failure must be read from the
  // code there.
  site.viewAnswer = R"({"code":-404})";
  auto* card = place(new BilibiliWidget(item));
  auto payload = card->dragPayload();
  bool delivered = false;
  // Registered while the payload is still pending. On failure the callback must not run at all,
  // not even with an empty list, so that a drop adds nothing.
  payload->whenReady(nullptr, [&](const QList<Audio>&) { delivered = true; });
  ASSERT_TRUE(wait([&] { return payload->status() == TrackPayload::Status::failed; }));
  EXPECT_FALSE(delivered);
}

TEST_F(BilibiliScreensTest, ThePlayButtonPlaysTheVideoAndAFailingVideoLeavesTheQueue) {
  Audio before = Audio::empty();
  before.title = QStringLiteral("之前");
  // A song is put in the queue first, so that a failed play has something it could wrongly
  // replace.
  before.hash = 7;
  library::playback().setQueue({before}, false);
  library::playback().setCurrent(before, false);
  site.viewAnswer = R"({"code":-404})";
  auto* card = place(new BilibiliWidget(item));
  card->playButton()->click();
  // The log entry marks the end of the attempt. Without waiting for it, the unchanged queue below
  // would prove nothing, since the request might still be on its way.
  ASSERT_TRUE(wait([&] { return errorLog.join(QString()).contains(QStringLiteral("Playing the video")); }));
  EXPECT_EQ(detailRequests(), 1);
  EXPECT_EQ(library::playback().current().title, QStringLiteral("之前"));
  ASSERT_EQ(library::playback().queue().size(), 1);

  // The same card is pressed again, so an earlier failure must not stick. The three parts replace
  // the old queue, which would hold four if they were added to it, and playing starts with the
  // first part.
  parts(3);
  card->playButton()->click();
  ASSERT_TRUE(wait([&] { return library::playback().queue().size() == 3; }));
  EXPECT_EQ(library::playback().current().title, QStringLiteral("第1P"));
}

TEST_F(BilibiliScreensTest, ATapChoosesTheVideoAndOpensItsPageWithItsParts) {
  registerBilibiliPages();
  parts(1);
  RouterView view(router());
  view.resize(1000, 700);
  router().go(QStringLiteral("search"));
  auto* card = place(new BilibiliWidget(item));
  card->setGeometry(0, 0, 240, 176);
  // The point lies in the title, below the 130 pixels of the cover and clear of the play button,
  // so this is a tap on the card itself.
  QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 150));
  ASSERT_TRUE(bilibili_service::bilibiliProvider().read().has_value());
  EXPECT_EQ(bilibili_service::bilibiliProvider().read()->aid, 42);
  // The page is on top as soon as the tap returns; its parts arrive later, through the event loop.
  auto* page = qobject_cast<BilibiliAlbumDetail*>(view.topPage());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->item()->bvid, QStringLiteral("BV1parts"));
  ASSERT_TRUE(wait([&] { return page->tracks().size() == 1; })) << "a video with one part: one row";
  EXPECT_EQ(page->list()->tracks().size(), 1);
}

TEST_F(BilibiliScreensTest, ThePageShowsTheVideoWithInertChipsAndItsButtonsWaitForTheParts) {
  // The answer is held back, which keeps the page in its waiting state for as long as the checks
  // take.
  site.server.route(QStringLiteral("/x/web-interface/view"), [](const HttpFixture::Request&) {
    HttpFixture::Response r;
    r.hang = true;
    return r;
  });
  auto* page = openPage();
  QCoreApplication::processEvents();
  const QStringList texts = textsUnder(page);
  EXPECT_TRUE(texts.contains(QStringLiteral("<b>晴天</b> 翻唱")));
  EXPECT_TRUE(texts.contains(QStringLiteral("一段描述")));
  EXPECT_EQ(page->tagStrip()->height(), 26);
  EXPECT_FALSE(page->tagStrip()->widget()->autoFillBackground()) << "the header shows behind the chips";
  const auto chips = page->tagStrip()->findChildren<kit::Button*>(QStringLiteral("videoTag"));
  ASSERT_EQ(chips.size(), 2);
  chips.first()->click();  // does nothing, and says so by not failing
  auto* actions = page->actions();
  for (kit::Button* b : {actions->moreButton(), actions->favoriteButton(), actions->playButton()})
    EXPECT_TRUE(b->isDisabled()) << b->objectName().toStdString();
  actions->playButton()->click();
  actions->favoriteButton()->click();
  // Called directly, past the disabled button: the page itself must open no menu while it has no
  // parts.
  page->openMenu();
  EXPECT_EQ(kit::topMenu(window.get()), nullptr);
  EXPECT_TRUE(lumo::playListProvider().read().isEmpty());
  snapshot(window.get(), QStringLiteral("bilibili_page_waiting"));
  // The request ends (as failed) before the test does: a request left
  // hanging keeps its coroutines to the end of the process.
  QSignalSpy loaded(page, &BilibiliAlbumDetail::loaded);
  // The route is changed before the connections are dropped, so a request sent again gets an error
  // and does not hang like the first.
  site.server.route(QStringLiteral("/x/web-interface/view"),
                    [](const HttpFixture::Request&) { return HttpFixture::Response::error(500); });
  site.server.dropConnections();
  ASSERT_TRUE(wait([&] { return loaded.count() == 1; }));
  // A failed request also ends in loaded(), so the signal alone does not mean that there are parts
  // to play.
  EXPECT_TRUE(page->actions()->playButton()->isDisabled());
}

TEST_F(BilibiliScreensTest, AFailedDetailRequestKeepsTheButtonsDisabledAndShowsNoRows) {
  site.viewAnswer = R"({"code":-404})";
  auto* page = openPage();
  // Watching may start after the page is built, because the answer is handled only when wait()
  // runs the event loop.
  QSignalSpy loaded(page, &BilibiliAlbumDetail::loaded);
  ASSERT_TRUE(wait([&] { return loaded.count() == 1; }));
  EXPECT_TRUE(page->actions()->playButton()->isDisabled());
  EXPECT_TRUE(page->list()->tracks().isEmpty());
}

TEST_F(BilibiliScreensTest, DoubleClickingTheThirdRowPlaysItWithTheWholeListAsQueue) {
  parts(4);
  auto* page = openPage();
  ASSERT_TRUE(wait([&] { return page->tracks().size() == 4; }));
  EXPECT_FALSE(page->actions()->playButton()->isDisabled());
  // Rows count from 0, so 2 is the third part. The queue must hold all four parts, not only those
  // from the chosen row on.
  page->list()->doubleClickTrack(2);
  ASSERT_TRUE(wait([&] { return lumo::playListProvider().read().size() == 4; }));
  EXPECT_EQ(lumo::playProvider().read().title, QStringLiteral("第3P"));
  snapshot(window.get(), QStringLiteral("bilibili_page"));
}

TEST_F(BilibiliScreensTest, TheHeartIsFilledOnlyWhenEveryPartIsAFavouriteAndFlipsThemAll) {
  parts(3);
  auto* page = openPage();
  ASSERT_TRUE(wait([&] { return page->tracks().size() == 3; }));
  // Counts the marked parts among the page's own tracks, so that none, some and all can be told
  // apart.
  auto favourites = [&] {
    int n = 0;
    for (const Audio& a : page->tracks()) n += a.favorite ? 1 : 0;
    return n;
  };
  EXPECT_EQ(favourites(), 0);
  // Mixed or none: the outline, and a press marks every part.
  page->actions()->favoriteButton()->click();
  ASSERT_TRUE(wait([&] { return favourites() == 3; }));
  EXPECT_TRUE(detail_parts::allFavorite(page->tracks()));
  // The list is checked beside the page's tracks, because its rows must show the change too.
  EXPECT_EQ(page->list()->tracks().at(0).favorite, true);
  // All marked: the filled heart, and a press unmarks them all.
  page->actions()->favoriteButton()->click();
  ASSERT_TRUE(wait([&] { return favourites() == 0; }));
}

// A row's own heart changes the page's tracks too: nothing re-delivers a
// video's parts, so without that the header's heart would keep the old state
// and its next press would flip the wrong way.
TEST_F(BilibiliScreensTest, ARowsHeartKeepsTheHeaderHeartInStep) {
  parts(2);
  auto* page = openPage();
  ASSERT_TRUE(wait([&] { return page->tracks().size() == 2; }));
  page->actions()->favoriteButton()->click();
  ASSERT_TRUE(wait([&] { return detail_parts::allFavorite(page->tracks()); }));

  // Starting from all marked, this takes the mark off the first part only. The checks that follow
  // do not wait, so the page, the row and the header must agree by the time the press returns.
  page->list()->pressButton(0, collect_row::Button::favorite);
  EXPECT_FALSE(page->tracks().at(0).favorite);
  EXPECT_FALSE(page->list()->tracks().at(0).favorite) << "the row shows its new flag at once";
  // The header's buttons are asked for the tracks they hold, because their next press is decided
  // by those: with one part unmarked it must mark all.
  EXPECT_FALSE(detail_parts::allFavorite(page->actions()->audios()));
  // One part unmarked: the header's press marks every part again.
  page->actions()->favoriteButton()->click();
  ASSERT_TRUE(wait([&] { return detail_parts::allFavorite(page->tracks()); }));
  EXPECT_TRUE(page->list()->tracks().at(0).favorite);
}

TEST_F(BilibiliScreensTest, TheMenuHasFiveEntriesWithTheArtistEntryDisabledInItAndInTheRows) {
  parts(2);
  auto* page = openPage();
  ASSERT_TRUE(wait([&] { return page->tracks().size() == 2; }));
  page->actions()->moreButton()->click();
  auto* menu = kit::topMenu(window.get());
  ASSERT_NE(menu, nullptr);
  // Ends the opening animation at once, so that the entries are read and tapped in an open menu.
  menu->finishAnimation();
  QList<bool> enabled;
  EXPECT_EQ(menuTexts(menu, &enabled), (QStringList{QStringLiteral("下一首播放"), QStringLiteral("加入播放列表"),
                                                    QStringLiteral("查看艺人"), QStringLiteral("收藏到歌单"),
                                                    QStringLiteral("删除专辑")}));
  // The third entry, which leads to the artist, is the one switched off: a video's author has no
  // artist page here.
  EXPECT_EQ(enabled, (QList<bool>{true, true, false, true, true}));
  menu->tapEntry(2);
  EXPECT_EQ(kit::topMenu(window.get()), menu) << "a disabled entry is not chosen";
  menu->tapEntry(1);
  ASSERT_TRUE(wait([&] { return lumo::playListProvider().read().size() == 2; }));
  // The first menu must be gone before the row's is opened, or topMenu() below could still find
  // the old one.
  ASSERT_TRUE(wait([&] { return kit::topMenu(window.get()) == nullptr; }));

  page->list()->pressButton(0, collect_row::Button::more);
  auto* rowMenu = kit::topMenu(window.get());
  ASSERT_NE(rowMenu, nullptr);
  rowMenu->finishAnimation();
  // menuTexts() appends its flags, and those of the first menu are still in the list.
  enabled.clear();
  const QStringList rowTexts = menuTexts(rowMenu, &enabled);
  // In a row's menu the artist entry is the second, at index 1, where the page's menu has it at 2.
  // value() gives an empty text for a missing entry, so a short menu fails the check.
  ASSERT_EQ(rowTexts.value(1), QStringLiteral("查看艺人"));
  EXPECT_FALSE(enabled.value(1));
  rowMenu->tapEntry(1);
  EXPECT_TRUE(routes.isEmpty()) << "no artist page is pushed for a video's part";
}

// Pressed and dragged before the pointer ever hovered the list: the drag
// image is held where the row was pressed, not at a stale or absent hover.
TEST_F(BilibiliScreensTest, ARowDraggedBeforeAnyHoverHoldsItsImageAtThePress) {
  parts(3);
  auto* page = openPage();
  ASSERT_TRUE(wait([&] { return page->tracks().size() == 3; }));
  CollectListView* list = page->list();
  // The case depends on this: with a row already hovered, a hold taken from the hover could pass
  // unnoticed.
  ASSERT_EQ(list->hoveredTrack(), -1);
  const QRect row = list->rowRect(1);
  struct Case {
    int x;
    int expectedX;  // held at most half the card's width in
  };
  // A press 40 pixels in is held at 40. One near the row's right end would lie outside the
  // narrower drag image, so it is held at 150, half the card's width.
  const Case cases[] = {{40, 40}, {row.width() - 20, 150}};
  for (const Case& c : cases) {
    const QPoint press(row.left() + c.x, row.top() + 20);
    std::optional<QPoint> hotSpot;
    // Starting a drag may block in a loop of its own until the drag ends, so the check is queued
    // beforehand. It runs inside that loop and cancels the drag, which lets the move event below
    // return.
    QTimer::singleShot(0, list, [&] {
      // Inside the drag's own loop: read where the image is held, then end it.
      if (auto* drag = list->findChild<QDrag*>()) hotSpot = drag->hotSpot();
      QDrag::cancel();
    });
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, press);
    // Moves 30 pixels down with the button held, far enough to start a drag. The image must still
    // be held 20 pixels down, where the row was pressed, and not at 50, where the pointer is now.
    QMouseEvent move(QEvent::MouseMove, QPointF(press + QPoint(0, 30)), list->viewport()->mapToGlobal(QPointF(press + QPoint(0, 30))),
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(list->viewport(), &move);
    // Where the platform has no drag loop, exec returns at once; the drag stays the list's child till later.
    if (!hotSpot)
      if (auto* drag = list->findChild<QDrag*>()) hotSpot = drag->hotSpot();
    ASSERT_TRUE(hotSpot.has_value()) << c.x;
    EXPECT_EQ(*hotSpot, QPoint(c.expectedX, 20)) << c.x;
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, press);
    // Removes this round's drag, so that findChild() in the next round cannot return an old one
    // with its old hold.
    qDeleteAll(list->findChildren<QDrag*>());
  }
}

}  // namespace
