#pragma once

// One lyric line, drawn by the lyric list (`LyricViewTile`) or by the top
// bar (`LyricWidgetTile`), and the breathing dots of a long gap
// (`LyricTransitionTile` with its `LyricTransitionTileController`).
//
// List variant: white text; the current line big (36, with a glow) and the
// others dim (24 at 0.3); translations after "┃" stand above the line, the
// last one topmost; a rounded tap area. Top-bar variant: always the current
// line, in the theme's primary colour, with its first translation below in
// the secondary colour. The current word-timed line lights its words as
// they are sung, sampling the player's position every 33 ms while it is
// shown. A gap (a blank or wordless line) longer than 5 s shows three dots
// that fill one after another over the gap; in the list only while current.
//
// Tickers and position subscriptions run only while their tile is shown.
// Tiles keep no state of their own: their owners make new ones.
//
// UI thread only.

#include "lyrics/lyric.h"
#include "foundation/state.h"
#include "ui/screens/lyric/lyric_line_paint.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace lyric_tile {

enum class Variant { list, topBar };

// The player's position stream and its position now, in milliseconds.
lumo::Stream<qint64> positions();
qint64 positionNow();

// Samples the player's position every 33 ms while started and reports it
// only when it differs from the last one.
class PositionSampler : public QObject {
  Q_OBJECT
 public:
  static constexpr int kPeriodMs = 33;
  explicit PositionSampler(QObject* parent = nullptr);
  void start();
  void stop();
  bool isActive() const { return timer_.isActive(); }
  qint64 position() const { return position_; }

 Q_SIGNALS:
  void sampled(qint64 positionMs);

 private:
  QTimer timer_;
  qint64 position_ = -1;
};

}  // namespace lyric_tile

// The state of one gap indicator: how far the gap has come (`progress`) and
// the breathing of the dots (`factor` between 0 and 1, `direction` ±1, one
// step of 1/180 per frame). It ends itself, and stops listening and
// ticking, once `progress` reaches 1; its tile removes it otherwise.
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
  bool isTicking() const { return ticker_.isActive(); }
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
  QTimer ticker_;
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
  lumo::LyricLinePtr line_;
  lyric_tile::Variant variant_;
  QPointer<LyricTransitionTileController> controller_;
};

// The shared body of both tiles.
class LyricLineTile : public QWidget {
  Q_OBJECT
 public:
  enum class Shows { nothing, gap, plain, syncCurrent, syncOther };

  LyricLineTile(lumo::LyricLinePtr line, lyric_tile::Variant variant, bool current, QWidget* parent = nullptr);
  ~LyricLineTile() override;

  const lumo::LyricLinePtr& line() const { return line_; }
  bool isCurrent() const { return current_; }
  Shows shows() const { return shows_; }
  // The texts from top to bottom (the word row counts as its line's content).
  QStringList texts() const;
  // The font size of each text block, top to bottom.
  QList<double> fontSizes() const;
  LyricTransitionTile* gapTile() const { return gap_; }
  lyric_tile::PositionSampler* sampler() const { return sampler_; }
  const lyric_tile::WordRow* wordRow() const { return words_.get(); }
  QMargins padding() const { return padding_; }

  // The position the word row shows; the sampler sets it while shown.
  void setPosition(qint64 positionMs);
  qint64 shownPosition() const { return position_; }
  // Drawn at this opacity (the top bar's cross-fade).
  void setOpacity(double opacity);
  double opacity() const { return opacity_; }
  // The list's edge fade: the tile's top in the list and the list's height.
  void setFadeFrame(std::function<std::pair<double, double>()> frame) { fadeFrame_ = std::move(frame); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
  // What a subclass paints under the content (the list's tap feedback), and
  // a number that changes whenever that does.
  virtual void paintBackground(QPainter&) {}
  virtual int feedbackState() const { return 0; }

 private:
  double layoutAt(double width) const;
  void paintContent(QPainter& p);
  QColor primaryColor() const;
  QColor secondaryColor() const;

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
  QImage glowCache_;
  int glowWidth_ = -1;
  LyricTransitionTile* gap_ = nullptr;
  lyric_tile::PositionSampler* sampler_ = nullptr;
  qint64 position_ = 0;
  double opacity_ = 1;
  std::function<std::pair<double, double>()> fadeFrame_;
  // The drawn tile (faded as the list asks), kept while nothing it shows
  // changes: a repaint of the page under it then only copies it.
  struct CacheKey {
    QSize size;
    double top = 0, listHeight = 0;
    int feedback = 0;
    QRgb primary = 0, secondary = 0;
    bool operator==(const CacheKey&) const = default;
  };
  QImage content_;  // unfaded
  CacheKey contentKey_;
  QImage cache_;  // faded
  CacheKey cacheKey_;
};

// A line of the lyric list: a rounded tap area around the line.
class LyricViewTile : public LyricLineTile {
  Q_OBJECT
 public:
  LyricViewTile(lumo::LyricLinePtr line, bool current, std::function<void()> onTap, QWidget* parent = nullptr);
  void tap();

 protected:
  void paintBackground(QPainter& p) override;
  int feedbackState() const override { return (hovered_ ? 1 : 0) | (pressed_ ? 2 : 0); }
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  std::function<void()> onTap_;
  bool hovered_ = false;
  bool pressed_ = false;
};

// The top bar's line: the current line, centred.
class LyricWidgetTile : public LyricLineTile {
  Q_OBJECT
 public:
  explicit LyricWidgetTile(lumo::LyricLinePtr line, QWidget* parent = nullptr);
};
