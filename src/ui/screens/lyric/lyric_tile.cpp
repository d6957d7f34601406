/*
 * Draws one lyric line as a tile: a gap's breathing dots, a line whose words light with the song,
 * or still text. `LyricLineLook` chooses the content once, when built, then lays it out and paints
 * it; `LyricLineTile` is the widget around it and keeps what it painted as pictures. The player's
 * position arrives through `PositionSampler` on ticks of the eye's clock, and only the words it
 * changes are repainted. Sampling and breathing run while the tile is visible and the player
 * plays; each show, hide and player state change decides that anew. The look must be laid out at
 * the tile's width before changed words are asked for.
 */
#include "ui/screens/lyric/lyric_tile.h"

#include "ui/kit/frame_clock.h"
#include "ui/kit/theme.h"
#include "ui/kit/material/paint.h"
#include "playback/play_link.h"
#include "playback/play_service.h"
#include "ui/kit/text_styles.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <tuple>

namespace lyric_tile {

lumo::Stream<qint64> positions() { return play_service::player().positionStream(); }
qint64 positionNow() { return play_service::player().position(); }
bool playing() { return play_service::playerStatesProvider().read().playing; }

// The connection lasts as long as the sampler, so `active_` is what silences it after `stop()`. A
// position equal to the last sampled one emits nothing.
PositionSampler::PositionSampler(QObject* parent) : QObject(parent) {
  connect(&kit::frameClock(), &kit::FrameClock::ticked, this, [this] {
    if (!active_) return;
    const qint64 p = positionNow();
    if (p == position_) return;
    position_ = p;
    Q_EMIT sampled(p);
  });
}

void PositionSampler::start() {
  active_ = true;
  kit::frameClock().hold(this);
}

void PositionSampler::stop() {
  active_ = false;
  kit::frameClock().release(this);
}

}  // namespace lyric_tile

using lyric_tile::TextBlock;
using lyric_tile::Variant;
using lyric_tile::WordRow;

namespace {

// The dots' breathing moves a step each kBreathStepMs; the steps due by a
// frame of the eye's clock, counted from the clock's start.
constexpr double kBreathStepMs = 16;
// Counting from the clock's start keeps the cut-off fractions from adding up. If a frame were 40
// ms, frame 3 would give 120 / 16 = 7.5, so 7 steps, and frame 4 160 / 16 = 10, so the next tick
// makes 3.
qint64 stepsAt(qint64 frame) { return qint64(double(frame) * kit::FrameClock::kFrameMs / kBreathStepMs); }

}  // namespace

// ---------------------------------------------------------------------------
// Gap indicator

LyricTransitionTileController::LyricTransitionTileController(lumo::LyricLinePtr line, QObject* parent)
    : QObject(parent), line_(std::move(line)) {
  // The breathing moves a step each 16 ms; it is drawn in the frames of the
  // eye's clock, with the steps due by then.
  connect(&kit::frameClock(), &kit::FrameClock::ticked, this, [this](qint64 frame) {
    if (!breathing_) return;
    const qint64 due = stepsAt(frame);
    // One frame can owe several steps, so they are made up here in a row and the speed of the
    // breathing does not depend on the frame rate.
    for (; stepsDone_ < due && !disposed_; ++stepsDone_) tick();
  });
}

LyricTransitionTileController::~LyricTransitionTileController() { positionStreamSub_.cancel(); }

// May be called again while running, as each player state change does: the two flags keep it from
// listening or holding the clock twice.
void LyricTransitionTileController::start() {
  if (disposed_) return;
  if (!listening_) {
    positionStreamSub_ = lyric_tile::positions().listen(this, [this](const qint64& p) { updateProgress(p); });
    listening_ = true;
  }
  if (!breathing_) {
    breathing_ = true;
    // Counting begins at the present frame; otherwise the first tick would make up all the steps
    // missed during the pause in one jump.
    stepsDone_ = stepsAt(kit::frameClock().frame());
    kit::frameClock().hold(this);
  }
}

// Leaves `factor_`, `direction_` and `progress_` alone, so the dots stand still and later breathe
// on from the same point.
void LyricTransitionTileController::pause() {
  positionStreamSub_.cancel();
  listening_ = false;
  breathing_ = false;
  kit::frameClock().release(this);
}

// Fed by the position stream while running and called directly by the tile while paused. `changed`
// goes out before the disposal, so the full dots still get their repaint.
void LyricTransitionTileController::updateProgress(qint64 positionMs) {
  if (disposed_) return;
  progress_ = lyric_tile::gapProgress(line_, positionMs);
  Q_EMIT changed();
  if (progress_ >= 1) dispose();
}

// Moves the factor 1/180 a step and turns round at 0 and 1, where it is clamped. One way takes
// about 180 steps of 16 ms, or 2.9 s.
void LyricTransitionTileController::tick() {
  if (disposed_) return;
  factor_ += direction_ / 180.0;
  if (factor_ > 1) {
    factor_ = 1;
    direction_ = -1;
  } else if (factor_ < 0) {
    factor_ = 0;
    direction_ = 1;
  }
  Q_EMIT changed();
}

// Final: `start()`, `updateProgress()` and `tick()` return at once from here on. The object itself
// stays, since the tile still paints from its last factor and progress.
void LyricTransitionTileController::dispose() {
  pause();
  disposed_ = true;
}

void LyricTransitionPainter::paint(QPainter& p, QPointF origin, const LyricTransitionTileController& c,
                                   const QColor& color) {
  lyric_tile::paintDots(p, origin, c.factor(), c.progress(), color);
}

LyricTransitionTile::LyricTransitionTile(lumo::LyricLinePtr line, Variant variant, QWidget* parent)
    : QWidget(parent), line_(std::move(line)), variant_(variant) {
  setObjectName(QStringLiteral("LyricTransitionTile"));
  setFixedSize(sizeHint());
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Only the top bar's dots take a theme colour; those in the list are white.
  if (variant_ == Variant::topBar) kit::followTheme(this);
}

QSize LyricTransitionTile::sizeHint() const { return LyricLineLook::gapSize(variant_); }

void LyricTransitionTile::follow() {
  if (!controller_) return;
  // Paused, the dots stand where they are: no frame to draw.
  if (isVisible() && lyric_tile::playing()) {
    controller_->start();
  } else {
    controller_->pause();
    // The stream is cancelled at this point, so the position is read once by hand to show where
    // the player stands now.
    controller_->updateProgress(lyric_tile::positionNow());
  }
}

void LyricTransitionTile::showEvent(QShowEvent*) {
  // Built on the first show only; the check also keeps later shows from adding a second watch on
  // the player.
  if (!controller_) {
    controller_ = new LyricTransitionTileController(line_, this);
    connect(controller_, &LyricTransitionTileController::changed, this, qOverload<>(&QWidget::update));
    play_service::playerStatesProvider().watch(this, [this](const play_service::PlayerState&) { follow(); });
  }
  follow();
}

void LyricTransitionTile::hideEvent(QHideEvent*) { follow(); }

void LyricTransitionTile::paintEvent(QPaintEvent*) {
  if (!controller_) return;
  QPainter p(this);
  if (variant_ == Variant::list)
    LyricTransitionPainter::paint(p, QPointF(12, 18), *controller_, Qt::white);
  else
    LyricTransitionPainter::paint(p, QPointF(width() / 2.0, height() / 2.0), *controller_, Theme::scheme().primary);
}

// ---------------------------------------------------------------------------
// Line tiles

namespace {

QColor white(double opacity) {
  QColor c(Qt::white);
  c.setAlphaF(float(opacity));
  return c;
}

TextBlock::Style styleOf(const TextStyle& style, double size, double lineHeight, QColor color) {
  TextBlock::Style s;
  s.font = style.withSize(size).font();
  s.lineHeight = lineHeight;
  s.color = std::move(color);
  return s;
}

// Sets no colour: `paint()` gives top bar texts the theme colours passed to it, so a theme change
// needs no new look.
TextBlock::Style topBarStyle(const TextStyle& style, double lineHeight) {
  TextBlock::Style s;
  s.font = style.font();
  s.lineHeight = lineHeight;
  s.singleLine = true;
  s.autoSize = false;
  s.align = Qt::AlignHCenter;
  return s;
}

}  // namespace

// The top bar counts every line as current. The gap test comes before the synced one, so a synced
// line that is also a gap never shows words, and a gap that is not current shows nothing.
LyricLineLook::LyricLineLook(lumo::LyricLinePtr line, Variant variant, bool current)
    : line_(std::move(line)), variant_(variant), current_(variant == Variant::topBar || current) {
  const bool list = variant_ == Variant::list;
  const auto* sync = lumo::asSync(line_);
  if (!line_) {
    shows_ = Shows::nothing;
  } else if (lyric_tile::isGapLine(line_)) {
    shows_ = lyric_tile::showsGap(line_) && current_ ? Shows::gap : Shows::nothing;
  } else if (sync) {
    shows_ = current_ ? Shows::syncCurrent : Shows::syncOther;
  } else {
    shows_ = Shows::plain;
  }

  const double dim = current_ ? 0.9 : 0.3;
  switch (shows_) {
    case Shows::nothing:
    case Shows::gap: break;
    case Shows::plain: {
      // `parts[0]` is the line itself and is read unchecked, so there must be at least one part.
      // In the list, parts A, B, C are stored as C, B, A; the line has to come last because the
      // glow is made from `above_.back()`. The top bar shows the first two parts and drops the
      // rest.
      const QStringList parts = lyric_tile::splitParts(line_->content());
      if (list) {
        padding_ = QMargins(12, 24, 12, 24);
        // Translations stand above the line, the last one topmost.
        for (qsizetype i = parts.size() - 1; i >= 1; --i)
          above_.emplace_back(parts[i], styleOf(TextStyles::audioTrailing(), 14, 1.5, white(dim)));
        above_.emplace_back(parts[0], styleOf(TextStyles::lyricTitle(), current_ ? 36 : 24, 1.1, white(dim)));
        glow_ = current_;
      } else {
        above_.emplace_back(parts[0], topBarStyle(TextStyles::lyricTitle(), 1.1));
        if (parts.size() >= 2) below_.emplace_back(parts[1], topBarStyle(TextStyles::audioTrailing(), 1.5));
      }
      break;
    }
    case Shows::syncCurrent: {
      if (list) {
        padding_ = QMargins(24, 12, 24, 12);
        if (sync->translation)
          above_.emplace_back(*sync->translation, styleOf(TextStyles::audioTrailing(), 14, 1.5, white(0.9)));
        const QFont font = TextStyles::lyricTitle().withSize(32).withWeight(700).font();
        words_ = std::make_unique<WordRow>(*sync, font, 1.1, Qt::AlignLeft);
      } else {
        words_ = std::make_unique<WordRow>(*sync, TextStyles::lyricTitle().font(), 1.1, Qt::AlignHCenter);
        if (sync->translation) below_.emplace_back(*sync->translation, topBarStyle(TextStyles::audioTrailing(), 1.5));
      }
      break;
    }
    // Reached in the list only, as a top bar line is always current; hence no variant check and
    // the faint white throughout.
    case Shows::syncOther:
      padding_ = QMargins(12, 24, 12, 24);
      if (sync->translation)
        above_.emplace_back(*sync->translation, styleOf(TextStyles::audioTrailing(), 14, 1.5, white(0.3)));
      above_.emplace_back(sync->content(), styleOf(TextStyles::lyricTitle(), 24, 1.1, white(0.3)));
      break;
  }
}

LyricLineLook::~LyricLineLook() = default;

QSize LyricLineLook::gapSize(Variant variant) { return variant == Variant::list ? QSize(80, 40) : QSize(80, 36); }

QStringList LyricLineLook::texts() const {
  QStringList out;
  for (const auto& b : above_) out << b.text();
  if (words_) out << line_->content();
  for (const auto& b : below_) out << b.text();
  return out;
}

QList<double> LyricLineLook::fontSizes(double width) const {
  layoutAt(width);
  QList<double> out;
  for (const auto& b : above_) out << b.fontSize();
  for (const auto& b : below_) out << b.fontSize();
  return out;
}

// Returns the height and leaves each block laid out for `width`, which the painting and the word
// rectangles rely on. The text gets the width less the padding, at least 1: 480 with 24 on both
// sides leaves 432, while 0 would give -48 and becomes 1.
double LyricLineLook::layoutAt(double width) const {
  if (shows_ == Shows::nothing) return 0;
  if (shows_ == Shows::gap) return gapSize(variant_).height();
  const double inner = std::max(1.0, width - padding_.left() - padding_.right());
  double h = padding_.top() + padding_.bottom();
  for (auto& b : above_) h += b.layout(inner);
  if (words_) h += words_->layout(inner);
  for (auto& b : below_) h += b.layout(inner);
  return h;
}

// The words start below the padding and everything in `above_`. In the list without a translation
// that is (24, 12).
QPointF LyricLineLook::wordOrigin(double width) const {
  layoutAt(width);
  double top = padding_.top();
  for (const auto& b : above_) top += b.height();
  return {double(padding_.left()), top};
}

// The row is asked before `wordOrigin()` lays anything out, so it must already be laid out at this
// width.
QRectF LyricLineLook::changedRect(double width, qint64 fromMs, qint64 toMs) const {
  if (!words_) return {};
  const QRectF changed = words_->changedRect(fromMs, toMs);
  return changed.isEmpty() ? changed : changed.translated(wordOrigin(width));
}

QList<QRectF> LyricLineLook::litParts(double width, qint64 positionMs) const {
  return words_ ? words_->litParts(wordOrigin(width), positionMs) : QList<QRectF>();
}

void LyricLineLook::paint(QPainter& p, QSize size, qint64 positionMs, const QColor& primary,
                          const QColor& secondary) const {
  if (shows_ == Shows::nothing || shows_ == Shows::gap) return;
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  layoutAt(size.width());
  const bool list = variant_ == Variant::list;
  double y = padding_.top();
  if (glow_ && !above_.empty()) {
    // The glow depends on the size alone, as line and style are fixed for a look, so it is made
    // again only when the size changes. `top` adds up the blocks before the last to find where the
    // line itself stands.
    if (glowSize_ != size) {
      double top = padding_.top();
      for (size_t i = 0; i + 1 < above_.size(); ++i) top += above_[i].height();
      glowCache_ = lyric_tile::glowImage(above_.back(), size, QPointF(padding_.left(), top));
      glowSize_ = size;
    }
    p.drawImage(0, 0, glowCache_);
  }
  for (const auto& b : above_) {
    b.paint(p, QPointF(padding_.left(), y), list ? b.color() : primary);
    y += b.height();
  }
  if (words_) {
    words_->paint(p, QPointF(padding_.left(), y), positionMs, list ? QColor(Qt::white) : primary);
    y += words_->height();
  }
  for (const auto& b : below_) {
    b.paint(p, QPointF(padding_.left(), y), list ? b.color() : secondary);
    y += b.height();
  }
}

// ---------------------------------------------------------------------------

LyricLineTile::LyricLineTile(lumo::LyricLinePtr line, Variant variant, bool current, QWidget* parent)
    : QWidget(parent), look_(std::move(line), variant, current) {
  setObjectName(QStringLiteral("LyricLineTile"));
  if (look_.shows() == Shows::gap) gap_ = new LyricTransitionTile(look_.line(), variant, this);
  if (look_.shows() == Shows::syncCurrent) {
    sampler_ = new lyric_tile::PositionSampler(this);
    connect(sampler_, &lyric_tile::PositionSampler::sampled, this, &LyricLineTile::setPosition);
    // Read now so that the first painting does not start from a stale position.
    position_ = lyric_tile::positionNow();
    play_service::playerStatesProvider().watch(this, [this](const play_service::PlayerState&) { followPlayer(); });
  }
  if (variant == Variant::topBar) kit::followTheme(this);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

LyricLineTile::~LyricLineTile() = default;

QSize LyricLineTile::sizeHint() const {
  const int w = look_.variant() == Variant::list ? 480 : 280;
  return {w, heightForWidth(w)};
}

QSize LyricLineTile::minimumSizeHint() const { return {0, 0}; }

void LyricLineTile::resizeEvent(QResizeEvent*) {
  // `setPosition()` needs the words laid out at the current width to find what changed.
  look_.layoutAt(width());
  if (gap_) {
    if (look_.variant() == Variant::list) gap_->move(0, 0);
    else gap_->move((width() - gap_->width()) / 2, (height() - gap_->height()) / 2);
  }
}

void LyricLineTile::followPlayer() {
  if (!sampler_) return;
  // A paused player moves no word: nothing to sample.
  if (isVisible() && lyric_tile::playing()) {
    if (!sampler_->isActive()) {
      // Catches up with any seek made while sampling was off, before the first tick arrives.
      setPosition(lyric_tile::positionNow());
      sampler_->start();
    }
  } else {
    sampler_->stop();
    setPosition(lyric_tile::positionNow());
  }
}

void LyricLineTile::showEvent(QShowEvent*) {
  // Set directly, without working out the changed words, because a shown widget is painted whole
  // anyway.
  if (sampler_) position_ = lyric_tile::positionNow();
  followPlayer();
}

void LyricLineTile::hideEvent(QHideEvent*) { followPlayer(); }

void LyricLineTile::setPosition(qint64 positionMs) {
  if (positionMs == position_) return;
  const qint64 old = position_;
  position_ = positionMs;
  // Only the words whose fill changed are drawn again.
  const QRectF changed = look_.changedRect(width(), old, positionMs);
  // Rounded outwards and widened by a pixel for the soft edges of the text: a span from 10.4 to
  // 20.2 becomes 10 to 21, then 9 to 22.
  if (!changed.isEmpty()) update(changed.toAlignedRect().adjusted(-1, -1, 1, 1));
}

// Applied when the pictures are copied to the screen, so a fade does not draw them again.
void LyricLineTile::setOpacity(double opacity) {
  if (opacity == opacity_) return;
  opacity_ = opacity;
  update();
}

void LyricLineTile::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.setOpacity(opacity_);
  const QColor primary = Theme::scheme().primary, secondary = Theme::scheme().secondary;
  const qreal dpr = devicePixelRatioF();
  if (look_.shows() == Shows::syncCurrent) {
    // The sung line changes with the position: copied from two pictures of
    // it drawn once, all faint and all lit, the words lighting through
    // clips of their own (the line's own painting clips the same way).
    const auto sungKey = std::make_tuple(size(), primary.rgba(), secondary.rgba(), dpr);
    if (unlit_.isNull() || sungKey != sungKey_) {
      // About 31 years either side of zero in milliseconds, so every word counts as not yet sung
      // or as fully sung.
      constexpr qint64 kBefore = -1'000'000'000'000, kAfter = 1'000'000'000'000;
      auto draw = [&](qint64 at) {
        QImage image((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter lp(&image);
        look_.paint(lp, size(), at, primary, secondary);
        return image;
      };
      unlit_ = draw(kBefore);
      lit_ = draw(kAfter);
      now_ = unlit_.copy();
      sungKey_ = sungKey;
      ++sungDrawnCount_;
    }
    const QRect area = e->rect();
    {
      // The inner block ends this painter before `now_` is read below.
      QPainter np(&now_);
      // Replaces pixels instead of blending. The pictures are transparent around the text, so
      // blending would leave words lit after a seek backwards.
      np.setCompositionMode(QPainter::CompositionMode_Source);
      np.setClipRect(area);
      np.drawImage(QPointF(0, 0), unlit_);
      for (const QRectF& lit : look_.litParts(width(), position_)) {
        if (!lit.intersects(area)) continue;
        np.save();
        np.setClipRect(lit, Qt::IntersectClip);
        np.drawImage(QPointF(0, 0), lit_);
        np.restore();
      }
    }
    // The target is in widget units, the source in the picture's pixels: at a ratio of 1.5, an
    // area at (10, 20) of 100 × 30 is read from (15, 30), 150 × 45.
    p.drawImage(QRectF(area), now_, QRectF(QPointF(area.topLeft()) * dpr, QSizeF(area.size()) * dpr));
    return;
  }
  // The looks that get here have no word row, so the position is not part of the key. For a gap
  // the picture stays empty, and the child tile draws the dots.
  const auto key = std::make_tuple(size(), primary.rgba(), secondary.rgba());
  if (content_.isNull() || key != contentKey_) {
    content_ = QImage((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    content_.setDevicePixelRatio(dpr);
    content_.fill(Qt::transparent);
    QPainter lp(&content_);
    look_.paint(lp, size(), position_, primary, secondary);
    contentKey_ = key;
  }
  p.drawImage(QRectF(e->rect()), content_, QRectF(QPointF(e->rect().topLeft()) * dpr, QSizeF(e->rect().size()) * dpr));
}

// ---------------------------------------------------------------------------

LyricWidgetTile::LyricWidgetTile(lumo::LyricLinePtr line, QWidget* parent)
    : LyricLineTile(std::move(line), Variant::topBar, true, parent) {
  // Replaces the name the base constructor has set.
  setObjectName(QStringLiteral("LyricWidgetTile"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
}
