#include "ui/shared/widgets/edge_fade.h"

#include "ui/kit/theme.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

EdgeFade* EdgeFade::install(QAbstractScrollArea* area) { return new EdgeFade(area); }

EdgeFade::EdgeFade(QAbstractScrollArea* area) : QWidget(area), area_(area) {
  setObjectName(QStringLiteral("edgeFade"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  area->viewport()->installEventFilter(this);
  QScrollBar* bar = area->verticalScrollBar();
  // Only the bands repaint: what lies between them is the viewport's own.
  const auto bands = [this] {
    const int band = int(std::ceil(height() * kExtent)) + 1;
    update(0, 0, width(), band);
    update(0, height() - band, width(), band);
  };
  connect(bar, &QScrollBar::valueChanged, this, bands);
  connect(bar, &QScrollBar::rangeChanged, this, bands);
  connect(&Theme::instance(), &Theme::changed, this, bands);
  follow();
}

void EdgeFade::follow() {
  setGeometry(area_->viewport()->geometry());
  raise();
}

bool EdgeFade::leadingShown() const {
  const QScrollBar* bar = area_->verticalScrollBar();
  return bar->value() > bar->minimum();
}

bool EdgeFade::trailingShown() const {
  const QScrollBar* bar = area_->verticalScrollBar();
  return bar->value() < bar->maximum();
}

bool EdgeFade::eventFilter(QObject* watched, QEvent* event) {
  if (watched == area_->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Move ||
                                       event->type() == QEvent::Show))
    follow();
  return QWidget::eventFilter(watched, event);
}

void EdgeFade::paintEvent(QPaintEvent*) {
  const bool leading = leadingShown(), trailing = trailingShown();
  if (!leading && !trailing) return;
  const QColor surface = Theme::scheme().surface;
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
