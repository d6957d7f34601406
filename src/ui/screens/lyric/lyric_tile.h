#pragma once

// One lyric line as it looks (`LyricLineLook`, drawn by the lyric list and,
// in a widget, by the top bar's `LyricWidgetTile`), and the breathing dots
// of a long gap (`LyricTransitionTileController`, in the top bar inside a
// `LyricTransitionTile`).
//
// List variant: white text; the current line big (36, with a glow) and the
// others dim (24 at 0.3); translations after "┃" stand above the line, the
// last one topmost. Top-bar variant: always the current
// line, in the theme's primary colour, with its first translation below in
// the secondary colour. The current word-timed line lights its words as
// they are sung, sampling the player's position every 33 ms while it is
// shown and the player plays. A gap (a blank or wordless line) longer than 5 s shows three dots
// that fill one after another over the gap; in the list only while current.
//
// Tickers and position subscriptions run only while their tile is shown
// (and, for the sampler and the dots' breathing, the player plays).
// Looks and tiles keep no state of their own: their owners make new ones.
//
// UI thread only.

#include "lyrics/lyric.h"
#include "foundation/state.h"
#include "ui/screens/lyric/lyric_line_paint.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <memory>
#include <optional>
#include <tuple>

namespace lyric_tile {

enum class Variant { list, topBar };

// The player's position stream and its position now, in milliseconds.
lumo::Stream<qint64> positions();
qint64 positionNow();
// Whether the player plays: words fill and dots breathe only then.
bool playing();

// Samples the player's position at each frame of the eye's clock
// (`kit::frameClock()`) while started, and reports it only when it differs
// from the last one.
class PositionSampler : public QObject {
  Q_OBJECT
 public:
  explicit PositionSampler(QObject* parent = nullptr);
  void start();
  void stop();
  bool isActive() const { return active_; }
  qint64 position() const { return position_; }

 Q_SIGNALS:
  void sampled(qint64 positionMs);

 private:
  bool active_ = false;
  qint64 position_ = -1;
};

}  // namespace lyric_tile

// The state of one gap indicator: how far the gap has come (`progress`) and
// the breathing of the dots (`factor` between 0 and 1, `direction` ±1, one
// step of 1/180 each 16 ms, drawn in the frames of the eye's clock). It ends
// itself, and stops listening and ticking, once `progress` reaches 1; its
// tile removes it otherwise.
class LyricTransitionTileController : public QObject {
  Q_OBJECT
 public:
  explicit LyricTransitionTileController(lumo::LyricLinePtr line, QObject* parent = nullptr);
  ~LyricTransitionTileController() override;

  // Subscribes to the player's position and starts the frame ticker.
  void start();
  // Stops both while the tile is hidden.
  void pause();

  void updateProgress(qint64 positionMs);
  void tick();

  double progress() const { return progress_; }
  double factor() const { return factor_; }
  double direction() const { return direction_; }
  bool isDisposed() const { return disposed_; }
  bool isTicking() const { return breathing_; }
  bool isListening() const { return listening_; }

 Q_SIGNALS:
  void changed();

 private:
  void dispose();

  lumo::LyricLinePtr line_;
  double progress_ = 0;
  double factor_ = 0;
  double direction_ = 1;
  bool disposed_ = false;
  bool listening_ = false;
  bool breathing_ = false;
  qint64 stepsDone_ = 0;  // the breathing's steps, counted on the eye's clock
  lumo::StreamSubscription positionStreamSub_;
};

// Paints the controller's dots.
class LyricTransitionPainter {
 public:
  static void paint(QPainter& p, QPointF origin, const LyricTransitionTileController& c, const QColor& color);
};

// The gap indicator: 80 x 40 with the dots inset (12, 18) in the list,
// 80 x 36 with the dots from its centre in the top bar.
class LyricTransitionTile : public QWidget {
  Q_OBJECT
 public:
  LyricTransitionTile(lumo::LyricLinePtr line, lyric_tile::Variant variant, QWidget* parent = nullptr);
  LyricTransitionTileController* controller() const { return controller_; }
  QSize sizeHint() const override;

 protected:
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  // Runs the controller while shown and the player plays.
  void follow();

  lumo::LyricLinePtr line_;
  lyric_tile::Variant variant_;
  QPointer<LyricTransitionTileController> controller_;
};

// How one line looks, without a widget of its own: what it shows, its text
// laid out at a width, and its painting. The lyric list draws one per line
// into its single widget; the top bar wraps one in `LyricLineTile`.
class LyricLineLook {
 public:
  enum class Shows { nothing, gap, plain, syncCurrent, syncOther };

  LyricLineLook(lumo::LyricLinePtr line, lyric_tile::Variant variant, bool current);
  ~LyricLineLook();
  LyricLineLook(const LyricLineLook&) = delete;
  LyricLineLook& operator=(const LyricLineLook&) = delete;

  const lumo::LyricLinePtr& line() const { return line_; }
  lyric_tile::Variant variant() const { return variant_; }
  bool isCurrent() const { return current_; }
  Shows shows() const { return shows_; }
  // The texts from top to bottom (the word row counts as its line's content).
  QStringList texts() const;
  // The font size of each text block, top to bottom, laid out at `width`.
  QList<double> fontSizes(double width) const;
  const lyric_tile::WordRow* wordRow() const { return words_.get(); }
  QMargins padding() const { return padding_; }
  // The gap dots' box (list 80 x 40, top bar 80 x 36).
  static QSize gapSize(lyric_tile::Variant variant);

  // Lays the texts out at `width` (kept until the width changes); the height.
  double layoutAt(double width) const;
  int heightForWidth(int width) const { return int(std::ceil(layoutAt(width))); }
  // Where the word row's top-left lies in a box `width` wide.
  QPointF wordOrigin(double width) const;
  // The area of a box `width` wide whose look differs between two positions.
  QRectF changedRect(double width, qint64 fromMs, qint64 toMs) const;
  // The words' lit parts at `positionMs` in a box `width` wide; elsewhere
  // the line looks as before its first word.
  QList<QRectF> litParts(double width, qint64 positionMs) const;
  // Paints the texts (and the current list line's glow) into a box of
  // `size` at the painter's origin; the word row lit to `positionMs`.
  void paint(QPainter& p, QSize size, qint64 positionMs, const QColor& primary, const QColor& secondary) const;

 private:
  lumo::LyricLinePtr line_;
  lyric_tile::Variant variant_;
  bool current_;
  Shows shows_ = Shows::nothing;
  QMargins padding_;
  // Blocks above the word row, the word row, blocks below it.
  mutable std::vector<lyric_tile::TextBlock> above_;
  mutable std::unique_ptr<lyric_tile::WordRow> words_;
  mutable std::vector<lyric_tile::TextBlock> below_;
  bool glow_ = false;
  mutable QImage glowCache_;
  mutable QSize glowSize_;
};

// The top bar's body: a `LyricLineLook` in a widget, with the gap dots as a
// child and the sampler of the word row.
class LyricLineTile : public QWidget {
  Q_OBJECT
 public:
  using Shows = LyricLineLook::Shows;

  LyricLineTile(lumo::LyricLinePtr line, lyric_tile::Variant variant, bool current, QWidget* parent = nullptr);
  ~LyricLineTile() override;

  const LyricLineLook& look() const { return look_; }
  const lumo::LyricLinePtr& line() const { return look_.line(); }
  bool isCurrent() const { return look_.isCurrent(); }
  Shows shows() const { return look_.shows(); }
  QStringList texts() const { return look_.texts(); }
  QList<double> fontSizes() const { return look_.fontSizes(width() > 0 ? width() : sizeHint().width()); }
  LyricTransitionTile* gapTile() const { return gap_; }
  lyric_tile::PositionSampler* sampler() const { return sampler_; }
  const lyric_tile::WordRow* wordRow() const { return look_.wordRow(); }
  QMargins padding() const { return look_.padding(); }

  // The position the word row shows; the sampler sets it while shown.
  void setPosition(qint64 positionMs);
  qint64 shownPosition() const { return position_; }
  // How many times the sung line was drawn from its text: once a size and
  // colours; a word's fill only copies between those two pictures.
  int sungDrawnCount() const { return sungDrawnCount_; }
  // Drawn at this opacity (the top bar's cross-fade).
  void setOpacity(double opacity);
  double opacity() const { return opacity_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return look_.heightForWidth(width); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  // Runs the sampler while shown and the player plays.
  void followPlayer();

  LyricLineLook look_;
  LyricTransitionTile* gap_ = nullptr;
  lyric_tile::PositionSampler* sampler_ = nullptr;
  qint64 position_ = 0;
  double opacity_ = 1;
  // The drawn tile, kept while nothing it shows changes: a repaint of the
  // window under it (the cross-fade) then only copies it.
  QImage content_;
  std::tuple<QSize, QRgb, QRgb> contentKey_;
  // The sung line before its first word and after its last, and as shown.
  QImage unlit_, lit_, now_;
  std::tuple<QSize, QRgb, QRgb, qreal> sungKey_;
  int sungDrawnCount_ = 0;
};

// The top bar's line: the current line, centred.
class LyricWidgetTile : public LyricLineTile {
  Q_OBJECT
 public:
  explicit LyricWidgetTile(lumo::LyricLinePtr line, QWidget* parent = nullptr);
};
