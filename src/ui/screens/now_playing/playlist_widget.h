#pragma once

// One row of the play queue: cover, title, artist, and the row's number or,
// for the playing track, the playing indicator. The queue view paints every
// row with `QueueRowDelegate` (no widget per row); the drag card and the drop
// preview paint the same row with `playlist_widget::paintRow`.
//
// Rows read two shared states: the selected queue track
// (`library::selectedProvider(MusicType::playlist)`, compared as a whole
// record) and the current track (`playProvider`, compared by hash).
//
// UI thread only.

#include "ui/shared/widgets/list_view.h"
#include "database/records.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace playlist_widget {

inline constexpr int kRowHeight = 62;

// " 01", " 10", " 123": a blank and index + 1 padded to two digits.
QString counterText(int index);
// The number's place at the right of the row, and its font: shrunk to fit
// that width when the number is wider (long queues).
inline constexpr double kCounterWidth = 30;
QFont counterFont(int index);
// The bars of the playing indicator in a row painted in `row`: all that a
// frame of it changes.
QRectF indicatorBox(const QRectF& row);

// Whether `track` is the row of the current track.
bool isPlaying(const Audio& track);
bool isSelected(const Audio& track);

// Paints one row into `rect`.
void paintRow(QPainter& p, const QRectF& rect, const Audio& track, int index, bool selected, bool playing,
              double radius);

// A 62 px high picture of the row, `width` wide (drag card, tests).
QImage rowImage(const Audio& track, int index, double width, const QColor& background, double radius);

// Selects the track and opens the row menu at `anchorRect` (in `context`),
// moved up by 24 px: "查看艺人", "查看专辑", the favourite entry and
// "删除歌曲", which takes row `index` out of the queue and nothing else (the
// track stays in the library and in its lists). The selection is cleared
// when the menu closes.
void showMenu(QWidget* context, const QRect& anchorRect, const Audio& track, int index);

}  // namespace playlist_widget

class QueueRowDelegate : public RowDelegate {
  Q_OBJECT
 public:
  // `rows` gives the track of a model row.
  explicit QueueRowDelegate(std::function<const Audio*(int row)> rows, QObject* parent = nullptr);
  // The part of the view the running paint covers (empty: all), so a row
  // paints only what lies in it; the view sets it around each paint.
  void setDirty(const QRectF& dirty) { dirty_ = dirty; }

 protected:
  void paintRow(QPainter& p, const QRectF& rect, const QModelIndex& index, bool hovered, bool selected) const override;

 private:
  std::function<const Audio*(int row)> rows_;
  QRectF dirty_;
};
