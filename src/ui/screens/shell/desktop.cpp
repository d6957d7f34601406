#include "ui/screens/shell/desktop.h"

#include "ui/shared/routers/router.h"
#include "ui/shared/routers/router_view.h"
#include "ui/kit/theme.h"
#include "ui/shared/widgets/consumer.h"
#include "ui/shared/gestures/gesture_detector.h"
#include "ui/shared/widgets/size_ex.h"
#include "ui/kit/control_kit/icons.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/icon_button.h"
#include "ui/kit/material/image.h"
#include "ui/kit/material/paint.h"
#include "ui/screens/lyric/lyrics_widget.h"
#include "ui/screens/now_playing/playlist_page.h"
#include "ui/screens/search/search_widget.h"
#include "ui/screens/shell/setting_widget.h"
#include "platform/window_host.h"
#include "ui/kit/text_styles.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

lumo::StateProvider<TabType>& tabProvider() {
  static lumo::StateProvider<TabType> p{[] { return TabType::home; }};
  return p;
}

namespace {

IconData railIcon(TabType tab) {
  switch (tab) {
    case TabType::home: return Icons::home;
    case TabType::popular: return QStringLiteral("flame");
    case TabType::toplist: return QStringLiteral("bar_chart_square");
    case TabType::lightSide: return QStringLiteral("star_circle");
    case TabType::darkSide: return QStringLiteral("moon_circle");
  }
  return Icons::home;
}

// The invisible 8 px band around the window: a press there hands the mouse
// to the system's interactive resize; within 8 px of a corner both sides
// resize. A control under the band (the back button, a rail tab) keeps its
// presses: the band is no widget over the content but a look at the presses
// and moves inside this frame, taken only where nothing under them handles
// its own clicks.
class ResizeFrame : public QWidget {
 public:
  ResizeFrame(QWidget* content, platform::WindowHost* window) : window_(window) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    setObjectName(QStringLiteral("resizeFrame"));
    qApp->installEventFilter(this);
  }
  ~ResizeFrame() override { qApp->removeEventFilter(this); }

  Qt::Edges edgesAt(const QPoint& p) const {
    const int n = DesktopWidget::kResizeFrame;
    Qt::Edges e;
    if (!rect().contains(p)) return e;
    if (p.x() < n) e |= Qt::LeftEdge;
    if (p.x() >= width() - n) e |= Qt::RightEdge;
    if (p.y() < n) e |= Qt::TopEdge;
    if (p.y() >= height() - n) e |= Qt::BottomEdge;
    return e;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove)
      return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || !window_ || (target != this && !isAncestorOf(target))) return false;
    auto* e = static_cast<QMouseEvent*>(event);
    Qt::Edges edges = edgesAt(mapFromGlobal(e->globalPosition().toPoint()));
    if (edges && onControl(target)) edges = {};
    if (type == QEvent::MouseMove) {
      if (e->buttons() == Qt::NoButton) showCursorFor(edges);
      return false;
    }
    if (e->button() != Qt::LeftButton || !edges) return false;
    // The system takes the mouse from here on: no gesture may go on with it.
    GestureDetector::cancelPointer();
    window_->startResizing(edges);
    return true;
  }

 private:
  bool onControl(QWidget* target) const {
    for (QWidget* w = target; w && w != this; w = w->parentWidget())
      if (GestureDetector::isControl(w)) return true;
    return false;
  }

  void showCursorFor(Qt::Edges edges) {
    if (!edges) {
      unsetCursor();
      return;
    }
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
      setCursor(Qt::SizeFDiagCursor);
    else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
      setCursor(Qt::SizeBDiagCursor);
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
      setCursor(Qt::SizeHorCursor);
    else
      setCursor(Qt::SizeVerCursor);
  }

  platform::WindowHost* window_;
};

QWidget* chevronButton(const IconData& icon, std::function<void()> onTap) {
  ImageFields img;
  img.icon = icon;
  img.width = 30;
  img.height = 30;
  ButtonFields f;
  f.type = ButtonType::simple;
  f.width = 36;
  f.height = 36;
  f.padding = QMarginsF(0, 0, 0, 0);
  f.onChoose = std::move(onTap);
  f.child = new kit::Image(std::move(img));
  return new kit::Button(std::move(f));
}

// The rail: five tab buttons in a 364 px column, the title at the bottom.
// It rebuilds when the tab changes.
QWidget* buildRail(lumo::Ref& ref) {
  const TabType current = ref.watch(tabProvider());
  auto* rail = new QWidget;
  auto* column = new QVBoxLayout(rail);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addStretch(1);

  auto* tabs = new QWidget(rail);
  tabs->setFixedSize(DesktopWidget::kRailWidth, 364);
  auto* tabColumn = new QVBoxLayout(tabs);
  tabColumn->setContentsMargins(0, 0, 0, 0);
  tabColumn->setSpacing(0);
  // Equal space between the five buttons and the 48 px gap.
  for (TabType tab : tab_type::all) {
    // The marked tab takes the button's own foreground, the scheme's primary
    // at paint time; the others grey 500 at half opacity.
    const std::optional<QColor> color =
        tab == current ? std::nullopt : std::optional<QColor>(kit::withOpacity(QColor(0x9E, 0x9E, 0x9E), 0.5));
    auto* button = kit::tabButton(
        railIcon(tab),
        [tab] {
          tabProvider().set(tab);
          router().go(tab_type::routeName(tab));
        },
        color);
    button->setObjectName(QStringLiteral("tab_") + tab_type::routeName(tab));
    tabColumn->addWidget(button);
    tabColumn->addStretch(1);
  }
  tabColumn->addWidget(SizeEx::vSpace(48));
  column->addWidget(tabs);
  column->addStretch(1);
  return rail;
}

}  // namespace

QWidget* DesktopWidget::ignoreWidget(QWidget* child) {
  gestures::GestureCallbacks c;
  c.onPanStart = [](const gestures::DragStartDetails&) {};
  c.supportedDevices = {gestures::DeviceKind::mouse};
  return new GestureDetector(child, c);
}

DesktopWidget::DesktopWidget(platform::WindowHost* window, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DesktopWidget"));
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Top bar.
  topBar_ = new QWidget;
  topBar_->setObjectName(QStringLiteral("topBar"));
  topBar_->setFixedHeight(kTopBarHeight);
  auto* bar = new QHBoxLayout(topBar_);
  bar->setContentsMargins(0, 10, 12, 10);
  bar->setSpacing(0);
  back_ = chevronButton(Icons::chevronLeft, [] { router().back(); });
  back_->setObjectName(QStringLiteral("backButton"));
  forward_ = chevronButton(Icons::chevronRight, [] { router().forward(); });
  forward_->setObjectName(QStringLiteral("forwardButton"));
  bar->addWidget(back_);
  bar->addWidget(SizeEx::hSpace(16));
  bar->addWidget(forward_);
  bar->addWidget(SizeEx::hSpace(16));
  bar->addWidget(new SearchWidget);
  bar->addWidget(new LyricsWidget, 1);
  bar->addWidget(new SettingWidget);
  column->addWidget(topBar_);

  // Rail, page area, queue panel.
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // The tab column is centred in the rail's whole height; the title lies
  // over the rail's bottom.
  auto* railHost = new QWidget;
  railHost->setObjectName(QStringLiteral("rail"));
  railHost->setFixedWidth(kRailWidth);
  auto* railStack = new QGridLayout(railHost);
  railStack->setContentsMargins(0, 0, 0, 0);
  railStack->setSpacing(0);
  railStack->addWidget(new Consumer(&buildRail), 0, 0);
  // The title is read, not watched: the rail's own watch rebuilds it.
  auto* title = new Consumer([](lumo::Ref& ref) -> QWidget* {
    ref.watch(tabProvider());
    return new RailTitle(tabProvider().read());
  });
  title->setObjectName(QStringLiteral("railTitle"));
  title->setFixedHeight(RailTitle::kHeight);
  railStack->addWidget(title, 0, 0, Qt::AlignBottom);
  rail_ = railHost;
  row->addWidget(railHost);

  pageArea_ = ignoreWidget(makeCorePage());
  pageArea_->setObjectName(QStringLiteral("pageArea"));
  row->addWidget(pageArea_, 1);
  playList_ = ignoreWidget(new PlayListPage);
  playList_->setObjectName(QStringLiteral("playListArea"));
  row->addWidget(playList_);
  column->addLayout(row, 1);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new ResizeFrame(content, window));
}

QWidget* makeCorePage() {
  auto* view = new RouterView(router());
  view->setObjectName(QStringLiteral("CorePage"));
  return view;
}

RailTitle::RailTitle(TabType tab, QWidget* parent)
    : QWidget(parent), tab_(tab), text_(tab_type::title(tab).toUpper()) {
  setObjectName(QStringLiteral("title_%1").arg(int(tab)));
  kit::followTheme(this);
}

void RailTitle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  TextStyle style = TextStyles::desktopTitle().withSize(14);
  p.setFont(style.font());
  p.setPen(Theme::scheme().primary);
  // Three quarter-turns clockwise: the text reads from bottom to top and
  // starts at the bottom of the rail.
  p.translate(0, height());
  p.rotate(270);
  const QRect r(kBottomPadding, 0, height() - kBottomPadding, width());
  p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text_);
}
