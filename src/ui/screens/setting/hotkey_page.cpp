/*
 * Turns flat lists of texts into two-column tables and lays them out by hand. `mouseTexts` and
 * `keyboardTexts` give the cells from left to right, row by row; `HotkeyGrid` makes one `cell`
 * widget for each and computes its rectangle on every resize. `HotkeyPage` stacks two such grids
 * at fixed offsets and heights, which have to match the number of rows. Its switch stores the
 * setting and then calls `LuHotkey::init` through the page's own `ref_`.
 */
#include "ui/screens/setting/hotkey_page.h"

#include "ui/shared/hotkey.h"
#include "foundation/storage.h"
#include "ui/kit/theme.h"
#include "ui/kit/material/switch.h"
#include "ui/kit/material/text.h"
#include "ui/screens/setting/setting_components.h"
#include "ui/shared/supply/radius.h"
#include "ui/kit/text_styles.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace hotkey_page {

// Eight texts make four rows, the first being the headings. Each text after the first two needs an
// ASCII ':' between the action and its keys, in translations as well, because `cell` splits there.
// Adding a row also means raising the grid's height in `HotkeyPage::resizeEvent`.
QStringList mouseTexts() {
  return {
      QCoreApplication::translate("Settings", "左键/前进键"),
      QCoreApplication::translate("Settings", "右键/后退键"),
      QCoreApplication::translate("Settings", "缩放窗口: 左键双击顶部"),
      QCoreApplication::translate("Settings", "最小化窗口: 右键双击顶部"),
      QCoreApplication::translate("Settings", "锁定窗口: 左键长按顶部"),
      QCoreApplication::translate("Settings", "关闭窗口: 右键长按顶部"),
      QCoreApplication::translate("Settings", "前进: 左键单击/侧边前进键单击"),
      QCoreApplication::translate("Settings", "后退: 右键单击/侧边后退键单击"),
  };
}

// Fourteen texts, seven rows: the left column holds the application's keys, the right one the
// global keys for the same action. An insertion has to come in pairs, or every later text changes
// column.
QStringList keyboardTexts() {
  return {
      QCoreApplication::translate("Settings", "应用快捷键"),
      QCoreApplication::translate("Settings", "全局快捷键"),
      QCoreApplication::translate("Settings", "播放/暂停: Space空格键"),
      QCoreApplication::translate("Settings", "播放/暂停: C + Shift + Space"),
      QCoreApplication::translate("Settings", "上一曲: 左键"),
      QCoreApplication::translate("Settings", "上一曲: C + Shift + 左键"),
      QCoreApplication::translate("Settings", "下一曲: 右键"),
      QCoreApplication::translate("Settings", "下一曲: C + Shift + 右键"),
      QCoreApplication::translate("Settings", "加大音量: 上键"),
      QCoreApplication::translate("Settings", "加大音量: C + Shift + 上键"),
      QCoreApplication::translate("Settings", "减小音量: 下键"),
      QCoreApplication::translate("Settings", "减小音量: C + Shift + 下键"),
      QCoreApplication::translate("Settings", "静音: M键"),
      QCoreApplication::translate("Settings", "静音: C + Shift + M键"),
  };
}

// Two cells and the 1 px gap share the width; each cell is (width / 120)
// × 1.5 times as wide as high.
double cellHeight(double width) { return width <= 0 ? 0 : 40.0 * (width - 1) / width; }

}  // namespace hotkey_page

namespace {

// The index picks the form: 0 and 1 are centred headings, the rest an action in the primary colour
// followed by its keys.
QWidget* cell(int index, const QString& text) {
  auto* box = new setting::ThemedBox([](const material_color::ColorScheme& s) { return s.surface; }, 0);
  box->setObjectName(QStringLiteral("cell_%1").arg(index));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  if (index < 2) {
    TextFields f;
    f.text = text;
    f.style = TextStyles::userTitle();
    f.textAlign = Qt::AlignCenter;
    row->addWidget(new kit::Text(f), 1, Qt::AlignCenter);
    return box;
  }
  // For "上一曲: 左键" the colon is at 3, giving "上一曲:" and " 左键". The space after the colon stays with
  // the keys and is the only gap, as the layout's spacing is 0.
  const qsizetype colon = text.indexOf(QLatin1Char(':'));
  auto* inner = new QWidget;
  // A block of fixed width, centred in cells of equal width, makes the actions of a column start
  // at the same x whatever their length.
  inner->setFixedWidth(200);
  auto* parts = new QHBoxLayout(inner);
  parts->setContentsMargins(0, 0, 0, 0);
  parts->setSpacing(0);
  auto* action = setting::themedText(text.left(colon) + QLatin1Char(':'), TextStyles::searchRecent(),
                                     [](const material_color::ColorScheme& s) { return s.primary; });
  action->setObjectName(QStringLiteral("action"));
  auto* keys = new kit::Text(text.mid(colon + 1), TextStyles::audioTrailing());
  keys->setObjectName(QStringLiteral("keys"));
  parts->addWidget(action, 0, Qt::AlignBottom);
  parts->addWidget(keys, 0, Qt::AlignBottom);
  parts->addStretch(1);
  row->addWidget(inner, 0, Qt::AlignCenter);
  return box;
}

QWidget* heading(const QString& text) {
  auto* t = new kit::Text(text, TextStyles::userTitle().withWeight(600));
  t->setObjectName(QStringLiteral("heading"));
  return t;
}

}  // namespace

HotkeyGrid::HotkeyGrid(const QStringList& texts, double rowGap, QWidget* parent) : QWidget(parent), rowGap_(rowGap) {
  connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
  for (int i = 0; i < texts.size(); ++i) {
    QWidget* c = cell(i, texts[i]);
    // The grid has no layout: the cells are plain children, and `resizeEvent` is what gives them a
    // size.
    c->setParent(this);
    cells_.append(c);
  }
}

void HotkeyGrid::resizeEvent(QResizeEvent*) {
  // Inside the 1 px border; the cells are clipped to the rounded box.
  const double inside = width() - 2;
  // A grid 402 wide has 400 inside, so w = (400 - 1) / 2 = 199.5 and h = 40 × 399 / 400 = 39.9.
  // With a row gap of 1, the second row starts at y = 1 + 39.9 + 1 = 41.9. Rounding waits until
  // `toRect`, so fractions don't add up from row to row.
  const double w = (inside - 1) / 2;
  const double h = hotkey_page::cellHeight(inside);
  for (int i = 0; i < cells_.size(); ++i) {
    const int row = i / 2, column = i % 2;
    const QRectF r(1 + column * (w + 1), 1 + row * (h + rowGap_), w, h);
    cells_[i]->setGeometry(r.toRect());
  }
  // An app radius below 4 would turn negative here, hence the floor at 0. `paintEvent` computes
  // the same radius, and the two have to stay equal for the mask to follow the painted corners.
  const double radius = std::max(0.0, luRadius() - 4);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), radius, radius);
  // The square corner cells are child widgets and would cover the rounded corners; a mask clips
  // children too, which a clip in `paintEvent` would not.
  setMask(QRegion(clip.toFillPolygon().toPolygon()));
}

void HotkeyGrid::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double radius = std::max(0.0, luRadius() - 4);
  p.setPen(Qt::NoPen);
  // Fills the whole box, border and gaps included; the cells then paint the surface colour over
  // it, and what stays visible forms the lines.
  p.setBrush(setting::secondaryContainer(Theme::scheme()));
  p.drawRoundedRect(QRectF(rect()), radius, radius);
}

HotkeyPage::HotkeyPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("HotkeyPage"));
  mouseTitle_ = heading(QCoreApplication::translate("Settings", "鼠标操作："));
  mouseTitle_->setParent(this);
  mouseGrid_ = new HotkeyGrid(hotkey_page::mouseTexts(), 1, this);
  mouseGrid_->setObjectName(QStringLiteral("mouseGrid"));

  keyboardRow_ = new QWidget(this);
  auto* row = new QHBoxLayout(keyboardRow_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(heading(QCoreApplication::translate("Settings", "键盘操作：")));
  row->addStretch(1);
  auto* label = setting::themedText(QCoreApplication::translate("Settings", "开启全局"), TextStyles::searchRecent(),
                                    [](const material_color::ColorScheme& s) { return s.primary; });
  row->addWidget(label, 0, Qt::AlignVCenter);
  // The switch keeps its own state, read from the setting once.
  auto* globalSwitch = new kit::Switch(sGlobalHotkey().get(), {});
  globalSwitch->setObjectName(QStringLiteral("globalHotkeySwitch"));
  globalSwitch->setOnChanged([this, globalSwitch](bool on) {
    globalSwitch->setValue(on);
    // Stored before `init` runs, so that a read of the setting from there on gives the new value.
    sGlobalHotkey().set(on);
    LuHotkey::init(ref_);
  });
  row->addWidget(globalSwitch, 0, Qt::AlignVCenter);

  keyboardGrid_ = new HotkeyGrid(hotkey_page::keyboardTexts(), 1.1, this);
  keyboardGrid_->setObjectName(QStringLiteral("keyboardGrid"));
}

void HotkeyPage::resizeEvent(QResizeEvent*) {
  const int top = 24;
  const int w = width();
  mouseTitle_->setGeometry(0, top, mouseTitle_->sizeHint().width(), mouseTitle_->sizeHint().height());
  // Four rows of nearly 40, three gaps of 1 and the 2 px border come to about 165. Below, seven
  // rows, six gaps of 1.1 and the border come to about 288. The mouse grid ends at 60 + 165 = 225,
  // 11 above the keyboard row at 236. A page narrower than the 48 indent gets grids of width 0.
  mouseGrid_->setGeometry(48, top + 36, std::max(0, w - 48), 165);
  keyboardRow_->setGeometry(0, top + 212, w, keyboardRow_->sizeHint().height());
  keyboardGrid_->setGeometry(48, top + 254, std::max(0, w - 48), qRound(288.3));
}
