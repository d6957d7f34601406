/*
 * Runs the list chooser: a counter button that opens, animates and removes a panel of list
 * buttons. `tap` and `dismiss` set `shown_` and call `run`, which drives one animation between 0
 * and 1; each value reaches the panel's `place` as both size and opacity, and only the end of an
 * opening run makes the panel build its buttons. The button finds the panel through the overlay
 * provider and the panel holds the button in a `QPointer`, so either can go first. The shown index
 * is shared through its own provider, which updates the counter and the open panel.
 */
#include "ui/screens/home/tracklist_button.h"

#include "ui/kit/theme.h"
#include "foundation/timer.h"
#include "ui/shared/widgets/overlay_entry.h"
#include "ui/kit/control_kit/animation.h"
#include "ui/kit/material/animate_count.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/paint.h"
#include "ui/kit/retire.h"
#include "ui/screens/home/music_bar.h"
#include "ui/shared/supply/radius.h"
#include "ui/kit/text_styles.h"

#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tracklist_button {

// One instance for the whole program, made on first use and starting at the first list.
lumo::StateProvider<int>& tracklistIndexProvider() {
  static lumo::StateProvider<int> provider{[] { return 0; }};
  return provider;
}

// Holds a `QPointer`, so a panel destroyed along with its parent reads as null and the next tap
// makes a new one.
lumo::StateProvider<QPointer<QWidget>>& tracklistOverlayEntryProvider() {
  static lumo::StateProvider<QPointer<QWidget>> provider{[] { return QPointer<QWidget>(); }};
  return provider;
}

void removeOverlay() { overlay::removeEntry(tracklistOverlayEntryProvider()); }

QRectF entryGeometry(QSizeF banner, double v) {
  return QRectF(0, kPanelTop, banner.width() * v, banner.height() * v);
}

namespace {

// The panel stands in the page area when there is one.
QWidget* overlayFor(QWidget* w) {
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (p->objectName() == QLatin1String("CorePage")) return p;
  return w->window();
}

// Reads the theme at the time of the call, so a style that was handed on has to be set again after
// a theme change, as the button does for its counter. Size 0 keeps the banner title's own size.
TextStyle surfaceStyle(double size = 0) {
  TextStyle style = TextStyles::bannerTitle().withColor(Theme::scheme().surface);
  return size > 0 ? style.withSize(size) : style;
}

}  // namespace

}  // namespace tracklist_button

using namespace tracklist_button;

// ---------------------------------------------------------------------------
// The panel

TracklistOverlayEntry::TracklistOverlayEntry(TracklistButton* button, QList<Playlist> lists, std::function<QSizeF()> banner,
                                             std::function<void(int)> onChoose, QWidget* overlay)
    : QWidget(overlay), button_(button), lists_(std::move(lists)), banner_(banner), onChoose_(std::move(onChoose)) {
  setObjectName(QStringLiteral("tracklistOverlay"));
  setMouseTracking(true);
  // `place` casts the panel's effect back to this type without asking, so no other kind of effect
  // may be set on it.
  setGraphicsEffect(new QGraphicsOpacityEffect(this));
  connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
  // The filled button follows the banner's turns while the panel is open.
  tracklistIndexProvider().watch(this, [this](const int&) {
    // Until the opening is complete there are no buttons to refill; `buildButtons` reads the index
    // itself when it first runs.
    if (completed_) buildButtons();
  });
}

QList<kit::Button*> TracklistOverlayEntry::buttons() const {
  return content_ ? content_->findChildren<kit::Button*>() : QList<kit::Button*>();
}

// Replaces the whole scroll area instead of changing single buttons, so each rebuild also scrolls
// back to the top.
void TracklistOverlayEntry::buildButtons() {
  // Rebuilt from inside the chosen button's own release.
  kit::retire(content_);
  const double radius = radiusWidtProvider().read();
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("tracklistOverlayScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(false);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Scrolled by the wheel; no bar inside the small card.
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setAutoFillBackground(false);
  auto* flow = new QWidget;
  flow->setAutoFillBackground(false);
  auto* wrap = new WrapLayout(flow, 8);
  const int shown = tracklistIndexProvider().read();
  const TextStyle style = TextStyles::musicBar().withSize(12);
  for (int i = 0; i < lists_.size(); ++i) {
    // `i` is caught by value and stays right, because the panel never changes its copy of the
    // lists.
    auto choose = [this, i] {
      if (onChoose_) onChoose_(i);
    };
    kit::Button* b = nullptr;
    // An index outside the lists matches no button, and then none is filled.
    if (i == shown) {
      b = kit::Button::filled(lists_[i].name, choose, style, radius / 3);
    } else {
      ButtonFields f;
      f.type = ButtonType::simple;
      f.text = lists_[i].name;
      f.style = style;
      f.radius = radius / 3;
      f.onChoose = choose;
      b = new kit::Button(std::move(f));
    }
    b->setObjectName(QStringLiteral("tracklistChoice"));
    // The buttons and the viewport lie over the panel and get the pointer events in its place, so
    // `eventFilter` has to watch them too.
    b->installEventFilter(this);
    wrap->addWidget(b);
  }
  scroll->setWidget(flow);
  flow->setAutoFillBackground(false);  // setWidget turns it on
  scroll->viewport()->installEventFilter(this);
  content_ = scroll;
  layoutContent();
  // A child added to a panel that is already on screen stays hidden until it is shown.
  content_->show();
}

// Does nothing while the panel is empty. A panel of 600 by 160 gives the area 584 by 144 at (8,
// 8), and the flow is 584 wide and as tall as its wrapping needs.
void TracklistOverlayEntry::layoutContent() {
  auto* scroll = qobject_cast<QScrollArea*>(content_);
  if (!scroll) return;
  scroll->setGeometry(rect().adjusted(8, 8, -8, -8));
  QWidget* flow = scroll->widget();
  // As tall as its runs of buttons: the area scrolls only when they do not fit.
  const int width = scroll->width();
  flow->resize(width, flow->layout()->heightForWidth(width));
}

// Applies one animation step. With `completed` false the panel is an empty box, so the first step
// of a close already drops the buttons; with `completed` true they are built once and kept by
// later calls.
void TracklistOverlayEntry::place(double v, bool completed) {
  QWidget* overlay = parentWidget();
  // Set before the buttons are built, because their layout is measured from the panel's rectangle.
  setGeometry(entryGeometry(banner_ ? banner_() : QSizeF(), v).toRect());
  static_cast<QGraphicsOpacityEffect*>(graphicsEffect())->setOpacity(v);
  if (completed && !content_) {
    completed_ = true;
    buildButtons();
  }
  if (!completed && content_) {
    // Closing starts from inside the panel's own Leave.
    kit::retire(content_);
    content_ = nullptr;
  }
  completed_ = completed;
  layoutContent();
  // Hides a panel that rounds to nothing: a 600 by 160 banner at `v` 0.001 gives a height of 0.16,
  // which becomes 0.
  setVisible(width() >= 1 && height() >= 1);
  raise();
  update();
  (void)overlay;
}

void TracklistOverlayEntry::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double radius = radiusWidtProvider().read() / 2;
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -2);
  const QPainterPath shape = kit::shapePath(r, radius);
  // The shadow is drawn only around the open panel, not while it grows or shrinks.
  if (completed_) kit::paintShadow(p, shape, 1, Theme::scheme().shadow);
  p.fillPath(shape, Theme::scheme().surfaceContainerLow);
}

void TracklistOverlayEntry::enterEvent(QEnterEvent*) { Debouncer::cancel(); }

// Always returns false, so the watched buttons and viewport still get their events.
bool TracklistOverlayEntry::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) Debouncer::cancel();
  return false;
}

// Ignored while the panel moves, so a panel shrinking away from under the pointer does not start
// its close again.
void TracklistOverlayEntry::leaveEvent(QEvent*) {
  if (!completed_) return;
  // Moving onto a button of the panel is not leaving it.
  if (rect().contains(mapFromGlobal(QCursor::pos()))) return;
  // Without its button nothing can animate the panel, so it is removed at once.
  if (button_) button_->dismiss();
  else removeOverlay();
}

// ---------------------------------------------------------------------------
// The chooser

TracklistButton::TracklistButton(QList<Playlist> lists, std::function<QSizeF()> banner, std::function<void(int)> onChoose,
                                 QWidget* parent)
    : QWidget(parent), lists_(std::move(lists)), banner_(banner), onChoose_(std::move(onChoose)) {
  setObjectName(QStringLiteral("TracklistButton"));
  setCursor(Qt::PointingHandCursor);
  kit::AnimateCounter::Fields f;
  f.value = tracklistIndexProvider().read() + 1;
  f.durationMs = 300;
  f.signDurationMs = 150;
  f.curve = QEasingCurve::Linear;
  f.textStyle = surfaceStyle();
  counter_ = new kit::AnimateCounter(f, this);
  counter_->setObjectName(QStringLiteral("tracklistCounter"));
  // Lets a press on the number reach the button beneath it.
  counter_->setAttribute(Qt::WA_TransparentForMouseEvents);
  tracklistIndexProvider().watch(this, [this](const int& index) { counter_->setValue(index + 1); });
  connect(&Theme::instance(), &Theme::changed, this, [this] {
    counter_->setTextStyle(surfaceStyle());
    update();
  });
  controller_.setStartValue(0.0);
  controller_.setEndValue(1.0);
  // The panel is looked up on each step, not remembered: it can be removed while the animation
  // still runs, and then only `value_` moves on.
  connect(&controller_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    value_ = v.toDouble();
    if (auto* e = qobject_cast<TracklistOverlayEntry*>(tracklistOverlayEntryProvider().read().data()))
      e->place(value_, false);
  });
  // Only an opening run ends with `shown_` set and the value at 1, which lets the panel fill
  // itself; a close ends at 0 and passes false.
  connect(&controller_, &QVariantAnimation::finished, this, [this] {
    if (auto* e = qobject_cast<TracklistOverlayEntry*>(tracklistOverlayEntryProvider().read().data()))
      e->place(value_, shown_ && value_ >= 1.0);
  });
}

// A base length of 300 gives 200 ms, and a base of 0 still gives 100.
int TracklistButton::durationMs() const { return currentDurationValue() / 3 + 100; }

QString TracklistButton::totalText() const { return QString::number(lists_.size()); }

// Uses the same gaps as `paintEvent`, so the two must change together. A counter 12 wide, a slash
// of 4 and a total of 12 give 8 + 12 + 2 + 4 + 2 + 12 + 8 = 48; anything under 36 becomes 36.
QSize TracklistButton::sizeHint() const {
  const QFontMetricsF small(surfaceStyle(10).font());
  const double w = 8 + counter_->sizeHint().width() + 2 + small.horizontalAdvance(QStringLiteral("/")) + 2 +
                   small.horizontalAdvance(totalText()) + 8;
  return QSize(std::max(36, int(std::ceil(w))), std::max(36, counter_->sizeHint().height()));
}

void TracklistButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Theme::scheme().onPrimaryContainer);
  const double radius = radiusWidtProvider().read() / 2;
  p.drawRoundedRect(QRectF(rect()), radius, radius);
  // The counter, "/" and the total share the bottom edge of the row.
  const QSize c = counter_->sizeHint();
  // Placed on each paint because the number's width changes with its digits, and the slash and
  // total start from that width.
  counter_->setGeometry(8, height() - c.height(), c.width(), c.height());
  const TextStyle small = surfaceStyle(10);
  p.setFont(small.font());
  p.setPen(Theme::scheme().surface);
  const QFontMetricsF fm(small.font());
  // Lifts the small text by a quarter of the height difference. At height 36, with a counter of
  // 24, a font height of 12 and a descent of 3, the baseline is 36 - 3 - 3 = 30.
  const double baseline = height() - fm.descent() - (c.height() - fm.height()) / 4;
  double x = 8 + c.width() + 2;
  p.drawText(QPointF(x, baseline), QStringLiteral("/"));
  x += fm.horizontalAdvance(QStringLiteral("/")) + 2;
  p.drawText(QPointF(x, baseline), totalText());
}

void TracklistButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) tap();
}

// Starts from the present `value_`, so a tap halfway turns the panel round where it is instead of
// making it jump. `shown_` picks the end value and must be set before this is called.
void TracklistButton::run() {
  controller_.stop();
  controller_.setDuration(durationMs());
  controller_.setStartValue(value_);
  controller_.setEndValue(shown_ ? 1.0 : 0.0);
  controller_.start();
}

void TracklistButton::tap() {
  if (shown_) {
    dismiss();
    return;
  }
  shown_ = true;
  // A removal still pending from a recent close would otherwise take away the panel that is now
  // opening again.
  removal_.stop();
  showOverlay();
  run();
}

// A panel still shrinking from the last close is kept and grows again; a second one is never
// stacked on it.
void TracklistButton::showOverlay() {
  auto& entry = tracklistOverlayEntryProvider();
  if (entry.read()) return;
  auto* panel = new TracklistOverlayEntry(this, lists_, banner_, onChoose_, overlayFor(this));
  entry.set(QPointer<QWidget>(panel));
  panel->place(value_, false);
}

void TracklistButton::dismiss() {
  shown_ = false;
  run();
  // The removal keeps its own time and does not wait for the animation to finish.
  removal_.start(kRemoveAfterMs, [] { removeOverlay(); });
}
