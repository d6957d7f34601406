#include "ui/shared/widgets/edge_fade.h"

#include "ui/kit/theme.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

EdgeFade* EdgeFade::install(QAbstractScrollArea* area, std::function<QColor()> colour) {
  return new EdgeFade(area, std::move(colour));
}

// The viewport and the bar are kept from the start: the viewport still gets
// events while the area is destroyed, when the area is no longer a scroll
// area and must not be asked for them.
EdgeFade::EdgeFade(QAbstractScrollArea* area, std::function<QColor()> colour)
    : QWidget(area), viewport_(area->viewport()), bar_(area->verticalScrollBar()), colour_(std::move(colour)) {
  setObjectName(QStringLiteral("edgeFade"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  viewport_->installEventFilter(this);
  // Only the bands repaint: what lies between them is the viewport's own.
  const auto bands = [this] {
    const int band = int(std::ceil(height() * kExtent)) + 1;
    update(0, 0, width(), band);
    update(0, height() - band, width(), band);
  };
  connect(bar_, &QScrollBar::valueChanged, this, bands);
  connect(bar_, &QScrollBar::rangeChanged, this, bands);
  connect(&Theme::instance(), &Theme::changed, this, bands);
  follow();
}

void EdgeFade::follow() {
  setGeometry(viewport_->geometry());
  raise();
}

QColor EdgeFade::colour() const { return colour_ ? colour_() : Theme::scheme().surface; }

bool EdgeFade::leadingShown() const { return bar_->value() > bar_->minimum(); }

bool EdgeFade::trailingShown() const { return bar_->value() < bar_->maximum(); }

bool EdgeFade::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewport_ &&
      (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show))
    follow();
  return QWidget::eventFilter(watched, event);
}

void EdgeFade::paintEvent(QPaintEvent*) {
  const bool leading = leadingShown(), trailing = trailingShown();
  if (!leading && !trailing) return;
  const QColor surface = colour();
  QColor clear = surface;
  clear.setAlpha(0);
  const double band = height() * kExtent;
  QPainter p(this);
  if (leading) {
    QLinearGradient g(0, 0, 0, band);
    g.setColorAt(0, surface);
    g.setColorAt(1, clear);
    p.fillRect(QRectF(0, 0, width(), band), g);
  }
  if (trailing) {
    QLinearGradient g(0, height(), 0, height() - band);
    g.setColorAt(0, surface);
    g.setColorAt(1, clear);
    p.fillRect(QRectF(0, height() - band, width(), band), g);
  }
}
