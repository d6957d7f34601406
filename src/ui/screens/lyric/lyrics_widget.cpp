#include "ui/screens/lyric/lyrics_widget.h"

#include "ui/kit/frame_clock.h"
#include "ui/kit/retire.h"
#include "foundation/stream_ops.h"
#include "lyrics/lyric_service.h"

#include <QEasingCurve>

#include <algorithm>
#include <chrono>

LyricsWidget::LyricsWidget(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("LyricsWidget"));
  setMinimumSize(280, 36);
  connect(&kit::frameClock(), &kit::FrameClock::ticked, this, [this] {
    if (fading_) stepFade();
  });
  // A new lyric (the next track's) shows its line of now at once: the
  // stream reports only when the position moves, and a track that fails to
  // play moves it no more, which left the last track's line up.
  lumo::lyricProvider().watch(this, [this](const lumo::LyricToolPtr&) {
    if (!listening_) return;
    const auto now = lyric_service::topBarLineAt(std::chrono::milliseconds(lyric_tile::positionNow()));
    if (tile_ || now.line != lumo::LrcLine::defaultLine()) showLine(now.line);
  });
}

void LyricsWidget::showEvent(QShowEvent*) {
  if (listening_) return;
  subscription_ = lyric_service::watchLyric(lumo::mapStream(lyric_tile::positions(),
                                                                      [](const qint64& ms) { return std::chrono::milliseconds(ms); }))
                      .listen(this, [this](const lyric_service::LyricLineEvent& e) { showLine(e.line); });
  listening_ = true;
  // The stream reports a line only when it changes, and the line moved on
  // while this bar was hidden or not yet built (a theme switch builds it
  // anew): without this it kept an old line, or nothing, until the next one.
  const auto now = lyric_service::topBarLineAt(std::chrono::milliseconds(lyric_tile::positionNow()));
  if (tile_ || now.line != lumo::LrcLine::defaultLine()) showLine(now.line);
}

void LyricsWidget::hideEvent(QHideEvent*) {
  subscription_.cancel();
  listening_ = false;
  if (fading_) finishFade();
}

void LyricsWidget::showLine(const lumo::LyricLinePtr& line) {
  // The tile is keyed by its line: the same line keeps its tile.
  if (tile_ && tile_->line().get() == line.get()) return;
  if (fading_) finishFade();
  leaving_ = tile_;
  tile_ = new LyricWidgetTile(line, this);
  place(tile_);
  tile_->show();
  if (leaving_) {
    tile_->setOpacity(0);
    startFade();
  }
}

void LyricsWidget::startFade() {
  fading_ = true;
  fadeClock_.start();
  kit::frameClock().hold(this);
}

void LyricsWidget::stepFade() {
  const double t = std::min(1.0, double(fadeClock_.elapsed()) / kFadeMs);
  if (t >= 1) {
    finishFade();
    return;
  }
  if (tile_) tile_->setOpacity(QEasingCurve(QEasingCurve::InCubic).valueForProgress(t));
  if (leaving_) leaving_->setOpacity(1 - QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t));
}

void LyricsWidget::finishFade() {
  fading_ = false;
  kit::frameClock().release(this);
  kit::retire(leaving_);
  if (tile_) tile_->setOpacity(1);
}

void LyricsWidget::place(QWidget* tile) {
  if (!tile) return;
  const int h = std::min(height(), std::max(0, tile->heightForWidth(width())));
  tile->setGeometry(0, (height() - h) / 2, width(), h);
}

void LyricsWidget::resizeEvent(QResizeEvent*) {
  place(tile_);
  place(leaving_);
}
