// The scrape page over a real library and lyric folder, with a scrape search
// of canned results: the field filled from the current track, copying
// single values and whole results, apply with the lyric cache, the states
// and the pinned table.

#include "ui/screens/tracks/library_pages_fixture.h"

#include "foundation/storage.h"
#include "library/library_actions.h"
#include "lyrics/krc.h"
#include "lyrics/lrc.h"
#include "lyrics/lyric_search.h"
#include "lyrics/lyric_service.h"
#include "lyrics/lyric_tool.h"
#include "lyrics/qrc.h"
#include "ui/kit/theme.h"
#include "ui/screens/scrape/scrape_page.h"

#include <QFile>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {

using namespace lumo::test;
using lyric_service::ScrapeItem;
using scrape_page::Column;

TEST(ScrapeFormatDuration, HoursMinutesAndSecondsEachTwoDigits) {
  struct Case {
    qint64 seconds;
    const char* shown;
  };
  // 3725 is 1 * 3600 + 2 * 60 + 5. Hours are not cut at two digits, so 360000 gives 100, and a
  // negative length counts as zero.
  const Case cases[] = {{3725, "01:02:05"}, {59, "00:00:59"}, {0, "00:00:00"}, {360000, "100:00:00"}, {-5, "00:00:00"}};
  for (const Case& c : cases) EXPECT_EQ(scrape_page::formatDuration(c.seconds), QString::fromUtf8(c.shown)) << c.seconds;
}

// A scrape search that answers each query with `results` (or fails), and
// remembers the queries.
class FakeScrapes : public lyric_service::LyricSearch {
 public:
  lumo::Stream<QList<lumo::Lyric>> watchLyrics(const QString&) override { return {}; }
  lumo::Stream<QList<ScrapeItem>> watchScrapes(const QString& query) override {
    // Recorded at once, before the answer, so a test can check the last query as soon as the page
    // has settled.
    queries << query;
    lumo::StreamController<QList<ScrapeItem>> out(true);
    // As the real search: the answer comes after the page listens.
    QTimer::singleShot(0, [out, fail = fail, results = results]() mutable {
      // Both fields were copied when the query was made, so a test must set them before the page
      // searches; a later change reaches the next query. A failure wins over any results.
      if (fail) out.addError(QStringLiteral("unknown exception"));
      else out.add(results);
    });
    return out.stream();
  }
  QStringList queries;
  QList<ScrapeItem> results;
  bool fail = false;
};

// Builds one result with fixed artist, genre, language, year and length, so that tests vary just
// the title, album and lyric. Left out, the lyric is the empty Lrc, which the page's draft treats
// as no lyric.
ScrapeItem found(const QString& title, const QString& album, std::optional<lumo::Lyric> lyric = std::nullopt) {
  ScrapeItem item{Audio::empty(), lyric.value_or(lumo::Lrc::empty())};
  item.audio.hash = 0;
  item.audio.title = title;
  item.audio.artist = QStringLiteral("周杰伦");
  item.audio.album = album;
  item.audio.genre = QStringLiteral("流行");
  item.audio.language = QStringLiteral("国语");
  item.audio.year = QDateTime(QDate(2003, 7, 31), QTime(0, 0));
  item.audio.duration = 269;
  item.audio.cover = QStringLiteral("http://127.0.0.1:9/yehuimei.jpg");
  return item;
}

// Puts one stored track, a temporary lyric folder and the fake search under the page. A test sets
// the playing track and the results first and then calls open(), because the page searches as it
// opens.
class ScrapePageTest : public LibraryPagesTest {
 protected:
  void SetUp() override {
    LibraryPagesTest::SetUp();
    sLyricPath().set(lyrics.path());
    seams.fill(lyric_service::lyricSearch(), scrapes);
    // This value lives outside the page and would carry over from the test before.
    scrape_page::lastHash().reset();
    current = track(QStringLiteral("晴天"), 501);
    // Without an artist the query starts with a blank, and a year of 1999 can be told from the
    // 2003 of the results.
    current.artist.reset();
    current.year = QDateTime(QDate(1999, 1, 2), QTime(0, 0));
    addTracks(0, {current});
    // The current track is the stored row (apply writes it by its id).
    current = runTask(db->getAudios(MusicType::all)).first();
    lumo::lyricProvider().set(lumo::LyricTool::empty());
  }
  void TearDown() override {
    // The playing track is shared by all tests in the process, so it is cleared before the library
    // goes.
    lumo::playProvider().set(Audio::empty());
    LibraryPagesTest::TearDown();
  }
  // Returns once the first search has been answered. The caller may delete the page to open
  // another.
  ScrapePage* open() {
    auto* page = place(new ScrapePage);
    settle(page);
    return page;
  }
  void settle(ScrapePage* page) {
    // An error also ends the wait, so a test that cares must check which state was reached.
    EXPECT_TRUE(wait([page] { return page->state() != ScrapePage::State::loading; }));
  }
  // Cached lyrics are named by the track's hash, so current must have one; the extension tells the
  // kind of lyric.
  QString cacheFile(const QString& extension) const {
    return lyrics.filePath(QString::number(*current.hash) + extension);
  }
  void writeCache(const QString& extension, const QByteArray& text) {
    QFile f(cacheFile(extension));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  // Counts by height and includes the current track's own row: one result gives 2, none gives 1.
  // Without a row area in the table it gives -1.
  static int rows(ScrapePage* page) {
    auto* body = page->table()->findChild<QWidget*>(QStringLiteral("scrapeRows"));
    return body ? body->height() / scrape_page::kRowHeight : -1;
  }

  QTemporaryDir lyrics;
  // Shared with the search seam, so a test can change the answers and read the queries while a
  // page is using it.
  std::shared_ptr<FakeScrapes> scrapes = std::make_shared<FakeScrapes>();
  Audio current;
};

TEST_F(ScrapePageTest, ATrackWithoutArtistSearchesForABlankAndItsTitleAndANewTrackSearchesAgain) {
  lumo::playProvider().set(current);
  scrapes->results = {found(QStringLiteral("晴天"), QStringLiteral("叶惠美"))};
  auto* page = open();
  EXPECT_EQ(page->field()->text(), QStringLiteral(" 晴天"));
  EXPECT_EQ(scrapes->queries.last(), QStringLiteral(" 晴天"));
  ASSERT_EQ(page->state(), ScrapePage::State::table);
  EXPECT_EQ(rows(page), 2);
  EXPECT_EQ(page->draft().title, QStringLiteral("晴天"));
  snapshot(window.get(), QStringLiteral("scrape_page"));

  Audio next = track(QStringLiteral("七里香"), 502, QStringLiteral("七里香"), QStringLiteral("周杰伦"));
  lumo::playProvider().set(next);
  // Lets the page notice the new track and start loading. Otherwise settle() could see the table
  // of the old search and return at once.
  QCoreApplication::processEvents();
  settle(page);
  EXPECT_EQ(page->field()->text(), QStringLiteral("周杰伦 七里香"));
  EXPECT_EQ(scrapes->queries.last(), QStringLiteral("周杰伦 七里香"));
  EXPECT_EQ(page->draft().title, QStringLiteral("七里香")) << "a new search starts from the track's values";

  // The same track again: the field keeps what the user typed.
  page->field()->setText(QStringLiteral("自己的词"));
  lumo::playProvider().set(next);
  QCoreApplication::processEvents();
  EXPECT_EQ(page->field()->text(), QStringLiteral("自己的词"));
  // Reopened with the same track, the new page's empty field is filled again.
  delete page;
  page = open();
  EXPECT_EQ(page->field()->text(), QStringLiteral("周杰伦 七里香"));
}

TEST_F(ScrapePageTest, TappingAResultsAlbumCopiesOnlyTheAlbumAndKeepsTheEdits) {
  lumo::playProvider().set(current);
  scrapes->results = {found(QStringLiteral("晴天"), QStringLiteral("叶惠美"))};
  auto* page = open();
  auto edits = page->table()->findChildren<QLineEdit*>(QStringLiteral("cellEdit"));
  ASSERT_FALSE(edits.isEmpty());
  // The first edit cell is the title. Real key presses are used because they emit textEdited,
  // which carries the text into the draft.
  QTest::keyClicks(edits.first(), QStringLiteral("!"));  // the title, edited by hand
  EXPECT_EQ(page->draft().title, QStringLiteral("晴天!"));
  const int before = page->counter();
  page->copyValue(0, Column::album);
  // The counter goes up by one with the copy. The table is rebuilt, so the cells found above must
  // not be used after this point.
  EXPECT_EQ(page->counter(), before + 1);
  EXPECT_EQ(page->draft().album, QStringLiteral("叶惠美"));
  EXPECT_EQ(page->draft().title, QStringLiteral("晴天!"));
  // The result has an artist and a genre, but neither is copied along with the album.
  EXPECT_EQ(page->draft().artist, QString());
  EXPECT_EQ(page->draft().genre, QString());
  // The rebuilt table shows the copy.
  QStringList shown;
  for (auto* e : page->table()->findChildren<QLineEdit*>(QStringLiteral("cellEdit"))) shown << e->text();
  EXPECT_TRUE(shown.contains(QStringLiteral("叶惠美")));
  EXPECT_TRUE(shown.contains(QStringLiteral("晴天!")));
}

TEST_F(ScrapePageTest, UploadingAResultWithoutALyricEmptiesTheLyricAndApplyKeepsTheCache) {
  // Must be written before the page opens, since the draft takes its lyric from the cache then.
  writeCache(QStringLiteral(".lrc"), "[00:01.00]旧的歌词\n");
  lumo::playProvider().set(current);
  scrapes->results = {found(QStringLiteral("晴天 (Live)"), QStringLiteral("叶惠美"))};
  auto* page = open();
  ASSERT_TRUE(page->draft().lyric.has_value()) << "the cached lyric fills the first row";
  // Copies the whole result, its missing lyric included, so the cached lyric leaves the draft
  // while the file stays on disk.
  page->copyAll(0);
  EXPECT_FALSE(page->draft().lyric.has_value());
  EXPECT_EQ(page->draft().title, QStringLiteral("晴天 (Live)"));
  EXPECT_EQ(page->draft().year, QStringLiteral("2003-07-31"));
  page->apply();
  // apply() returns before the library is written, so the test polls until the new title can be
  // read back.
  ASSERT_TRUE(wait([&] {
    const QList<Audio> all = runTask(db->getAudios(MusicType::all));
    return !all.isEmpty() && all.first().title == QStringLiteral("晴天 (Live)");
  }));
  const Audio stored = runTask(db->getAudios(MusicType::all)).first();
  EXPECT_EQ(stored.artistId, QStringLiteral("周杰伦"));
  EXPECT_EQ(stored.albumId, QStringLiteral("叶惠美"));
  EXPECT_EQ(stored.year->date(), QDate(2003, 7, 31));
  // The result's own hash of 0 is not taken over; a changed hash would cut the track off from its
  // cached lyrics.
  EXPECT_EQ(stored.hash, current.hash);
  EXPECT_EQ(scrape_page::lastHash(), current.hash);
  QFile cached(cacheFile(QStringLiteral(".lrc")));
  ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
  EXPECT_EQ(cached.readAll(), QByteArray("[00:01.00]旧的歌词\n"));
  EXPECT_TRUE(lumo::lyricProvider().read()->lyric().isEmpty()) << "no lyric applied";
}

TEST_F(ScrapePageTest, AnUnparsableYearKeepsTheTracksYear) {
  lumo::playProvider().set(current);
  auto* page = open();
  auto edits = page->table()->findChildren<QLineEdit*>(QStringLiteral("cellEdit"));
  QLineEdit* year = nullptr;
  // All edit cells share one object name, so the year is found by its text, which no other cell
  // may have.
  for (auto* e : edits) if (e->text() == QStringLiteral("1999-01-02")) year = e;
  ASSERT_NE(year, nullptr);
  year->selectAll();
  QTest::keyClicks(year, QStringLiteral("last year"));
  // The year is expected to stay as it was and so cannot show when the write is done. The title is
  // changed as well to give the wait below something to see.
  QTest::keyClicks(edits.first(), QStringLiteral("X"));
  page->apply();
  ASSERT_TRUE(wait([&] { return runTask(db->getAudios(MusicType::all)).first().title == QStringLiteral("晴天X"); }));
  EXPECT_EQ(runTask(db->getAudios(MusicType::all)).first().year->date(), QDate(1999, 1, 2));
}

TEST_F(ScrapePageTest, AnAppliedQrcLyricIsStoredAsQrcAndTheOtherKindsGo) {
  writeCache(QStringLiteral(".lrc"), "[00:01.00]旧\n");
  writeCache(QStringLiteral(".krc"), "old krc");
  lumo::playProvider().set(current);
  // The second text is a line-timed lyric that travels with the first; the check at the end
  // expects both in one cache file.
  const lumo::Lyric qrc = lumo::Qrc::fromQrcText(QStringLiteral("[1000,1000]晴(1000,500)天(1500,500)"),
                                                 QStringLiteral("[00:01.00]Sunny"));
  scrapes->results = {found(QStringLiteral("晴天"), QStringLiteral("叶惠美"), qrc)};
  auto* page = open();
  page->copyValue(0, Column::lyric);
  ASSERT_TRUE(page->draft().lyric.has_value());
  page->apply();
  // The current lyric changes within apply() itself, so no wait is needed here, unlike for the
  // files below.
  EXPECT_EQ(lumo::lyricProvider().read()->lyric().kind(), lumo::Lyric::Kind::qrc);
  ASSERT_TRUE(wait([&] { return QFile::exists(cacheFile(QStringLiteral(".qrc"))); }));
  // Waited for separately, as the old kinds may go after the new file appears.
  ASSERT_TRUE(wait([&] {
    return !QFile::exists(cacheFile(QStringLiteral(".lrc"))) && !QFile::exists(cacheFile(QStringLiteral(".krc")));
  }));
  QFile stored(cacheFile(QStringLiteral(".qrc")));
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(stored.readAll()),
            lyric_service::qrcCacheText(qrc.content(), QStringLiteral("[00:01.00]Sunny")));
}

TEST_F(ScrapePageTest, WithNoCurrentTrackApplyAndTheOwnLyricTapDoNothing) {
  // The library still holds its one track, so a write to the wrong row would show in the title
  // below.
  lumo::playProvider().set(Audio::empty());
  const lumo::Lyric lrc = lumo::Lrc::fromLrcText(QStringLiteral("[00:01.00]一句"));
  scrapes->results = {found(QStringLiteral("晴天"), QStringLiteral("叶惠美"), lrc)};
  auto* page = open();
  page->copyAll(0);
  ASSERT_TRUE(page->draft().lyric.has_value());
  const auto before = lumo::lyricProvider().read();
  page->apply();
  page->tapOwnLyric();
  // Nothing is expected to happen, so there is nothing to wait for; queued work gets one chance to
  // run before the checks.
  QCoreApplication::processEvents();
  EXPECT_EQ(lumo::lyricProvider().read(), before);
  EXPECT_TRUE(QDir(lyrics.path()).entryList(QDir::Files).isEmpty());
  EXPECT_EQ(runTask(db->getAudios(MusicType::all)).first().title, QStringLiteral("晴天"));
  // Unset and -1 both count as no track.
  EXPECT_FALSE(scrape_page::lastHash().has_value() && *scrape_page::lastHash() != -1);
}

TEST_F(ScrapePageTest, TheOwnLyricTapMakesItCurrentAndCachesItForTheTrack) {
  lumo::playProvider().set(current);
  const lumo::Lyric lrc = lumo::Lrc::fromLrcText(QStringLiteral("[00:01.00]一句"));
  scrapes->results = {found(QStringLiteral("晴天"), QStringLiteral("叶惠美"), lrc)};
  auto* page = open();
  // The tap uses the draft's lyric, so the result's lyric is copied there first. It makes the
  // lyric current and caches it without apply().
  page->copyValue(0, Column::lyric);
  page->tapOwnLyric();
  EXPECT_EQ(lumo::lyricProvider().read()->lyric().content(), QStringLiteral("[00:01.00]一句"));
  ASSERT_TRUE(wait([&] { return QFile::exists(cacheFile(QStringLiteral(".lrc"))); }));
}

TEST_F(ScrapePageTest, NoResultsLeaveOnlyTheFirstRowAndAFailedSearchShowsTheMessage) {
  lumo::playProvider().set(current);
  // An empty answer is not a failure: the page still shows the table with the track's own row.
  scrapes->results = {};
  auto* page = open();
  ASSERT_EQ(page->state(), ScrapePage::State::table);
  EXPECT_EQ(rows(page), 1);

  scrapes->fail = true;
  page->refresh();
  // The fake answers from a zero timer, so loading can be seen here before the event loop runs
  // again.
  EXPECT_EQ(page->state(), ScrapePage::State::loading);
  snapshot(window.get(), QStringLiteral("scrape_page_loading"));
  settle(page);
  EXPECT_EQ(page->state(), ScrapePage::State::error);
  // The page shows its own message, not the error text that the fake sent.
  EXPECT_TRUE(textsUnder(page).contains(QStringLiteral("获取歌词失败，请检查网络连接或稍后再试。")));
  EXPECT_FALSE(page->field()->isVisible()) << "the error replaces the whole page, the field too";
  snapshot(window.get(), QStringLiteral("scrape_page_error"));
}

TEST_F(ScrapePageTest, TheHeaderRowAndFirstColumnStayWhileTheBodyScrollsBothWays) {
  lumo::playProvider().set(current);
  // With the track's own row this makes 14 rows, too many for the small window, which is sized
  // before the page opens.
  for (int i = 0; i < 13; ++i) scrapes->results << found(QStringLiteral("结果%1").arg(i), QStringLiteral("专辑"));
  window->resize(700, 400);
  auto* page = open();
  auto* body = page->table()->findChild<QScrollArea*>(QStringLiteral("scrapeBody"));
  auto* header = page->table()->findChild<QScrollArea*>(QStringLiteral("scrapeHeader"));
  auto* column = page->table()->findChild<QScrollArea*>(QStringLiteral("scrapeFirstColumn"));
  ASSERT_TRUE(body && header && column);
  ASSERT_GT(body->horizontalScrollBar()->maximum(), 0);
  ASSERT_GT(body->verticalScrollBar()->maximum(), 0);
  // A scroll bar cuts a value at its maximum, so the table must overflow by at least 120 across
  // and 90 down. The two differ so that mixed-up axes would fail.
  body->horizontalScrollBar()->setValue(120);
  body->verticalScrollBar()->setValue(90);
  EXPECT_EQ(header->horizontalScrollBar()->value(), 120);
  EXPECT_EQ(column->verticalScrollBar()->value(), 90);
  EXPECT_EQ(header->geometry().top(), 0);
  EXPECT_EQ(column->geometry().left(), 0);
  EXPECT_EQ(column->width(), scrape_page::kFirstColumnWidth);
  EXPECT_EQ(header->height(), scrape_page::kRowHeight);
}

TEST_F(ScrapePageTest, ATrackWithoutALengthShowsThePlayersLength) {
  struct Case {
    std::optional<qint64> length;
    qint64 playerMs;
    const char* shown;
  };
  // A missing or zero length falls back to the player's milliseconds: 245000 is 245 seconds, or 4
  // minutes 5. A real length of 3725 wins over the player's.
  const Case cases[] = {{std::nullopt, 245000, "00:04:05"}, {0, 61000, "00:01:01"}, {3725, 245000, "01:02:05"}};
  for (const Case& c : cases) {
    Audio playing = current;
    playing.duration = c.length;
    lumo::playerDurationProvider().set(c.playerMs);
    lumo::playProvider().set(playing);
    // The rounds play a track with the same hash, so this is cleared to let every page start as
    // for a new track.
    scrape_page::lastHash().reset();
    auto* page = open();
    EXPECT_TRUE(textsUnder(page->table()).contains(QString::fromUtf8(c.shown))) << c.shown;
    delete page;
  }
  // Shared state again: a length left here would show up in later tests for tracks without one.
  lumo::playerDurationProvider().set(0);
}

// The current track's row is coloured when built: a new theme builds it in
// the new colours and keeps what the user has typed.
TEST_F(ScrapePageTest, ANewThemeRecoloursTheFirstRowAndKeepsTheEdits) {
  lumo::playProvider().set(current);
  scrapes->results = {found(QStringLiteral("晴天"), QStringLiteral("叶惠美"))};
  auto* page = open();
  ASSERT_EQ(page->state(), ScrapePage::State::table);
  // Looks the cell up on every call, because a new theme rebuilds the table and a kept pointer
  // would be stale.
  auto firstEdit = [&] { return page->table()->findChild<QLineEdit*>(QStringLiteral("cellEdit")); };
  ASSERT_NE(firstEdit(), nullptr);
  firstEdit()->setText(QStringLiteral("改过的标题"));
  // setText() does not emit textEdited, so the signal is sent by hand to bring the text into the
  // draft, from which the rebuilt cell is filled.
  Q_EMIT firstEdit()->textEdited(QStringLiteral("改过的标题"));

  Theme::instance().apply(themeFor(QColor(0xFFE91E63), Brightness::dark), false);
  QColor own = Theme::scheme().tertiary;
  // A scheme may have no tertiary colour; the row is then expected in the secondary one.
  if (!own.isValid()) own = Theme::scheme().secondary;
  ASSERT_NE(firstEdit(), nullptr);
  EXPECT_TRUE(firstEdit()->styleSheet().contains(own.name())) << firstEdit()->styleSheet().toStdString();
  EXPECT_EQ(firstEdit()->text(), QStringLiteral("改过的标题"));
  // The theme belongs to the whole process, so a light one is applied again for the tests that
  // follow.
  Theme::instance().apply(themeFor(QColor(0xFF2196F3), Brightness::light), false);
}

}  // namespace
