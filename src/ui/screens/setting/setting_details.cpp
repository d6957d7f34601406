/*
 * Builds the settings page as a widget tree that is thrown together from shared state. A Consumer
 * inside the page runs buildPage, which watches the chosen category and the corner radius, so a
 * change to either produces a fresh header, category column and content area. Clicking a category
 * only writes settingProvider; the watch in buildPage then carries the choice back into both the
 * column and the content. Theme changes take another path: the painted widgets here read the
 * scheme while painting and need just a repaint.
 */
#include "ui/screens/setting/setting_details.h"

#include "ui/shared/routers/router.h"
#include "ui/shared/routers/router_view.h"
#include "foundation/storage.h"
#include "ui/kit/theme.h"
#include "ui/shared/widgets/consumer.h"
#include "ui/shared/widgets/size_ex.h"
#include "ui/kit/control_kit/animation.h"
#include "ui/kit/material/animated.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/image.h"
#include "ui/kit/material/text.h"
#include "ui/screens/shell/desktop.h"
#include "ui/screens/setting/about_page.h"
#include "ui/screens/setting/cache_page.h"
#include "ui/screens/setting/common_page.h"
#include "ui/screens/setting/hotkey_page.h"
#include "ui/screens/setting/meta_page.h"
#include "ui/screens/setting/setting_components.h"
#include "ui/shared/supply/radius.h"
#include "ui/shared/supply/supply.h"
#include "ui/kit/text_styles.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The column lists the categories in this order. A new category needs an entry here as well as a
// case in label and in settingContent.
constexpr SettingType kTypes[] = {SettingType::common, SettingType::meta,   SettingType::cache,
                                  SettingType::plugin, SettingType::hotkey, SettingType::about};

// The chosen entry's mark: a 3 x 12 bar in the primary colour that grows
// from nothing when it appears.
class SelectionBar : public QWidget {
 public:
  SelectionBar() {
    setObjectName(QStringLiteral("selectionBar"));
    setFixedSize(3, 12);
    // The colour is looked up in paintEvent, so a repaint is enough to follow a new theme.
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    const int ms = currentDurationValue();
    // With no animation time scale_ keeps its initial 1, and the bar is at full size from the
    // first paint.
    if (ms <= 0) return;
    // Set before the animation starts, so that no paint can show the full bar ahead of the growth.
    scale_ = 0;
    grow_.setDuration(ms);
    grow_.setStartValue(0.0);
    grow_.setEndValue(1.0);
    grow_.setEasingCurve(easeInCurve());
    connect(&grow_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      scale_ = v.toDouble();
      update();
    });
    grow_.start();
  }
  double scale() const { return scale_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // With the origin at the centre, the scaling spreads the bar evenly both ways. At scale 0.5
    // the 3 x 12 rectangle covers 1.5 x 6 around the middle.
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(scale_, scale_);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::scheme().primary);
    p.drawRoundedRect(QRectF(-1.5, -6, 3, 12), 2, 2);
  }

 private:
  double scale_ = 1;
  QVariantAnimation grow_;
};

QWidget* headerCard() {
  const double radius = luRadius();
  auto* card = new setting::ThemedBox(
      [](const material_color::ColorScheme& s) {
        QColor c = setting::secondaryContainer(s);
        // Multiplies the alpha the colour already has instead of replacing it: 1.0 becomes 0.3,
        // and 0.5 becomes 0.15.
        c.setAlphaF(c.alphaF() * 0.3);
        return c;
      },
      radius - 4);
  card->setObjectName(QStringLiteral("headerCard"));
  card->setFixedHeight(SettingDetails::kHeaderHeight);

  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  kit::AvatarOptions avatar;
  avatar.size = 60;
  // Half of the size, which makes the avatar a circle.
  avatar.radius = 30;
  auto* picture = kit::Image::avatar(QStringLiteral("assets/system/maker_avatar.png"), avatar);
  picture->setObjectName(QStringLiteral("makerAvatar"));
  row->addWidget(picture, 0, Qt::AlignVCenter);
  row->addWidget(SizeEx::hSpace(8));
  auto* names = new QWidget;
  auto* column = new QVBoxLayout(names);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // This stretch and the equal one after the motto centre the two text lines vertically.
  column->addStretch(1);
  auto* name = new kit::Text(setting::makerName(), TextStyles::userTitle());
  name->setObjectName(QStringLiteral("makerName"));
  column->addWidget(name);
  column->addWidget(SizeEx::vSpace(2));
  auto* motto = new kit::Text(QCoreApplication::translate("Settings", "创造价值"), TextStyles::userSubTitle());
  motto->setObjectName(QStringLiteral("makerMotto"));
  column->addWidget(motto);
  column->addStretch(1);
  row->addWidget(names);
  row->addStretch(1);
  auto* logout = kit::Button::textx(
      QCoreApplication::translate("Settings", "退出登录"), [] { router().go(QStringLiteral("home")); }, radius / 2,
      TextStyles::userInOutTitle());
  logout->setObjectName(QStringLiteral("logoutButton"));
  row->addWidget(logout, 0, Qt::AlignVCenter);
  // The margins leave 98 - 32 = 66 px of height, enough for the 60 px avatar with 3 px above and
  // below.
  card->setChild(content, QMargins(16, 16, 16, 16));
  return card;
}

// The builder run by the Consumer. Each run returns a new, parentless tree; nothing is kept from
// the previous one, so state that must survive a rebuild has to live outside these widgets.
QWidget* buildPage(lumo::Ref& ref) {
  const SettingType chosen = ref.watch(settingProvider());
  // The value is dropped on purpose: the watch is what matters. headerCard and SettingButton take
  // luRadius() once while building, so they need a rebuild to pick up a new radius.
  ref.watch(radiusWidtProvider());
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(headerCard());

  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(SizeEx::hSpace(1));
  auto* categories = new QWidget;
  categories->setObjectName(QStringLiteral("categories"));
  auto* list = new QVBoxLayout(categories);
  list->setContentsMargins(0, 8, 0, 0);
  list->setSpacing(0);
  for (SettingType type : kTypes) {
    // The gap precedes every entry, the first included, so the first button starts 8 + 16 = 24 px
    // below the header.
    list->addWidget(SizeEx::vSpace(16));
    list->addWidget(SettingButton(type));
  }
  list->addStretch(1);
  row->addWidget(categories);
  row->addStretch(1);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("settingContent"));
  auto* holder = new QVBoxLayout(content);
  holder->setContentsMargins(0, 0, 0, 0);
  holder->addWidget(SettingDetails::settingContent(chosen));
  row->addWidget(content, 9);
  // Stretch factors are 1 : 9 : 1 with this gap and 1 : 9 without it. If minimum sizes allow, 1100
  // px left beside the column gives the content 900 px, or 990 px for the plugin page.
  if (chosen != SettingType::plugin) row->addStretch(1);
  column->addLayout(row, 1);
  return page;
}

}  // namespace

QString SettingDetails::label(SettingType type) {
  switch (type) {
    case SettingType::common: return QCoreApplication::translate("Settings", "通用信息");
    case SettingType::meta: return QCoreApplication::translate("Settings", "音源数据");
    case SettingType::cache: return QCoreApplication::translate("Settings", "下载缓存");
    case SettingType::plugin: return QCoreApplication::translate("Settings", "插件中心");
    case SettingType::hotkey: return QCoreApplication::translate("Settings", "快捷操作");
    case SettingType::about: return QCoreApplication::translate("Settings", "关于信息");
  }
  // Reached only by a value outside the enumerators, which C++ allows an enum to hold.
  return QCoreApplication::translate("Settings", "关于信息");
}

QWidget* SettingButton(SettingType type) {
  // A plain read, with no subscription: the button never changes its own mark. It depends on
  // buildPage, which watches the same provider, to make new buttons after a choice.
  const bool chosen = settingProvider().read() == type;
  QWidget* leading = chosen ? supply::buildFade(new SelectionBar) : SizeEx::hSpace(4);
  ButtonFields f;
  f.type = ButtonType::simple;
  f.align = ButtonAlign::left;
  f.gap = 12;
  f.icon = leading;
  f.text = SettingDetails::label(type);
  f.style = TextStyles::settingTitle();
  f.radius = luRadius() / 2;
  f.padding = QMarginsF(2, 14, 16, 14);
  f.onChoose = [type] { settingProvider().set(type); };
  auto* button = new kit::Button(std::move(f));
  // The name carries the enumerator's number, so reordering SettingType renames the buttons.
  button->setObjectName(QStringLiteral("setting_%1").arg(int(type)));
  return button;
}

// Makes a new page without a parent on each call, so the caller must take ownership; buildPage
// does so by adding it to a layout.
QWidget* SettingDetails::settingContent(SettingType type) {
  switch (type) {
    case SettingType::common: return new CommonPage;
    case SettingType::meta: return new MetaPage;
    case SettingType::cache: return new CachePage;
    case SettingType::plugin: {
      // Looked up on every call, so a page registered later appears the next time this category is
      // built. A missing key yields an empty factory, which the test below catches.
      const auto factory = pageRegistry().value(QStringLiteral("PluginPage"));
      if (factory) return factory(RouteState{});
      // Until the plugin page is registered: a quiet view that names it.
      auto* view = new QWidget;
      view->setObjectName(QStringLiteral("PluginPage"));
      view->setToolTip(QStringLiteral("PluginPage"));
      return view;
    }
    case SettingType::hotkey: return new HotkeyPage;
    case SettingType::about: return new AboutPage;
  }
  return new CommonPage;
}

void SettingDetails::registerPage() {
  pageRegistry().insert(QStringLiteral("SettingDetails"), [](const RouteState&) { return new SettingDetails; });
}

SettingDetails::SettingDetails(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SettingDetails"));
  connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The layout makes the Consumer a child of this page, so both are destroyed together.
  layout->addWidget(new Consumer(&buildPage));
}

void SettingDetails::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Theme::scheme().surface);
}
