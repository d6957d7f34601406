#pragma once

// The track tile of the track grids, and the pieces a dragged track or
// collection shows.
//
// A tile is 62 px tall: the cover (48 px), the title over the artist, and at
// the right end the playing indicator of the current track, the more button
// while the pointer is over the tile, or else the track's length ("62:05")
// or, without a length, its size ("5.1MB"). The grids have no widget per
// tile: they paint tiles with `track_tile::paint`; `MusicWidget` is the same
// tile as a widget, for drag feedback and single tiles.
//
// Selection is per list kind (`library::selectedProvider(type)`): a click
// toggles it, the track menu sets it while open and clears it on closing.
//
// UI thread only.

#include "ui/shared/track_payload.h"
#include "ui/kit/control_kit/icons.h"
#include "ui/kit/control_kit/text_style.h"
#include "database/enums.h"
#include "database/records.h"

#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace track_icons {
inline const IconData moreVert = QStringLiteral("more_vert_rounded");
inline const IconData nextPlan = QStringLiteral("next_plan_outlined");
inline const IconData accountBox = QStringLiteral("account_box_outlined");
inline const IconData albumOutlined = QStringLiteral("album_outlined");
inline const IconData musicOff = QStringLiteral("music_off_rounded");
inline const IconData cyclone = QStringLiteral("cyclone");
}  // namespace track_icons

namespace track_tile {

inline constexpr int kHeight = 62;
inline constexpr int kCoverSize = 48;
inline constexpr double kMenuShift = -24;

QString titleText(const Audio& audio);   // "未知歌曲" without a title
QString artistText(const Audio& audio);  // "未知艺人" without an artist
// The length through minuteString, or the size in MiB with one decimal and "MB".
QString trailingText(const Audio& audio);
// The cover source the tile loads: the placeholder when the track has none
// or a remote track's cover is not an allowed address.
QString coverSource(const Audio& audio);

struct Look {
  bool playing = false;
  bool hovered = false;
  bool selected = false;
  double radius = 12;  // the app radius
  // The part of the tile's widget being repainted; null for all of it. The
  // tile draws only its parts that meet it: a step of the indicator costs
  // the indicator, not the tile's texts and cover.
  QRectF exposed;
};

// Whether `audio` is the current track (same hash).
bool isPlaying(const Audio& audio);
// Whether `audio` is the selection of `type`.
bool isSelected(const Audio& audio, MusicType type);

// The cover at the tile's size (or `side` px), from the image cache; when it
// is not decoded yet, starts the load and runs `onLoaded` (unless `context`
// is gone) when it is, and answers a null image meanwhile. A cover the cache
// holds as failing gives the small placeholder, without a load.
QImage cover(const QString& source, double dpr, QObject* context, std::function<void()> onLoaded,
             int side = kCoverSize);

// The cover's box in a tile at `tile`.
QRectF coverRect(const QRectF& tile);
// Whether a repaint of `look.exposed` needs the tile's cover.
bool needsCover(const QRectF& tile, const Look& look);

// Paints one tile into `rect` (62 px tall). `wave` is the playing indicator's value.
void paint(QPainter& p, const QRectF& rect, const Audio& audio, const Look& look, const QImage& cover, double wave);
// The hover more button of a tile in `rect`.
QRectF moreButtonRect(const QRectF& rect);
// The box of the playing indicator in a tile at `tile`, with a pixel for its
// antialiased edges: all that a step of the indicator repaints.
QRect waveRect(const QRectF& tile);

// Opens the seven-entry track menu against `anchor`'s rectangle, moved up
// 24 px. `onClosed` runs after the menu closes (with or without a choice).
void showAudioMenu(QWidget* anchor, const Audio& audio, MusicType type, std::function<void()> onClosed = {});

// Starts a drag of `payload` from `source`, showing `feedback` (rendered,
// then deleted) under the pointer at `hotSpot` inside it.
void startDrag(QWidget* source, std::shared_ptr<TrackPayload> payload, QWidget* feedback, QPoint hotSpot);

// The raised card (playWidth x 62, radius - 4) around a tile of `audio`.
QWidget* feedbackCard(const Audio& audio, MusicType type);

// Starts a drag of the one track `audio` from `source`, shown as the raised
// card of its tile of kind `type`, held at `hotSpot`.
void dragTrack(QWidget* source, const Audio& audio, MusicType type, QPoint hotSpot);

// Whether a move with the left button held has gone the system's drag
// distance from `pressPos`.
bool dragBegins(const QMouseEvent* e, QPoint pressPos);

}  // namespace track_tile

// The tile as a widget.
class MusicWidget : public QWidget {
  Q_OBJECT
 public:
  MusicWidget(Audio audio, MusicType type, std::function<void()> onDoubleTap = {}, QWidget* parent = nullptr);
  const Audio& audio() const { return audio_; }
  bool isHovered() const { return hovered_; }
  QSize sizeHint() const override { return {300, track_tile::kHeight}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;

 private:
  Audio audio_;
  MusicType type_;
  std::function<void()> onDoubleTap_;
  bool hovered_ = false;
};

// The drag feedback of a collection: a raised card (playWidth x 62) with the
// cover, the title and, for a count of at least 1, " " + the count.
QWidget* dragWidget(const QString& title, const QString& cover, std::optional<int> count);
