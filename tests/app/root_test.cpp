#include "app/root.h"

#include "foundation/app_state.h"
#include "foundation/toast.h"
#include "ui/shared/widgets/consumer.h"
#include "ui/shared/widgets/toast_layer.h"

#include "support/wait_until.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using lumo::test::waitUntil;

// Stand-ins for what later screens hold: a global router location and a
// provider some screen watches.
QString& routerLocation() {
  static QString location = QStringLiteral("/");
  return location;
}
lumo::StateProvider<int>& counterProvider() {
  static lumo::StateProvider<int> p{[] { return 0; }, lumo::Disposal::autoDispose};
  return p;
}

// A "screen" that watches a provider itself and keeps local state.
class Screen : public QLabel {
 public:
  Screen() {
    counterProvider().watch(this, [this](int v) { setText(QString::number(v)); });
    setText(QString::number(counterProvider().read()));
  }
  QString typed;  // state of the screen itself: starts over on a rebuild
};

TEST(Root, FlippingAppStateRebuildsEveryScreenKeepingProviderStateAndLocation) {
  int builds = 0;
  QList<QPointer<Screen>> made;
  const auto builder = Root::applicationBuilder().scoped([&](lumo::Ref&) {
    ++builds;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    for (int i = 0; i < 2; ++i) {
      auto* s = new Screen;
      made << s;
      layout->addWidget(s);
    }
    return page;
  });
  QWidget window;
  Consumer* root = Root::startInterface(&window);
  window.show();
  ASSERT_EQ(builds, 1);
  EXPECT_EQ(lumo::scaffoldRef(), &root->ref());
  EXPECT_EQ(root->child()->locale(), QLocale(QLocale::Chinese, QLocale::China));

  counterProvider().set(5);
  routerLocation() = QStringLiteral("/setting");
  made[0]->typed = QStringLiteral("half a search");
  appStateProvider().set(!appStateProvider().read());

  ASSERT_TRUE(waitUntil([&] { return builds == 2; }));
  QCoreApplication::processEvents();  // let an auto-dispose check run
  EXPECT_TRUE(made[0].isNull());
  EXPECT_TRUE(made[1].isNull());
  ASSERT_EQ(made.size(), 4);
  EXPECT_EQ(made[2]->text(), QStringLiteral("5"));  // the provider kept its state
  EXPECT_TRUE(made[2]->typed.isEmpty());
  EXPECT_EQ(counterProvider().read(), 5);
  EXPECT_EQ(routerLocation(), QStringLiteral("/setting"));

  // The new tree is live: it follows the provider, and flips keep working.
  counterProvider().set(6);
  EXPECT_EQ(made[3]->text(), QStringLiteral("6"));
  appStateProvider().set(!appStateProvider().read());
  ASSERT_TRUE(waitUntil([&] { return builds == 3; }));
}

TEST(Root, SeveralChangesInOneTurnRebuildOnce) {
  lumo::StateProvider<int> a{[] { return 0; }};
  lumo::StateProvider<int> b{[] { return 0; }};
  int builds = 0;
  Consumer consumer([&](lumo::Ref& ref) {
    ++builds;
    ref.watch(a);
    ref.watch(b);
    return new QWidget;
  });
  a.set(1);
  b.set(1);
  a.set(2);
  ASSERT_TRUE(waitUntil([&] { return builds == 2; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(builds, 2);
  // Watches of the discarded build are gone: one more change, one more build.
  a.set(3);
  ASSERT_TRUE(waitUntil([&] { return builds == 3; }));
  EXPECT_EQ(a.watcherCount(), 1);
}

TEST(Root, ToastLayerShowsMessagesOverTheRootAndDropsThemLater) {
  QWidget window;
  window.resize(1124, 760);
  Root::startInterface(&window);
  window.show();
  auto* layer = window.findChild<ToastLayer*>();
  ASSERT_NE(layer, nullptr);
  EXPECT_TRUE(Toast::hub().hasLayer());
  Toast::show(QStringLiteral("已添加到播放列表"), 200);
  EXPECT_EQ(layer->visibleCount(), 1);
  EXPECT_EQ(layer->geometry(), window.rect());
  auto* label = layer->findChild<QLabel*>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QStringLiteral("已添加到播放列表"));
  EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
  ASSERT_TRUE(waitUntil([&] { return layer->visibleCount() == 0; }));
}

// A word-wrapped label guesses a narrow width for itself: a short message
// broke after eight characters. It stays on one line up to the bubble's
// 480 px limit and wraps only beyond it.
TEST(Root, AToastKeepsAShortMessageOnOneLineAndWrapsALongOne) {
  QWidget window;
  window.resize(1124, 760);
  Root::startInterface(&window);
  window.show();
  auto* layer = window.findChild<ToastLayer*>();
  ASSERT_NE(layer, nullptr);
  const auto lineCount = [&](const QString& text) {
    Toast::show(text, 50);
    QLabel* shown = nullptr;
    for (auto* label : layer->findChildren<QLabel*>())
      if (label->text() == text) shown = label;
    if (!shown) return -1;
    return qRound(double(shown->height()) / shown->fontMetrics().lineSpacing());
  };
  EXPECT_EQ(lineCount(QStringLiteral("无法播放：音频地址无法打开")), 1);
  EXPECT_GE(lineCount(QStringLiteral("无法播放：音频地址无法打开").repeated(4)), 2);
  ASSERT_TRUE(waitUntil([&] { return layer->visibleCount() == 0; }));
}

// Each kind of message has one place, whoever shows it: notices at the
// bottom, failures and the pin's lock at the top. The box is as wide as the
// message's longest line with the font it is drawn in: a line that fits is
// never wrapped, a box never wider than its text, and only a line over 480
// px wraps.
TEST(Root, EachKindOfToastHasOnePlaceAndABoxAsWideAsItsText) {
  QWidget window;
  window.resize(1124, 760);
  Root::startInterface(&window);
  window.show();
  auto* layer = window.findChild<ToastLayer*>();
  ASSERT_NE(layer, nullptr);
  struct Case {
    Toast::Kind kind;
    const char* text;
    bool atTop;
    bool fits;  // every line fits within 480 px
  };
  const Case cases[] = {
      {Toast::Kind::notice, "已添加到播放列表", false, true},
      {Toast::Kind::failure, "无法播放：音频地址无法打开", true, true},
      {Toast::Kind::failure, "Cookie无效\n请使用Chrome浏览器获取Cookie", true, true},
      {Toast::Kind::notice, "Cannot reach the Netease service: no network", false, true},
      {Toast::Kind::failure,
       "Cannot reach WebDAV: the server refused the user name or the password (HTTP 401), twice in a row", true, false},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    SCOPED_TRACE(c.text);
    Toast::show(Toast::Message{text, {}, 60000, c.kind});
    QLabel* label = nullptr;
    for (auto* l : layer->findChildren<QLabel*>())
      if (l->text() == text) label = l;
    ASSERT_NE(label, nullptr);
    QWidget* box = label->parentWidget();
    EXPECT_EQ(box->y() < layer->height() / 2, c.atTop);
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString& line : text.split(u'\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
    // As high as the text laid out without wrapping: no line wrapped.
    QLabel plain(text);
    plain.setFont(label->font());
    const int unwrapped = plain.sizeHint().height();
    if (c.fits) {
      EXPECT_EQ(label->height(), unwrapped) << "a line that fits wraps at " << label->width() << " for " << widest;
      EXPECT_GE(label->width(), widest);
      EXPECT_LE(label->width(), widest + 3) << "the box is wider than its text";
    } else {
      EXPECT_GT(label->height(), unwrapped);
      EXPECT_EQ(label->width(), 480);
      EXPECT_EQ(label->height(), label->heightForWidth(480)) << "the wrapped text is cut";
    }
    EXPECT_EQ(box->width(), label->width() + 32);
    EXPECT_GE(box->height(), label->height() + 16);
  }
  // The pin's lock: an icon alone, at the top.
  Toast::show(Toast::Message{{}, QStringLiteral(":/assets/icons/lock.svg"), 60000, Toast::Kind::indicator});
  QWidget* lock = layer->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).constLast();
  EXPECT_LT(lock->y(), layer->height() / 2);
}

}  // namespace
