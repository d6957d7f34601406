/*
 * Draws one lyric result as a label and a line of text that keeps pace with the player. Each
 * position report goes through follow(), which picks the line with lineText() and repaints only
 * when the text differs. A left release inside the tile leads to tap(), which runs the given
 * action or else makes this lyric the current one and stores it for the playing track.
 */
#include "ui/screens/lyric/lyrics_source_tile.h"

#include "lyrics/lyric_tool.h"
#include "ui/kit/theme.h"
#include "ui/kit/material/paint.h"
#include "lyrics/lyric_service.h"
#include "playback/play_service.h"
#include "ui/shared/supply/radius.h"
#include "ui/kit/text_styles.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

LyricSourceTile::LyricSourceTile(lumo::Lyric lyric, QString label, std::optional<QColor> color,
                                 std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), lyric_(std::move(lyric)), label_(std::move(label)), color_(color), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("LyricSourceTile"));
  setFixedHeight(32);
  setCursor(Qt::PointingHandCursor);
  kit::followTheme(this);
  auto& position = lumo::playerPositionProvider();
  // Read once before watching, so the tile has its text from the start and need not wait for the
  // next position report.
  follow(position.read());
  position.watch(this, [this](qint64 p) { follow(p); });
}

// Searches from the end for the last line whose start is strictly below the position, which relies
// on lines sorted by start. With starts 0, 5000 and 9000, position 6000 gives the second line,
// while exactly 5000 still gives the first. A lyric without lines gives an empty text.
QString LyricSourceTile::lineText(const lumo::Lyric& lyric, qint64 positionMs) {
  const auto& lines = lyric.lines();
  if (lines.isEmpty()) return {};
  lumo::LyricLinePtr line = lines.first();
  for (auto it = lines.crbegin(); it != lines.crend(); ++it)
    if ((*it)->start.count() < positionMs) {
      line = *it;
      break;
    }
  if (const auto* sync = lumo::asSync(line); sync && sync->translation)
    return sync->content() + lumo::lyricSeparator() + *sync->translation;
  return line->content();
}

void LyricSourceTile::follow(qint64 positionMs) {
  const QString next = lineText(lyric_, positionMs);
  if (next == text_) return;
  text_ = next;
  update();
}

void LyricSourceTile::tap() {
  if (onTap_) {
    onTap_();
    return;
  }
  lumo::lyricProvider().set(std::make_shared<lumo::LyricTool>(lyric_));
  const Audio track = lumo::playProvider().read();
  // The empty track (hash -1) has no cache file of its own.
  if (track.hash && *track.hash != -1) lyric_service::storeLyric(QString::number(*track.hash), lyric_);
}

void LyricSourceTile::mouseReleaseEvent(QMouseEvent* e) {
  // Releasing outside the tile cancels the tap; ignoring the event offers it to the parent.
  if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint())) return e->ignore();
  tap();
}

void LyricSourceTile::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void LyricSourceTile::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void LyricSourceTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const auto& scheme = Theme::scheme();
  const QColor color = color_.value_or(scheme.onSurface);
  if (hovered_) {
    QPainterPath path;
    const double r = luRadius() / 2;
    path.addRoundedRect(QRectF(rect()), r, r);
    p.fillPath(path, kit::withOpacity(scheme.onSurface, 0.08));
  }
  p.setPen(color);
  const QFont labelFont = TextStyles::audioTrailing().withSize(8).font();
  p.setFont(labelFont);
  const double labelWidth = QFontMetricsF(labelFont).horizontalAdvance(label_);
  p.drawText(QRectF(8, 0, labelWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, label_);
  const QFont textFont = TextStyles::audioTrailing().withSize(13).font();
  p.setFont(textFont);
  // The 24 covers the left margin, the gap and the right margin, 8 each. At width 240 with a label
  // of 20, the text starts at 36 and is 196 wide, ending at 232.
  const QRectF textRect(8 + labelWidth + 8, 0, width() - labelWidth - 24, height());
  const QString shown = QFontMetricsF(textFont).elidedText(text_, Qt::ElideRight, textRect.width());
  p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, shown);
}
