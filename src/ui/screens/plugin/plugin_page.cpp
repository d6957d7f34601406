/*
 * Builds the plugin catalogue page and hands a chosen plugin over to its setting page. `build`
 * reads the official and the community list and makes the whole widget tree anew: the header with
 * its strip of cards, then the community rows, inside a scroll area that `SmoothScroll` and a fade
 * wrap. Both list providers call `build` again on a change, so widgets inside the tree do not
 * outlive one and their pointers must be fetched again. A card's button runs `openPlugin`, which
 * fills the shared plugin and path providers before it routes, because `PluginSetting` takes its
 * plugin from there and not from the route.
 */
#include "ui/screens/plugin/plugin_page.h"

#include "foundation/toast.h"
#include "platform/url_opener.h"
#include "sources/plugin_path.h"
#include "sources/plugin_service.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/image.h"
#include "ui/kit/material/radio.h"
#include "ui/kit/material/switch.h"
#include "ui/kit/material/text.h"
#include "ui/kit/retire.h"
#include "ui/kit/text_styles.h"
#include "ui/kit/theme.h"
#include "ui/screens/plugin/plugin_setting.h"
#include "ui/screens/setting/setting_components.h"
#include "ui/shared/routers/router.h"
#include "ui/shared/routers/router_view.h"
#include "ui/shared/supply/radius.h"
#include "ui/shared/supply/supply.h"
#include "ui/shared/widgets/consumer.h"
#include "ui/shared/widgets/edge_fade.h"
#include "ui/shared/widgets/size_ex.h"
#include "ui/shared/widgets/smooth_scroll.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Text beyond `lines` lines ends in an ellipsis, so a long name or description cannot make a card
// or row taller. The callers here keep the default of one line.
kit::Text* ellipsized(const QString& text, const TextStyle& style, int lines = 1) {
  TextFields f;
  f.text = text;
  f.style = style;
  f.overflow = TextOverflow::ellipsis;
  f.maxLines = lines;
  return new kit::Text(std::move(f));
}

// The colour is read from the scheme at the moment of the call and goes into the returned style as
// a plain value.
TextStyle onSurface(const TextStyle& style) { return style.withColor(Theme::scheme().onSurface); }

// A one-pixel line between the list's items.
QWidget* separator() {
  // The colour is passed as a function of the scheme, not as a value, so the box can work it out
  // from whichever scheme it is given.
  auto* line = new setting::ThemedBox(
      [](const material_color::ColorScheme& s) {
        QColor c = setting::secondaryContainer(s);
        // Halves the alpha the colour already has instead of setting one: 1.0 becomes 0.5, 0.4
        // becomes 0.2.
        c.setAlphaF(c.alphaF() * 0.5);
        return c;
      },
      0);
  line->setObjectName(QStringLiteral("pluginSeparator"));
  line->setFixedHeight(1);
  return line;
}

// A scroll area whose bars never show; only SmoothScroll moves it.
QScrollArea* bareScrollArea(QWidget* content) {
  auto* area = new QScrollArea;
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setWidgetResizable(true);
  area->setWidget(content);
  area->viewport()->setAutoFillBackground(false);
  // Must stay after `setWidget`, which turns the content's background filling on; set earlier, it
  // would be undone and the content would paint an opaque ground.
  content->setAutoFillBackground(false);
  return area;
}

// The cards in one horizontal row that scrolls sideways. A gap follows every card, the last one
// included, so ten cards need 10 × (146 + 16) = 1620 px whatever the page's width.
QWidget* officialStrip(const QList<PluginItem>& items) {
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (const PluginItem& item : items) {
    row->addWidget(new OfficialItemWidget(item));
    row->addWidget(SizeEx::hSpace(16));
  }
  row->addStretch(1);
  auto* area = bareScrollArea(content);
  area->setObjectName(QStringLiteral("officialStrip"));
  // Takes back what `bareScrollArea` set: the content keeps its own size instead of following the
  // viewport. Nothing else sizes it then, hence `adjustSize` below, which has to come after the
  // cards are in the layout.
  area->setWidgetResizable(false);
  content->adjustSize();
  // Fixes the height alone; the width just computed from the cards stays.
  content->setFixedHeight(PluginPage::kStripHeight);
  auto* scroll = new SmoothScroll(area, 100, 300);
  scroll->setOrientation(Qt::Horizontal);
  scroll->setFixedHeight(PluginPage::kStripHeight);
  return scroll;
}

QWidget* header(const QList<PluginItem>& official) {
  const double radius = luRadius();
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("pluginHeader"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(officialStrip(official));
  column->addWidget(SizeEx::vSpace(24));

  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // The filter and the two buttons are placeholders: the catalogue is fixed.
  kit::RadioList::Fields radios;
  // The index of the label chosen at the start, the first one.
  radios.value = 0;
  radios.radius = radius / 4;
  radios.labels = {QCoreApplication::translate("Plugins", "全部"), QCoreApplication::translate("Plugins", "本地"),
                   QCoreApplication::translate("Plugins", "网络")};
  radios.onChanged = [](int) {};
  auto* filter = new kit::RadioList(std::move(radios));
  filter->setObjectName(QStringLiteral("pluginFilter"));
  filter->setFixedWidth(200);
  row->addWidget(filter);
  row->addStretch(1);
  auto* refresh = kit::Button::textx(
      QCoreApplication::translate("Plugins", "刷新"), [] {}, radius / 2);
  refresh->setObjectName(QStringLiteral("pluginRefresh"));
  row->addWidget(refresh);
  row->addWidget(SizeEx::hSpace(16));
  auto* settings = kit::Button::textx(
      QCoreApplication::translate("Plugins", "设置"), [] {}, radius / 2);
  settings->setObjectName(QStringLiteral("pluginSettings"));
  row->addWidget(settings);
  row->addWidget(SizeEx::hSpace(6));
  column->addLayout(row);
  column->addWidget(SizeEx::vSpace(8));
  return box;
}

}  // namespace

void openPlugin(const PluginItem& item) {
  if (item.setting.isEmpty()) {
    // Returns before a provider is touched, so the plugin and the browse path set by an earlier
    // card stay as they were.
    Toast::show(QCoreApplication::translate("Plugins", "敬请期待"));
    return;
  }
  // Has to precede the `go` below: `PluginSetting` reads this provider in its constructor and
  // builds no view while it holds nothing.
  pluginProvider().set(item);
  // A community row has no kind; its route names Alist's browser.
  const PluginType type = item.type.value_or(PluginType::alist);
  // Starts the browser at the folder already chosen for this kind, not at the place another
  // plugin's browsing left in the shared path.
  pluginPathProvider().notifier().goTo(chooseProvider(type).read());
  router().go(QStringLiteral("plugin_setting"));
}

// ---- official card ----

OfficialItemWidget::OfficialItemWidget(PluginItem item, QWidget* parent) : QWidget(parent), item_(std::move(item)) {
  setObjectName(QStringLiteral("OfficialItemWidget"));
  // The name as the row stores it; the label below shows it passed through `plugin_item::shown`.
  setProperty("pluginName", item_.name);
  setFixedWidth(kWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 8, 4, 10);
  column->setSpacing(0);

  auto* first = new QHBoxLayout;
  first->setContentsMargins(0, 0, 0, 0);
  kit::AvatarOptions picture;
  picture.size = 36;
  picture.radius = 36;
  picture.padding = QMarginsF(4, 4, 4, 4);
  picture.useEffect = true;
  const QString url = item_.url;
  picture.onTap = [url] { platform::openLink(url); };
  picture_ = kit::Image::avatar(item_.icon, picture);
  picture_->setObjectName(QStringLiteral("pluginPicture"));
  first->addWidget(picture_);
  first->addStretch(1);
  // The callback keeps its own copy of the row and does not reach into this card, which a rebuild
  // of the page replaces.
  const PluginItem row = item_;
  open_ = kit::Button::icono(QStringLiteral("more_vert_rounded"), [row] { openPlugin(row); });
  open_->setObjectName(QStringLiteral("pluginOpen"));
  first->addWidget(open_, 0, Qt::AlignVCenter);
  column->addLayout(first);
  column->addWidget(SizeEx::vSpace(8));
  auto* name = ellipsized(plugin_item::shown(item_.name), onSurface(TextStyles::pluginTitle()));
  name->setObjectName(QStringLiteral("pluginName"));
  column->addWidget(name);
  auto* description = ellipsized(plugin_item::shown(item_.description), TextStyles::pluginItemTitle());
  description->setObjectName(QStringLiteral("pluginDescription"));
  column->addWidget(description);
  column->addStretch(1);
  // `update` has several overloads; `qOverload<>` picks the one without arguments, which repaints
  // the whole card.
  connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

// The alpha within the row's colour is overwritten, not scaled: 0xFFFF0000 and 0x80FF0000 give the
// same faint red.
std::optional<QColor> OfficialItemWidget::tint() const {
  if (!item_.color) return std::nullopt;
  QColor c = QColor::fromRgba(*item_.color);
  c.setAlphaF(0.08);
  return c;
}

// Without a tint nothing is painted and the page's ground shows through. The corner radius is read
// at each paint: a `luRadius()` of 16 gives 16 / 2 + 2 = 10.
void OfficialItemWidget::paintEvent(QPaintEvent*) {
  const auto fill = tint();
  if (!fill) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(*fill);
  const double r = luRadius() / 2 + 2;
  p.drawRoundedRect(QRectF(rect()), r, r);
}

// ---- community row ----

CommunityItemWidget::CommunityItemWidget(PluginItem item, QWidget* parent) : QWidget(parent), item_(std::move(item)) {
  setObjectName(QStringLiteral("CommunityItemWidget"));
  setProperty("pluginName", item_.name);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 12, 0, 8);
  row->setSpacing(0);
  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(0);
  auto* name = ellipsized(plugin_item::shown(item_.name), onSurface(TextStyles::pluginTitle()));
  name->setObjectName(QStringLiteral("pluginName"));
  texts->addWidget(name);
  texts->addWidget(new kit::Text(item_.version, TextStyles::pluginSubTitle()));
  auto* description = ellipsized(plugin_item::shown(item_.description), TextStyles::pluginItemTitle());
  description->setObjectName(QStringLiteral("pluginDescription"));
  texts->addWidget(description);
  // The stretch gives the texts all the width the buttons and the switch leave, so a long
  // description is cut short there instead of pushing them out.
  row->addLayout(texts, 1);
  // Placeholders: the community plugins cannot be configured, removed or
  // switched off.
  auto* settings = kit::Button::icono(QStringLiteral("settings"), [] {});
  settings->setObjectName(QStringLiteral("communitySettings"));
  row->addWidget(settings, 0, Qt::AlignVCenter);
  row->addWidget(SizeEx::hSpace(8));
  auto* remove = kit::Button::icono(QStringLiteral("delete_forever_rounded"), [] {});
  remove->setObjectName(QStringLiteral("communityDelete"));
  row->addWidget(remove, 0, Qt::AlignVCenter);
  auto* on = new kit::Switch(true, [](bool) {});
  on->setObjectName(QStringLiteral("communitySwitch"));
  on->setScale(0.9);
  row->addWidget(on, 0, Qt::AlignRight | Qt::AlignVCenter);
}

// ---- page ----

PluginPage::PluginPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PluginPage"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  // This gap belongs to the page's own layout, outside `shown_`, so it is added once and stays
  // through every `build`.
  layout_->addWidget(SizeEx::vSpace(24));
  build();
  // A catalogue row replaced (`set`) shows at once; both lists live while
  // the page is shown.
  officialItemProvider().watch(this, [this](const QList<PluginItem>&) { build(); });
  communityItemProvider().watch(this, [this](const QList<PluginItem>&) { build(); });
}

// Replaces the whole tree, at the start and on each change of either list. The new scroll area
// starts at the top, so a change also loses the scroll position.
void PluginPage::build() {
  kit::retire(shown_);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("pluginList"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(header(officialItemProvider().read()));
  for (const PluginItem& item : communityItemProvider().read()) {
    // The line goes before its row: one also parts the header from the first row, and none follows
    // the last.
    column->addWidget(separator());
    column->addWidget(new CommunityItemWidget(item));
  }
  // Takes up the height left over when the rows do not fill the viewport, so they keep their own
  // height at the top.
  column->addStretch(1);
  list_ = bareScrollArea(content);
  list_->setObjectName(QStringLiteral("pluginListArea"));
  EdgeFade::install(list_);
  scroll_ = new SmoothScroll(list_, 100, 300);
  // Keeps the outermost wrapper, since that is the widget `layout_` holds and the one the next
  // `build` has to retire. `list_` and `scroll_` point inside it and are set anew in the same
  // pass.
  shown_ = supply::buildFade(scroll_);
  layout_->addWidget(shown_, 1);
}

// Each factory makes a new page without a parent, so the caller has to take it over. The route
// state is ignored; the names must match those the routes use.
void PluginPage::registerPages() {
  pageRegistry().insert(QStringLiteral("PluginPage"), [](const RouteState&) { return new PluginPage; });
  pageRegistry().insert(QStringLiteral("PluginSetting"), [](const RouteState&) { return new PluginSetting; });
}
