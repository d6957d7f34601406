#include "ui/shared/widgets/toast_layer.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr char kKind[] = "toastKind";
// The widest a line of text runs before it wraps.
constexpr int kMaxTextWidth = 480;
constexpr int kTextPixels = 14;

// The width of `text` laid out in `font`: its longest line, at most the
// limit (a longer line wraps within it). The layout also fits a last
// glyph's overhang into the line: a width of the bare advance wrapped it.
int textWidth(const QString& text, const QFont& font) {
  const QFontMetricsF metrics(font);
  double widest = 0;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    if (line.isEmpty()) continue;
    widest = std::max(widest, metrics.horizontalAdvance(line) + std::max(0.0, -metrics.rightBearing(line.back())));
  }
  return std::min(kMaxTextWidth, int(std::ceil(widest)) + 1);
}
}  // namespace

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
  bubble->setProperty(kKind, static_cast<int>(message.kind));
  bubble->setAttribute(Qt::WA_StyledBackground);
  bubble->setStyleSheet(QStringLiteral("#toast { background: rgba(0, 0, 0, 178); border-radius: 8px; }"));
  auto* layout = new QVBoxLayout(bubble);
  layout->setContentsMargins(16, 8, 16, 8);
  layout->setSizeConstraint(QLayout::SetFixedSize);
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
    // The font and the width are set here, not by a style sheet: the width
    // is measured with the font the label draws with, line by line, so the
    // box is as wide as the text and wraps only a line that is too long.
    QFont font = text->font();
    font.setPixelSize(kTextPixels);
    text->setFont(font);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    text->setPalette(palette);
    const int width = textWidth(message.text, font);
    text->setFixedSize(width, text->heightForWidth(width));
    layout->addWidget(text, 0, Qt::AlignHCenter);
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
  // One place per kind: notices stack upwards from the bottom, failures
  // and indicators downwards from the top, newest nearest the edge's far side.
  int topY = 48, bottomY = height() * 4 / 5;
  for (QWidget* b : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    const auto kind = static_cast<Toast::Kind>(b->property(kKind).toInt());
    const int x = (width() - b->width()) / 2;
    if (kind == Toast::Kind::notice) {
      b->move(x, bottomY - b->height());
      bottomY -= b->height() + 8;
    } else {
      b->move(x, topY);
      topY += b->height() + 8;
    }
  }
}
