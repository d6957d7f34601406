// The search box in the real window shell: the top bar places it after the
// back and forward buttons, typing opens the results route, and going back
// from there collapses the box and empties the query.

#include "ui/shared/state/search_state.h"
#include "ui/screens/search/search_widget.h"

#include "ui/screens/shell/shell_fixture.h"
#include "support/wait_until.h"

#include <QLineEdit>

namespace {

using lumo::test::waitUntil;

class SearchInShell : public lumo::test::ShellFixture {};

TEST_F(SearchInShell, TheTopBarBoxOpensSearchAndBackCollapsesIt) {
  auto* box = top->findChild<SearchWidget*>();
  ASSERT_NE(box, nullptr);
  auto* forward = top->findChild<QWidget*>(QStringLiteral("forwardButton"));
  ASSERT_NE(forward, nullptr);
  EXPECT_EQ(box->mapTo(top.get(), QPoint(0, 0)).x(), forward->mapTo(top.get(), QPoint(0, 0)).x() + forward->width() + 16);
  EXPECT_EQ(box->size(), QSize(36, 36));

  search_widget::searchProvider().set(true);
  QTest::keyClicks(box->field(), "a");
  EXPECT_EQ(router().currentLocation(), QStringLiteral("/search"));
  EXPECT_EQ(search_widget::searchQueryProvider().read(), QStringLiteral("a"));

  shell->backNavigation();
  EXPECT_EQ(router().currentLocation(), QStringLiteral("/"));
  EXPECT_FALSE(search_widget::searchProvider().read());
  EXPECT_EQ(box->field()->text(), QString()) << "the collapsed box holds no text";
  EXPECT_TRUE(waitUntil([] { return search_widget::searchQueryProvider().read().isEmpty(); }));
  EXPECT_TRUE(waitUntil([&] { return box->width() == 36; }));
}

}  // namespace
