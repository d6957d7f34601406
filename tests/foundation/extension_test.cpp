/*
 * Checks that forIn gathers the callback's results in index order and leaves out empty optionals
 * and null pointers, and that Toast::show reaches a listener through the hub's message signal.
 */
#include "foundation/extension.h"
#include "foundation/toast.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

TEST(ForIn, DropsNothingResultsAndKeepsOrder) {
  const auto out = forIn(3, [](int i) -> std::optional<QString> {
    if (i == 1) return std::nullopt;
    return QString::number(i);
  });
  EXPECT_EQ(out, (QList<QString>{"0", "2"}));
  EXPECT_TRUE(forIn(0, [](int i) { return i; }).isEmpty());
  EXPECT_TRUE(forIn(-2, [](int i) { return i; }).isEmpty());
  EXPECT_EQ(forIn(3, [](int i) { return i * i; }), (QList<int>{0, 1, 4}));
  // The null pointer at index 1 is dropped just as nullopt is, so three calls give a list of two.
  QObject a, b;
  QObject* objs[] = {&a, nullptr, &b};
  EXPECT_EQ(forIn(3, [&](int i) { return objs[i]; }), (QList<QObject*>{&a, &b}));
}

TEST(Toast, ShowEmitsOnTheHubForTheLayer) {
  EXPECT_FALSE(Toast::hub().hasLayer());
  QSignalSpy spy(&Toast::hub(), &Toast::Hub::message);
  Toast::show(QStringLiteral("已复制"));
  ASSERT_EQ(spy.size(), 1);
  const auto m = spy[0][0].value<Toast::Message>();
  EXPECT_EQ(m.text, QStringLiteral("已复制"));
  EXPECT_EQ(m.durationMs, 2000);
}

}  // namespace
