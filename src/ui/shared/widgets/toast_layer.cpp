#include "ui/shared/widgets/toast_layer.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr char kPosition[] = "toastPosition";
}

ToastLayer::ToastLayer(QWidget* host) : QWidget(host) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setGeometry(host->rect());
  host->installEventFilter(this);
  connect(&Toast::hub(), &Toast::Hub::message, this, &ToastLayer::present);
  raise();
  show();
}

int ToastLayer::visibleCount() const { return findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(); }

bool ToastLayer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)) {
    setGeometry(parentWidget()->rect());
    raise();  // stay above the tree the root rebuilds below us
    relayout();
  }
  return QWidget::eventFilter(watched, event);
}

void ToastLayer::present(const Toast::Message& message) {
  auto* bubble = new QWidget(this);
  bubble->setObjectName(QStringLiteral("toast"));
  bubble->setProperty(kPosition, static_cast<int>(message.position));
  bubble->setAttribute(Qt::WA_StyledBackground);
  bubble->setStyleSheet(QStringLiteral(
      "#toast { background: rgba(0, 0, 0, 178); border-radius: 8px; } QLabel { color: white; font-size: 14px; }"));
  auto* layout = new QVBoxLayout(bubble);
  layout->setContentsMargins(16, 8, 16, 8);
  if (!message.icon.isEmpty()) {
    auto* icon = new QLabel(bubble);
    icon->setPixmap(QPixmap(message.icon).scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
  }
  if (!message.text.isEmpty()) {
    auto* text = new QLabel(message.text, bubble);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setMaximumWidth(480);
    // A wrapped label picks a narrow width of its own: a message that fits
    // the bubble keeps its one line.
    text->ensurePolished();
    text->setMinimumWidth(std::min(480, text->fontMetrics().horizontalAdvance(message.text) + 1));
    layout->addWidget(text);
  }
  bubble->adjustSize();
  bubble->show();
  relayout();
  QTimer::singleShot(std::max(0, message.durationMs), bubble, [this, bubble] {
    bubble->deleteLater();
    QTimer::singleShot(0, this, &ToastLayer::relayout);
  });
}

void ToastLayer::relayout() {
  // Bubbles of one position stack away from their edge, newest last.
  int topY = 48, bottomY = height() * 4 / 5, centerY = height() / 2;
  for (QWidget* b : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    const auto pos = static_cast<Toast::Position>(b->property(kPosition).toInt());
    const int x = (width() - b->width()) / 2;
    switch (pos) {
      case Toast::Position::top:
        b->move(x, topY);
        topY += b->height() + 8;
        break;
      case Toast::Position::center:
        b->move(x, centerY - b->height() / 2);
        centerY += b->height() + 8;
        break;
      case Toast::Position::bottom:
        b->move(x, bottomY - b->height());
        bottomY -= b->height() + 8;
        break;
    }
  }
}
