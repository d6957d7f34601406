/*
 * Keeps three of the home page's choices as app-wide providers and draws the chips that set them.
 * Taps only set providers; the Consumers that watch these then rebuild their rows, so the filled
 * chip follows from state rather than from the tap. The bar's outer Consumer builds the first row
 * and picks a builder for the second, which runs in a Consumer of its own. The rows are laid out
 * by WrapLayout, which uses one routine both to measure and to place.
 */
#include "ui/screens/home/music_bar.h"

#include "foundation/storage.h"
#include "ui/shared/widgets/consumer.h"
#include "ui/kit/material/button.h"
#include "library/library_views.h"
#include "library/local_paths.h"
#include "sources/plugin_path.h"
#include "sources/plugin_switches.h"
#include "ui/shared/supply/radius.h"
#include "ui/shared/supply/supply.h"
#include "ui/kit/text_styles.h"

#include <QCoreApplication>
#include <QVBoxLayout>

#include <algorithm>

// Built on the first call and then shared by its callers, as are the two providers below.
lumo::StateProvider<MusicType>& musicBarProvider() {
  static lumo::StateProvider<MusicType> p{[] { return MusicType::recent; }};
  return p;
}

lumo::StateProvider<QString>& genreProvider() {
  static lumo::StateProvider<QString> p{[] { return QString(); }};
  return p;
}

lumo::StateProvider<PluginType>& pluginTabProvider() {
  static lumo::StateProvider<PluginType> p{[] { return PluginType::alist; }};
  return p;
}

namespace music_bar {

QList<PluginType> getPlugins() {
  QList<PluginType> out;
  if (sAlistUsed().get()) out << PluginType::alist;
  if (sWebDAVUsed().get()) out << PluginType::webdav;
  if (sBaiduUsed().get()) out << PluginType::baidu;
  if (sAliyunUsed().get()) out << PluginType::aliyun;
  if (sPan123Used().get()) out << PluginType::pan123;
  if (sQuarkUsed().get()) out << PluginType::quark;
  return out;
}

QString getPluginTitle(PluginType type) {
  // Made anew on each call, so the titles are translated each time. Their order must follow
  // PluginType, as the lookup is by enum value.
  const QStringList titles{QStringLiteral("Alist"),
                           QStringLiteral("WebDAV"),
                           QCoreApplication::translate("Home", "百度网盘"),
                           QCoreApplication::translate("Home", "阿里云盘"),
                           QCoreApplication::translate("Home", "123网盘"),
                           QCoreApplication::translate("Home", "夸克网盘")};
  return titles.value(int(type));
}

bool checkPluginFulled(PluginType type) {
  const QList<PluginType> plugins = getPlugins();
  const PluginType tab = pluginTabProvider().read();
  // With webdav and quark switched on and the tab still at alist, webdav's chip is the filled one.
  if (!plugins.isEmpty() && !plugins.contains(tab)) return type == plugins.first();
  return type == tab;
}

QList<MusicBarButton> musicBarButtons() {
  QList<MusicBarButton> out{{QCoreApplication::translate("Home", "最近收听"), MusicType::recent},
                            {QCoreApplication::translate("Home", "全部"), MusicType::all},
                            {QCoreApplication::translate("Home", "歌手"), MusicType::artist},
                            {QCoreApplication::translate("Home", "专辑"), MusicType::album},
                            {QCoreApplication::translate("Home", "风格"), MusicType::genre},
                            {QCoreApplication::translate("Home", "文件夹"), MusicType::local}};
  if (!getPlugins().isEmpty()) out.append({QCoreApplication::translate("Home", "云服务"), MusicType::online});
  return out;
}

// Rock, Jazz, Rock with a local one among them gives Rock, Jazz and the empty name; without a
// local one the empty name is not added. An empty list stays empty.
QStringList genreNames(const QList<Genre>& genres) {
  QStringList names;
  bool local = false;
  for (const Genre& g : genres) {
    if (!names.contains(g.name)) names << g.name;
    local = local || g.sourceType == 0;
  }
  // The placeholder genre is local and already empty-named: no second "其他".
  if (local && !names.contains(QString())) names << QString();
  return names;
}

QWidget* chip(const QString& label, bool chosen, std::function<void()> onTap, double fontSize) {
  const double radius = radiusWidtProvider().read() / 3;
  TextStyle style = TextStyles::musicBar();
  if (fontSize > 0) style = style.withSize(fontSize);
  ButtonFields f;
  f.text = label;
  f.style = style;
  f.radius = radius;
  f.onChoose = std::move(onTap);
  f.type = chosen ? ButtonType::filled : ButtonType::simple;
  auto* b = new kit::Button(f);
  b->setObjectName(chosen ? QStringLiteral("chipChosen") : QStringLiteral("chip"));
  b->setProperty("chipLabel", label);
  return b;
}

}  // namespace music_bar

// ---- wrap layout ------------------------------------------------------------------------

WrapLayout::WrapLayout(QWidget* parent, int spacing) : QLayout(parent), gap_(spacing) {
  setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, so it deletes them here; the widgets they wrap belong to the parent
// widget.
WrapLayout::~WrapLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void WrapLayout::addItem(QLayoutItem* item) { items_.append(item); }

QSize WrapLayout::minimumSize() const {
  QSize s;
  for (QLayoutItem* item : items_) s = s.expandedTo(item->minimumSize());
  // Before the first layout there is no width to wrap at, so 10000 stands in and a normal set of
  // chips counts as a single run. After that the height follows the current width.
  const int h = heightForWidth(geometry().width() > 0 ? geometry().width() : 10000);
  return {s.width(), std::max(s.height(), h)};
}

void WrapLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect.marginsRemoved(contentsMargins()), true);
}

// Fills runs greedily and returns the height used; with apply off it only measures, so
// heightForWidth breaks runs by the same rule as setGeometry. With width 120, gap 8 and items 50,
// 60 and 40 wide, all 30 high, the first run takes 50 + 8 + 60 = 118, the third item would need
// 166 and wraps, and the height is 30 + 8 + 30 = 68.
int WrapLayout::arrange(const QRect& rect, bool apply) const {
  int y = rect.y();
  qsizetype first = 0;
  while (first < items_.size()) {
    // One run: as many items as fit, at least one.
    int width = 0, lineHeight = 0;
    qsizetype end = first;
    for (; end < items_.size(); ++end) {
      const QSize s = items_[end]->sizeHint();
      const int next = end == first ? s.width() : width + gap_ + s.width();
      // The first item of a run is taken even when wider than the rect; otherwise end would stay
      // at first and the outer loop would not finish.
      if (end > first && next > rect.width()) break;
      width = next;
      lineHeight = std::max(lineHeight, s.height());
    }
    if (apply) {
      // A run wider than the rect starts at the left edge, as max stops the centring shift from
      // going negative.
      int x = rect.x() + (centred_ ? std::max(0, rect.width() - width) / 2 : 0);
      for (qsizetype i = first; i < end; ++i) {
        const QSize s = items_[i]->sizeHint();
        items_[i]->setGeometry(QRect(QPoint(x, y), s));
        x += s.width() + gap_;
      }
    }
    first = end;
    y += lineHeight + (first < items_.size() ? gap_ : 0);
  }
  return y - rect.y();
}

// ---- the bar ------------------------------------------------------------------------------

namespace {

QWidget* wrapOf(const QList<QWidget*>& chips, const QString& name) {
  auto* row = new QWidget;
  row->setObjectName(name);
  auto* layout = new WrapLayout(row, 8);
  for (QWidget* c : chips) layout->addWidget(c);
  return row;
}

QWidget* genreRow(lumo::Ref& ref) {
  const QStringList names = music_bar::genreNames(ref.watch(library::genreItemsProvider()));
  const QString chosen = ref.watch(genreProvider());
  // A chosen genre that is not in the list is replaced by the first name; with no names the choice
  // stays.
  if (!names.isEmpty() && !names.contains(chosen)) {
    // After this frame, so the row is not rebuilt from inside its own build.
    QMetaObject::invokeMethod(
        qApp, [first = names.first()] { genreProvider().set(first); }, Qt::QueuedConnection);
  }
  QList<QWidget*> chips;
  for (const QString& name : names)
    chips << music_bar::chip(name.isEmpty() ? QCoreApplication::translate("Home", "其他") : name, name == chosen,
                             [name] { genreProvider().set(name); });
  return wrapOf(chips, QStringLiteral("genreRow"));
}

QWidget* folderRow(lumo::Ref& ref) {
  const QList<AudioPath> paths = ref.watch(localPathsProvider());
  const QString chosen = ref.watch(pathTabProvider());
  QList<QWidget*> chips;
  for (const AudioPath& entry : paths) {
    if (!entry.show) continue;
    chips << music_bar::chip(entry.name, entry.name == chosen, [entry] {
      pathTabProvider().set(entry.name);
      pathChooseProvider().set(entry.path);
      pathChooseProvider().set(pluginPathProvider().notifier().init(entry.path));
    });
  }
  return wrapOf(chips, QStringLiteral("folderRow"));
}

QWidget* cloudRow(lumo::Ref& ref) {
  // Neither value is used here: getPlugins and checkPluginFulled read the state without a ref, so
  // these two watches are what rebuild the row when the tab or a switch changes.
  ref.watch(pluginTabProvider());
  ref.watch(plugin_switches::provider());
  QList<QWidget*> chips;
  for (PluginType type : music_bar::getPlugins())
    chips << music_bar::chip(music_bar::getPluginTitle(type), music_bar::checkPluginFulled(type),
                             [type] { pluginTabProvider().set(type); });
  return wrapOf(chips, QStringLiteral("cloudRow"));
}

}  // namespace

MusicBar::MusicBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MusicBar"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new Consumer([](lumo::Ref& ref) -> QWidget* {
    const MusicType chosen = ref.watch(musicBarProvider());
    // The 云服务 chip shows while a drive is switched on: from the switch on.
    ref.watch(plugin_switches::provider());
    auto* column = new QWidget;
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    QList<QWidget*> chips;
    for (const auto& b : music_bar::musicBarButtons())
      chips << music_bar::chip(b.label, b.type == chosen, [type = b.type] { musicBarProvider().set(type); });
    v->addWidget(wrapOf(chips, QStringLiteral("musicBarRow")));
    using RowBuilder = QWidget* (*)(lumo::Ref&);
    // Stays null for recent, all, artist and album, which have no second row.
    RowBuilder second = nullptr;
    if (chosen == MusicType::genre) second = genreRow;
    else if (chosen == MusicType::local) second = folderRow;
    else if (chosen == MusicType::online) second = cloudRow;
    if (second) {
      v->addSpacing(8);
      // The second row has its own Ref, so its watches, such as the genre or folder list, rebuild
      // that row and leave the first one alone.
      v->addWidget(supply::buildFade(new Consumer([second](lumo::Ref& r) { return second(r); })));
    }
    return column;
  }));
}
