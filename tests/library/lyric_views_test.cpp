// The lyric search as the screens watch it: one search per query text while
// watched, its result or error handed to whoever joins, a new search once
// nobody watches the text any more.

#include "library/lyric_views.h"

#include "lyrics/lrc.h"
#include "lyrics/lyric_search.h"

#include "support/wait_until.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using lumo::test::waitUntil;

namespace {

// Answers each search on the next turn: the query's lyric, or an error for "失败".
class CountingSearch final : public lyric_service::LyricSearch {
 public:
  lumo::Stream<QList<lumo::Lyric>> watchLyrics(const QString& query) override {
    ++searches[query];
    lumo::StreamController<QList<lumo::Lyric>> out;
    QTimer::singleShot(0, [out, query]() mutable {
      if (query == QStringLiteral("失败")) {
        out.addError(QStringLiteral("网络不通"));
      } else {
        out.add({lumo::Lrc::fromLrcText(QStringLiteral("[00:01.00]") + query, QStringLiteral("┃"))});
      }
      out.close();
    });
    return out.stream();
  }
  std::map<QString, int> searches;
};

struct Seen {
  QStringList lines;
  QString error;
};

lumo::StreamSubscription watch(const QString& query, std::shared_ptr<Seen> seen) {
  return library::watchLyricsProvider(query).listen(
      nullptr,
      [seen](const QList<lumo::Lyric>& lyrics) {
        for (const auto& l : lyrics) seen->lines << l.toString();
      },
      [seen](const QString& error) { seen->error = error; });
}

void turn() {
  // The family drops an unwatched search after the current event.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
}

class LyricViews : public ::testing::Test {
 protected:
  std::shared_ptr<CountingSearch> search = std::make_shared<CountingSearch>();
  const lumo::Seam<std::shared_ptr<lyric_service::LyricSearch>>::Scope installed{lyric_service::lyricSearch(),
                                                                                  search};
};

TEST_F(LyricViews, WatchersOfOneTextShareOneSearchAndLateOnesGetItsResult) {
  auto first = std::make_shared<Seen>();
  auto second = std::make_shared<Seen>();
  auto other = std::make_shared<Seen>();
  auto a = watch(QStringLiteral("晴天"), first);
  auto b = watch(QStringLiteral("晴天"), second);
  auto c = watch(QStringLiteral("七里香"), other);
  ASSERT_TRUE(waitUntil([&] { return !first->lines.isEmpty() && !other->lines.isEmpty(); }));
  EXPECT_EQ(second->lines, first->lines);
  ASSERT_EQ(first->lines.size(), 1);
  EXPECT_TRUE(first->lines[0].contains(QStringLiteral("晴天")));
  // Joining after the answer: at once, without a new search.
  auto late = std::make_shared<Seen>();
  auto d = watch(QStringLiteral("晴天"), late);
  EXPECT_EQ(late->lines, first->lines);
  EXPECT_EQ(search->searches[QStringLiteral("晴天")], 1);
  EXPECT_EQ(search->searches[QStringLiteral("七里香")], 1);

  // Nobody watches it any more: the next watch searches again.
  for (auto* s : {&a, &b, &d}) s->cancel();
  turn();
  auto again = std::make_shared<Seen>();
  auto e = watch(QStringLiteral("晴天"), again);
  ASSERT_TRUE(waitUntil([&] { return !again->lines.isEmpty(); }));
  EXPECT_EQ(search->searches[QStringLiteral("晴天")], 2);
  e.cancel();
  c.cancel();
}

TEST_F(LyricViews, ARefreshSearchesAgainAndLaterWatchersShareTheNewSearch) {
  auto first = std::make_shared<Seen>();
  auto a = watch(QStringLiteral("稻香"), first);
  ASSERT_TRUE(waitUntil([&] { return !first->lines.isEmpty(); }));
  auto renewed = std::make_shared<Seen>();
  auto b = library::refreshLyricsProvider(QStringLiteral("稻香"))
               .listen(nullptr, [renewed](const QList<lumo::Lyric>& l) { renewed->lines << l.first().toString(); });
  ASSERT_TRUE(waitUntil([&] { return !renewed->lines.isEmpty(); }));
  EXPECT_EQ(search->searches[QStringLiteral("稻香")], 2);
  // The old watcher leaving does not drop the new search.
  a.cancel();
  turn();
  auto late = std::make_shared<Seen>();
  auto c = watch(QStringLiteral("稻香"), late);
  EXPECT_EQ(late->lines, renewed->lines);
  EXPECT_EQ(search->searches[QStringLiteral("稻香")], 2);
  b.cancel();
  c.cancel();
}

TEST_F(LyricViews, AFailedSearchIsReportedToWhoeverJoinsItAndAskedAgainLater) {
  auto first = std::make_shared<Seen>();
  auto a = watch(QStringLiteral("失败"), first);
  ASSERT_TRUE(waitUntil([&] { return !first->error.isEmpty(); }));
  auto late = std::make_shared<Seen>();
  auto b = watch(QStringLiteral("失败"), late);
  EXPECT_EQ(late->error, QStringLiteral("网络不通"));
  EXPECT_TRUE(late->lines.isEmpty());
  EXPECT_EQ(search->searches[QStringLiteral("失败")], 1);
  a.cancel();
  b.cancel();
  turn();
  auto again = std::make_shared<Seen>();
  auto c = watch(QStringLiteral("失败"), again);
  ASSERT_TRUE(waitUntil([&] { return !again->error.isEmpty(); }));
  EXPECT_EQ(search->searches[QStringLiteral("失败")], 2);
  c.cancel();
}

}  // namespace
