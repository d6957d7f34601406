#include "ui/screens/shell/desk_app.h"

#include "ui/kit/retire.h"
#include "ui/shared/state/favorite_state.h"
#include "ui/shared/state/search_state.h"

#include "ui/shared/routers/router.h"
#include "ui/shared/routers/router_view.h"
#include "ui/shared/hotkey.h"
#include "foundation/log.h"
#include "foundation/storage.h"
#include "ui/kit/theme.h"
#include "foundation/toast.h"
#include "ui/shared/window_tool.h"
#include "ui/shared/widgets/consumer.h"
#include "ui/shared/gestures/gesture_detector.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/paint.h"
#include "ui/kit/material/text.h"
#include "ui/screens/shell/desktop.h"
#include "playback/play_service.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A modal question over the window: a dimmed barrier (a click on it
// dismisses) and a card with the title and two text buttons.
class CloseDialog : public QWidget {
 public:
  CloseDialog(QWidget* host, std::function<void()> onConfirm) : QWidget(host) {
    setObjectName(QStringLiteral("closeDialog"));
    setGeometry(host->rect());
    kit::followTheme(this);
    card_ = new QWidget(this);
    card_->setObjectName(QStringLiteral("closeDialogCard"));
    card_->setFixedSize(300, 140);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(24, 24, 16, 12);
    // An alert dialog's title: the kit's headline in the scheme's onSurface.
    auto* title =
        new kit::Text(QCoreApplication::translate("Shell", "是否关闭应用？"), Typography::headlineSmall(), card_);
    title->setObjectName(QStringLiteral("closeDialogTitle"));
    column->addWidget(title);
    column->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* ok = kit::Button::textx(QCoreApplication::translate("Shell", "确定"), [this, onConfirm] {
      onConfirm();
      dismiss();
    });
    ok->setObjectName(QStringLiteral("confirmClose"));
    auto* cancel = kit::Button::textx(QCoreApplication::translate("Shell", "取消"), [this] { dismiss(); });
    cancel->setObjectName(QStringLiteral("cancelClose"));
    row->addWidget(ok);
    row->addWidget(cancel);
    column->addLayout(row);
    host->installEventFilter(this);
    place();
    show();
    raise();
    setFocus();
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize) place();
    return false;
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (!card_->geometry().contains(e->position().toPoint())) dismiss();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0, 0, 0, 0x8a));
    QPainterPath path;
    path.addRoundedRect(QRectF(card_->geometry()), 20, 20);
    p.fillPath(path, Theme::scheme().surfaceContainerHigh);
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape) dismiss();
  }

 private:
  // Called from inside its own buttons' clicks, presses and key presses.
  void dismiss() {
    if (parentWidget()) parentWidget()->removeEventFilter(this);
    kit::retire(this);
  }
  void place() {
    if (auto* host = parentWidget()) setGeometry(host->rect());
    card_->move((width() - card_->width()) / 2, (height() - card_->height()) / 2);
  }
  QWidget* card_;
};

}  // namespace

void DeskApp::registerPage() {
  pageRegistry().insert(QStringLiteral("DeskApp"), [](const RouteState&) { return new DeskApp; });
}

bool DeskApp::compares(const QSizeF& size, const QSizeF& reference) {
  return size.width() + 0.2 > reference.width() && size.height() + 0.2 > reference.height();
}

namespace {

// The shell whose hotkeys are registered. A rebuilt root makes the new shell
// before the old one is deleted (later, outside the handler that rebuilt
// it), so the old one must not drop the new one's keys on its way out.
QPointer<DeskApp>& liveShell() {
  static QPointer<DeskApp> shell;
  return shell;
}

void dropHotkeysOf(const DeskApp* shell) {
  if (liveShell() && liveShell() != shell) return;
  hotkey::Registry::instance().unregisterAll();
}

}  // namespace

DeskApp::DeskApp(QWidget* parent) : QWidget(parent), host_(*window_tool::host()) {
  setObjectName(QStringLiteral("DeskApp"));
  liveShell() = this;
  hotkey::Registry::instance().setWindow(this);
  kit::followTheme(this);
  // The hotkey actions reach providers through the root's ref when there is one.
  auto* scope = new Consumer([](lumo::Ref& ref) -> QWidget* {
    LuHotkey::init(ref);
    return nullptr;
  }, this);
  scope->hide();
  if (host_.window) {
    host_.window->addListener(this);
    // What the system shows before a repaint (a strip a resize uncovers)
    // follows the theme too.
    connect(&Theme::instance(), &Theme::changed, this, [this] { host_.window->setBackground(Theme::scheme().surface); });
  }

  // Once for the process (later calls do nothing): stores the position and
  // moves the queue on at the end of a track.
  play_service::listenPositon();
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { teardown(); });

  desktop_ = new DesktopWidget(host_.window);
  gestures::GestureCallbacks c;
  c.supportedDevices = {gestures::DeviceKind::mouse};
  c.onPanStart = [this](const gestures::DragStartDetails&) {
    if (!inStrip()) return;
    if (auto video = play_service::hooks()->video) video->pause();
    host_.window->startDragging();
  };
  c.onDoubleTap = [this] {
    if (!inStrip()) return;
    if (host_.window->isMaximized()) host_.window->unmaximize();
    else host_.window->maximize();
  };
  c.onSecondaryDoubleTap = [this] {
    if (!inStrip()) return;
    host_.window->setAlwaysOnTop(false);
    host_.window->setSkipTaskbar(false);
    host_.window->minimize();
  };
  c.onLongPress = [this] {
    if (inStrip()) togglePin();
  };
  c.onSecondaryLongPress = [this] {
    if (inStrip()) askToClose();
  };
  c.onSecondaryTapUp = [this](const gestures::TapUpDetails&) { backNavigation(); };
  c.onBackTapUp = [this](const gestures::TapUpDetails&) { backNavigation(); };
  c.onForwardTapUp = [this](const gestures::TapUpDetails&) { forwardNavigation(); };
  layer_ = new GestureDetector(desktop_, c);
  layer_->setObjectName(QStringLiteral("mouseLayer"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(layer_);
}

DeskApp::~DeskApp() {
  if (host_.window) host_.window->removeListener(this);
  dropHotkeysOf(this);
}

void DeskApp::teardown() {
  // The host objects and the X connection go before this page does.
  if (host_.window) host_.window->removeListener(this);
  host_ = {};
  dropHotkeysOf(this);
}

void DeskApp::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Theme::scheme().surface);
}

bool DeskApp::inStrip() const {
  if (!host_.window || !host_.screens) return false;
  return window_tool::calcCursorPosition(*host_.screens, host_.window->bounds());
}

void DeskApp::backNavigation() {
  FkRouter& pages = router();
  if (!pages.canBack()) return;
  const QString left = pages.currentLocation();
  if (auto tab = pages.back()) tabProvider().set(*tab);
  if (left == QLatin1String("/search")) {
    search_widget::searchProvider().set(false);
    QTimer::singleShot(300, [] { search_widget::searchQueryProvider().set(QString()); });
  } else if (favorite_page::favoriteProvider().read()) {
    favorite_page::favoriteProvider().set(false);
  }
}

void DeskApp::forwardNavigation() {
  if (rootLayerFlag()) {
    rootRouter().forward();
    return;
  }
  if (auto tab = router().forward()) tabProvider().set(*tab);
}

void DeskApp::togglePin() {
  const bool pinned = !host_.window->isAlwaysOnTop();
  host_.window->setAlwaysOnTop(pinned);
  host_.window->setSkipTaskbar(pinned);
  Toast::Message m;
  m.icon = pinned ? QStringLiteral(":/assets/icons/lock.svg") : QStringLiteral(":/assets/icons/lock_open.svg");
  m.durationMs = 2000;
  m.kind = Toast::Kind::indicator;
  Toast::show(m);
}

void DeskApp::askToClose() {
  if (closeDialog_) return;
  QWidget* top = window();
  closeDialog_ = new CloseDialog(top ? top : this, [w = host_.window] {
    if (w) w->close();
  });
}

void DeskApp::onWindowResize() {
  const QSize size = host_.window->size();
  Log::d("onWindowResize:", size);
  if (!compares(QSizeF(size), QSizeF(kMinimumSize))) return;
  sDisplaySize().set(doubleText(size.width()) + QLatin1Char('x') + doubleText(size.height()));
  // Read after the store, so it follows the new width.
  lumo::playWidthProvider().set(playWidth());
}

void DeskApp::onWindowResized() { resyncVideo(); }
void DeskApp::onWindowMoved() { resyncVideo(); }

void DeskApp::resyncVideo() {
  auto video = play_service::hooks()->video;
  if (!video || !host_.window || !host_.screens) return;
  if (!window_tool::isPrimaryDisplay(*host_.screens, host_.window->bounds())) return;
  auto& player = play_service::player();
  if (!player.playing()) return;
  video->seek(player.position());
  video->play();
}
