// Button: sizes and paddings by content, the gap codes, the width rule,
// kinds and their state colours, and the toggle.

#include "ui/kit/material/button.h"
#include "ui/kit/material/image.h"
#include "ui/kit/material/text.h"
#include "kit_fixture.h"

#include <QEnterEvent>
#include <QLayout>
#include <QTest>

#include <memory>

namespace {

using kit::Button;
using kit_test::KitTest;

// Drives the button from its fields struct to the resulting content, size, colours and reactions
// to input. Sizes are mostly read from size hints, while tests of child positions or mouse input
// first lay the button out with grabAt. Most set an empty onChoose, because a button without an
// action is disabled and takes other colours. Input is simulated with events sent straight to the
// widget.
QWidget* icon(double size = 24) {
  ImageFields f;
  f.icon = Icons::search;
  f.width = size;
  return new kit::Image(f);
}

class ButtonTest : public KitTest {};

TEST_F(ButtonTest, DefaultPaddingAndMinimumDependOnWhetherThereIsALabel) {
  struct Case {
    const char* what;
    bool withIcon, withText;
    // Left empty, the padding is the button's own choice, 4 for an icon alone and 12 once there is
    // a label. The minimum size follows the label too and stays 48 by 24 even when an explicit
    // padding replaces the default.
    std::optional<QMarginsF> padding;
    QMarginsF expectedPadding;
    QSizeF expectedMinimum;
  } cases[] = {
      {"icon only", true, false, std::nullopt, {4, 4, 4, 4}, {24, 24}},
      {"text only", false, true, std::nullopt, {12, 12, 12, 12}, {48, 24}},
      {"icon and text", true, true, std::nullopt, {12, 12, 12, 12}, {48, 24}},
      {"explicit padding", true, true, QMarginsF(2, 3, 4, 5), {2, 3, 4, 5}, {48, 24}},
  };
  for (const auto& c : cases) {
    ButtonFields f;
    if (c.withIcon) f.icon = icon();
    if (c.withText) f.text = QStringLiteral("播放");
    f.padding = c.padding;
    f.onChoose = [] {};
    Button b(f);
    EXPECT_EQ(b.padding(), c.expectedPadding) << c.what;
    EXPECT_EQ(b.minimumButtonSize(), c.expectedMinimum) << c.what;
  }
}

TEST_F(ButtonTest, IconOnlyButtonIsItsIconPlusFourOnEachSide) {
  std::unique_ptr<Button> b(Button::icono(Icons::search, [] {}));
  // The icon is 24 wide and the default padding adds 4 on both sides: 24 + 4 + 4 = 32.
  EXPECT_EQ(b->sizeHint(), QSize(32, 32));
  const QImage img = kit_test::grabAt(b.get());
  EXPECT_EQ(img.size() / img.devicePixelRatio(), QSize(32, 32));
}

TEST_F(ButtonTest, TinyContentStillGetsTheMinimumSize) {
  ButtonFields f;
  // With no padding the content alone would make the button 8 by 8, so the expected 24 can only
  // come from the minimum.
  f.icon = icon(8);
  f.padding = QMarginsF(0, 0, 0, 0);
  f.onChoose = [] {};
  Button b(f);
  EXPECT_EQ(b.sizeHint(), QSize(24, 24));
}

// Width of the content row for a gap value, the icon and label fixed.
int rowWidth(double gap) {
  ButtonFields f;
  f.icon = icon(20);
  f.label = new QWidget;
  f.label->setFixedSize(30, 10);
  f.gap = gap;
  f.onChoose = [] {};
  Button b(f);
  // The button is never shown, so the layout has to be activated by hand before its size hint is
  // read.
  b.content()->layout()->activate();
  return b.content()->sizeHint().width();
}

// The icon and the label take 20 + 30 = 50, so whatever a result has beyond 50 is the spacer.
TEST_F(ButtonTest, GapRoundsHalvesAwayFromZeroBeforeChoosingASpacer) {
  EXPECT_EQ(rowWidth(0.4), 50);  // rounds to 0: no spacer
  EXPECT_EQ(rowWidth(0), 50);
  EXPECT_EQ(rowWidth(0.6), 51);  // rounds to 1: a spacer
  EXPECT_EQ(rowWidth(4), 54);
  EXPECT_EQ(rowWidth(-3), 50);   // below the codes: no spacer, never negative
}

TEST_F(ButtonTest, GapCodesExpandTheFirstOrTheSecondChild) {
  // -1 and -2 are codes, not distances. -1.2 is there to show that the value is rounded before it
  // is compared with them.
  for (double gap : {-1.2, -1.0, -2.0}) {
    ButtonFields f;
    auto* first = new QWidget;
    first->setMinimumSize(20, 10);
    auto* second = new QWidget;
    second->setMinimumSize(30, 10);
    f.icon = first;
    f.label = second;
    f.gap = gap;
    f.padding = QMarginsF(0, 0, 0, 0);
    f.onChoose = [] {};
    Button b(f);
    kit_test::grabAt(&b, QSize(200, 30));
    // Repeats the button's rounding, so that -1.2 and -1.0 share one expectation and -2.0 gets the
    // other.
    const bool firstExpands = std::lround(gap) == -1;
    if (firstExpands) {
      // The child that isn't expanded keeps its minimum width, and the other takes the rest of the
      // 200: 200 - 30 = 170 here, 200 - 20 = 180 for the second child. No spacer is left between
      // them.
      EXPECT_EQ(first->width(), 170) << gap;
      EXPECT_EQ(second->width(), 30) << gap;
    } else {
      EXPECT_EQ(first->width(), 20) << gap;
      EXPECT_EQ(second->width(), 180) << gap;
    }
  }
}

TEST_F(ButtonTest, AlignPlacesTheIconAgainstTheLabel) {
  struct Case {
    ButtonAlign align;
    bool iconFirst, row;
  } cases[] = {{ButtonAlign::left, true, true},
               {ButtonAlign::right, false, true},
               {ButtonAlign::top, true, false},
               {ButtonAlign::bottom, false, false}};
  for (const auto& c : cases) {
    ButtonFields f;
    auto* i = icon(20);
    f.icon = i;
    f.text = QStringLiteral("文字");
    f.align = c.align;
    f.onChoose = [] {};
    Button b(f);
    // Positions mean nothing until the layout has run, so the button is grabbed before they are
    // compared.
    kit_test::grabAt(&b);
    QWidget* label = b.labelWidget();
    if (c.row) {
      // Two booleans are compared, so a single line covers both the icon before the label and the
      // icon after it.
      EXPECT_EQ(i->x() < label->x(), c.iconFirst) << int(c.align);
    } else {
      EXPECT_EQ(i->y() < label->y(), c.iconFirst) << int(c.align);
    }
  }
}

TEST_F(ButtonTest, WidthSetsTheContentMinimumLessTheExplicitHorizontalPadding) {
  {
    ButtonFields f;
    f.child = new QWidget;
    f.child->setFixedSize(10, 10);
    f.width = 36;
    // An explicit 0 takes nothing off the width, so the content minimum is the full 36 although
    // the child is only 10 wide.
    f.padding = QMarginsF(0, 0, 0, 0);
    f.onChoose = [] {};
    Button b(f);
    EXPECT_EQ(b.sizeHint().width(), 36);
  }
  {
    ButtonFields f;
    f.child = new QWidget;
    f.child->setFixedSize(10, 10);
    f.width = 56;
    // The content minimum becomes 56 - 12 = 44, and the padding brings the whole back to 56.
    // Without the subtraction the button would be 68 wide.
    f.padding = QMarginsF(12, 0, 0, 0);
    f.onChoose = [] {};
    Button b(f);
    EXPECT_EQ(b.sizeHint().width(), 12 + 44);
  }
  {
    // No padding given: the default 4 comes on top of the width.
    ButtonFields f;
    f.child = new QWidget;
    f.child->setFixedSize(10, 10);
    f.width = 36;
    f.onChoose = [] {};
    Button b(f);
    EXPECT_EQ(b.sizeHint().width(), 44);
  }
}

TEST_F(ButtonTest, ChildWinsOverTextAndIcon) {
  ButtonFields f;
  auto* child = new QWidget;
  child->setFixedSize(10, 10);
  f.child = child;
  f.text = QStringLiteral("不显示");
  f.icon = icon();
  f.onChoose = [] {};
  Button b(f);
  // The child itself is the content, with no wrapper around it. The label and icon accessors then
  // return null, so callers have to check them.
  EXPECT_EQ(b.content(), child);
  EXPECT_EQ(b.labelWidget(), nullptr);
  EXPECT_EQ(b.iconWidget(), nullptr);
}

TEST_F(ButtonTest, KindsTakeTheirThemeColours) {
  const auto& s = scheme();
  struct Case {
    ButtonType type;
    QColor background, foreground;
  } cases[] = {
      {ButtonType::simple, s.surfaceContainerLow, s.primary},
      {ButtonType::text, Qt::transparent, s.primary},
      {ButtonType::link, Qt::transparent, s.primary},
      {ButtonType::icon, Qt::transparent, s.onSurfaceVariant},
      {ButtonType::filled, s.primary, s.onPrimary},
      {ButtonType::outline, Qt::transparent, s.primary},
  };
  for (const auto& c : cases) {
    ButtonFields f;
    f.text = QStringLiteral("按钮");
    f.type = c.type;
    f.onChoose = [] {};
    Button b(f);
    EXPECT_EQ(b.backgroundColor(), c.background) << int(c.type);
    EXPECT_EQ(b.foregroundColor(), c.foreground) << int(c.type);
    // The border colour is optional, and of the kinds listed only outline has one.
    EXPECT_EQ(b.borderColor().has_value(), c.type == ButtonType::outline) << int(c.type);
  }
  // Both numbers give outline, so kindOf still answers for 9 with a kind that can be drawn.
  EXPECT_EQ(button_rules::kindOf(6), ButtonType::outline);
  EXPECT_EQ(button_rules::kindOf(9), ButtonType::outline);
}

TEST_F(ButtonTest, FilledButtonPaintsPrimaryAndItsLabelOnPrimary) {
  std::unique_ptr<Button> b(Button::filled(QStringLiteral("确定"), [] {}));
  const QImage img = kit_test::grabAt(b.get());
  const double dpr = img.devicePixelRatio();
  // Two logical pixels below the top edge is within the padding of 12, above the label, and the
  // middle keeps clear of rounded ends. The factor dpr turns the 2 into device pixels, the unit of
  // the image.
  EXPECT_TRUE(kit_test::near(img.pixelColor(int(img.width() / 2), int(2 * dpr)), scheme().primary));
  auto* label = qobject_cast<kit::Text*>(b->labelWidget());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->effectiveStyle().color, scheme().onPrimary);
  EXPECT_EQ(*label->effectiveStyle().size, 14);  // the regular style
}

TEST_F(ButtonTest, LinkIsATextButtonInBlueWithPaddingEight) {
  std::unique_ptr<Button> link(Button::link(QStringLiteral("清除缓存"), [] {}));
  std::unique_ptr<Button> text(Button::textx(QStringLiteral("清除缓存"), [] {}));
  // The link kind on its own takes the primary colour, as the table of kinds shows; the blue and
  // the padding of 8 come from the link factory.
  EXPECT_EQ(link->foregroundColor(), QColor(0xFF2196F3));
  EXPECT_EQ(link->padding(), QMarginsF(8, 8, 8, 8));
  EXPECT_EQ(link->backgroundColor(), text->backgroundColor());
  EXPECT_EQ(text->padding(), QMarginsF(12, 12, 12, 12));
}

TEST_F(ButtonTest, HoverAndPressOverlayTheForeground) {
  std::unique_ptr<Button> b(Button::textx(QStringLiteral("悬停"), [] {}));
  kit_test::grabAt(b.get());
  // The overlay is transparent at rest, so the button shows just its own background.
  EXPECT_EQ(b->overlayColor().alpha(), 0);
  bool hovered = false;
  ButtonFields f;
  f.text = QStringLiteral("悬停");
  f.onChoose = [] {};
  f.onHover = [&](bool h) { hovered = h; };
  Button hb(f);
  kit_test::grabAt(&hb);
  // Sent directly so that the test doesn't depend on where the real pointer is.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(&hb, &enter);
  EXPECT_TRUE(hovered);
  EXPECT_NEAR(hb.overlayColor().alphaF(), 0.08, 0.01);
  QTest::mousePress(&hb, Qt::LeftButton, {}, QPoint(5, 5));
  // Pressing replaces the hover overlay instead of adding to it, which would give about 0.18. The
  // tolerance of 0.01 is small enough to tell 0.08 from 0.10.
  EXPECT_NEAR(hb.overlayColor().alphaF(), 0.10, 0.01);
  QTest::mouseRelease(&hb, Qt::LeftButton, {}, QPoint(5, 5));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&hb, &leave);
  EXPECT_FALSE(hovered);
}

TEST_F(ButtonTest, WithoutAnActionTheButtonIsDisabledButKeepsTheClickCursor) {
  ButtonFields f;
  f.text = QStringLiteral("禁用");
  // No onChoose is set, and that alone disables the button.
  Button b(f);
  EXPECT_TRUE(b.isDisabled());
  EXPECT_EQ(b.cursor().shape(), Qt::PointingHandCursor);
  // A disabled button fades its colours through alpha: 38 percent for the label and 12 percent for
  // the background.
  EXPECT_NEAR(b.foregroundColor().alphaF(), 0.38, 0.01);
  EXPECT_NEAR(b.backgroundColor().alphaF(), 0.12, 0.01);
  b.click();  // nothing happens, nothing crashes
}

TEST_F(ButtonTest, ClickRunsTheAction) {
  int runs = 0;
  std::unique_ptr<Button> b(Button::textx(QStringLiteral("点"), [&] { ++runs; }));
  kit_test::grabAt(b.get());
  QTest::mouseClick(b.get(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(runs, 1);
}

TEST_F(ButtonTest, ToggleFlipsBetweenElevatedAndFilled) {
  int pressed = 0;
  ButtonFields f;
  f.text = QStringLiteral("切换");
  f.type = ButtonType::toggle;
  // Captured by reference, so the second button, built from the same fields, would raise the same
  // counter.
  f.onChoose = [&] { ++pressed; };
  Button b(f);
  kit_test::grabAt(&b);
  EXPECT_FALSE(b.isSelected());
  b.click();
  // The selected state flips at once, while the background is animated and has to be waited for.
  EXPECT_TRUE(b.isSelected());
  ASSERT_TRUE(kit_test::waitUntil([&] { return b.backgroundColor() == scheme().primary; }));
  b.click();
  EXPECT_FALSE(b.isSelected());
  // The second click has to bring back the elevated colours, not just clear the flag.
  ASSERT_TRUE(kit_test::waitUntil([&] { return b.backgroundColor() == scheme().surfaceContainerLow; }));
  EXPECT_EQ(pressed, 2);

  // A new configuration starts unselected and does not call the action.
  Button rebuilt(f);
  EXPECT_FALSE(rebuilt.isSelected());
  EXPECT_EQ(pressed, 2);
}

}  // namespace
