/*
 * Paints queue rows and opens their context menu. All row painting ends in paintRowWith:
 * QueueRowDelegate calls it for the list with the dirty part and a callback that repaints the
 * viewport, while paintRow, used for the drag card and the drop preview, passes neither. Covers
 * come from the image cache, with a placeholder standing in until they are decoded. The current
 * track and the selection are not stored here but read from their providers at each call, so a
 * caller has only to repaint after a change.
 */
#include "ui/screens/now_playing/playlist_widget.h"

#include "ui/kit/retire.h"
#include "ui/kit/theme.h"
#include "ui/shared/widgets/popup_menu.h"
#include "ui/shared/widgets/play_wave.h"
#include "ui/kit/control_kit/assets.h"
#include "ui/kit/control_kit/image_cache.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/kit/material/paint.h"
#include "library/library_actions.h"
#include "library/library_state.h"
#include "playback/play_service.h"
#include "foundation/unattended.h"
#include "ui/shared/supply/radius.h"
#include "ui/shared/supply/supply.h"
#include "ui/kit/text_styles.h"
#include "ui/kit/text_line.h"
#include "foundation/placeholder_covers.h"

#include <QCoreApplication>
#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QFutureWatcher>
#include <QPainter>
#include <QPainterPath>
#include <QSet>

namespace playlist_widget {

namespace {

constexpr double kCover = 48;

using text_line::fontOf;

// The cover's source as the shared image builder would choose it: nothing
// for a remote row whose cover is not an address we may fetch.
QString coverSource(const Audio& track) {
  QString cover = track.cover.value_or(QString());
  if (track.sourceType != 0 && !cover.isEmpty() && !supply::isAllowedRemoteCover(cover)) cover.clear();
  return cover;
}

// The cover if decoded already; otherwise its load is started once and
// `onLoaded` runs when it lands (the view repaints).
QImage coverImage(const QString& src, int side, std::function<void()> onLoaded) {
  // Shared by all rows and never emptied. Without it, each repaint during a load would start
  // another one for the same cover.
  static QSet<QString> asked;
  const QSize size(side, side);
  if (src.isEmpty()) return assets::load(lumo::kSmallPlaceholderCover, size);
  if (auto hit = ImageCache::instance().cached(src, size)) return *hit;
  // The side belongs to the key because the same cover is needed at another size on another
  // screen: 48 px at a device ratio of 1, 72 px at 1.5.
  const QString key = src + QLatin1Char('@') + QString::number(side);
  if (!asked.contains(key)) {
    asked.insert(key);
    // The watcher has no parent and deletes itself when the load finishes. The signal is connected
    // before setFuture, so a load that is already complete is not missed.
    auto* watcher = new QFutureWatcher<QImage>;
    QObject::connect(watcher, &QFutureWatcher<QImage>::finished, watcher, [watcher, onLoaded] {
      watcher->deleteLater();
      if (onLoaded) onLoaded();
    });
    watcher->setFuture(ImageCache::instance().load(src, {}, size));
  }
  return assets::load(lumo::kSmallPlaceholderCover, size);
}

// `dirty` (empty: all of it) is the part of the row being painted: a frame
// of the playing indicator repaints only the indicator, and the cover and
// texts around it (a rounded clip, text shaping and eliding) cost ten times
// what it does.
void paintRowWith(QPainter& p, const QRectF& rect, const Audio& track, int index, bool selected, bool playing,
                  double radius, std::function<void()> onCoverLoaded, const QRectF& dirty = {}) {
  // An empty `dirty` makes every part needed; otherwise a part is skipped when the painted area
  // does not touch it.
  const auto needed = [&dirty](const QRectF& part) { return dirty.isEmpty() || dirty.intersects(part); };
  const auto& s = Theme::scheme();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (selected) p.fillPath(kit::shapePath(rect, radius), s.secondaryContainer.isValid() ? s.secondaryContainer : s.secondary);
  // 16 px are kept free at each side; indicatorBox repeats the right-hand inset.
  const QRectF box = rect.adjusted(4 + 12, 0, -4 - 12, 0);
  // Leading cover.
  const QRectF coverRect(box.left(), box.center().y() - kCover / 2, kCover, kCover);
  if (needed(coverRect)) {
    // The cover is fetched in device pixels and drawn into a 48 px logical square, which keeps it
    // sharp on scaled screens. A painter without a device counts as ratio 1.
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QImage cover = coverImage(coverSource(track), int(kCover * dpr), std::move(onCoverLoaded));
    QPainterPath clip;
    clip.addRoundedRect(coverRect, radiusWidtProvider().read() / 2, radiusWidtProvider().read() / 2);
    // The inner save and restore confine the rounded clip to the cover; left in place, it would
    // cut away the number and the texts.
    p.save();
    p.setClipPath(clip);
    if (track.cover.value_or(QString()).isEmpty()) p.fillRect(coverRect, s.scrim);
    p.drawImage(coverRect, cover);
    p.restore();
  }
  // Trailing: the wave on the playing row, else the number.
  const QRectF trailing(box.right() - kCounterWidth, box.top(), kCounterWidth, box.height());
  if (playing) {
    play_wave::paint(p, trailing, play_wave::motion().value());
  } else {
    p.setFont(counterFont(index));
    p.setPen(TextStyles::audioCounter().color.value_or(s.onSurfaceVariant));
    p.drawText(trailing, Qt::AlignRight | Qt::AlignVCenter, counterText(index));
  }
  // Title and subtitle between them.
  const QRectF texts(coverRect.right() + 16, box.top(), trailing.left() - 16 - coverRect.right() - 16, box.height());
  if (!needed(texts)) {
    // Balances the save at the top, which this early return would otherwise leave open on the
    // caller's painter.
    p.restore();
    return;
  }
  const TextStyle titleStyle = TextStyles::audioTitle();
  const TextStyle subStyle = TextStyles::audioSubtitle();
  const QFont tf = fontOf(titleStyle), sf = fontOf(subStyle);
  const QFontMetricsF tm(tf), sm(sf);
  const double total = tm.height() + sm.height();
  // Centres the two lines as one block: with line heights of 20 and 16 in a 62 px row, the title
  // starts at 13 and the artist at 33.
  double y = texts.top() + (texts.height() - total) / 2;
  // A missing title and an empty one are treated alike, and the optional is dereferenced only once
  // it is known to hold text. The artist below follows the same rule.
  const QString title =
      track.title.value_or(QString()).isEmpty() ? QCoreApplication::translate("Queue", "未知歌曲") : *track.title;
  const QString artist =
      track.artist.value_or(QString()).isEmpty() ? QCoreApplication::translate("Queue", "未知艺人") : *track.artist;
  text_line::draw(p, QRectF(texts.left(), y, texts.width(), tm.height()), title,
                  titleStyle.withColor(playing ? titleStyle.color.value_or(s.onSurface) : s.secondary), Qt::AlignLeft);
  y += tm.height();
  text_line::draw(p, QRectF(texts.left(), y, texts.width(), sm.height()), artist,
                  subStyle.withColor(playing ? s.secondary : QColor(Qt::gray)), Qt::AlignLeft);
  p.restore();
}

}  // namespace

// Counts from 1 with at least two digits after a leading space: index 0 gives " 01", index 9 gives
// " 10" and index 99 gives " 100".
QString counterText(int index) { return QStringLiteral(" %1").arg(index + 1, 2, 10, QLatin1Char('0')); }

// Tells the list which rectangle to repaint for a frame of the playing indicator. It must keep to
// the geometry of paintRowWith: if the inset or the column changes there and not here, the wrong
// area is refreshed.
QRectF indicatorBox(const QRectF& row) {
  // The trailing place of paintRowWith, and the bars centred in it.
  const QPointF centre(row.right() - 16 - kCounterWidth / 2, row.center().y());
  return QRectF(centre.x() - play_wave::kWidth / 2.0, centre.y() - play_wave::kHeight / 2.0, play_wave::kWidth,
                play_wave::kHeight);
}

// Shrinks the font only when the number is too wide for its column. A text 1.25 times as wide as
// kCounterWidth is scaled by 0.8; shorter numbers keep the normal size.
QFont counterFont(int index) {
  const QFont f = fontOf(TextStyles::audioCounter());
  const double width = QFontMetricsF(f).horizontalAdvance(counterText(index));
  return width > kCounterWidth ? scaledFont(f, kCounterWidth / width) : f;
}

// Compares hashes only, so another record of the same track also counts as playing; isSelected
// compares whole records instead.
bool isPlaying(const Audio& track) { return track.hash == lumo::playProvider().read().hash; }

bool isSelected(const Audio& track) {
  const auto& selected = library::selectedProvider(MusicType::playlist).read();
  return selected && *selected == track;
}

void paintRow(QPainter& p, const QRectF& rect, const Audio& track, int index, bool selected, bool playing,
              double radius) {
  paintRowWith(p, rect, track, index, selected, playing, radius, {});
}

// Renders one row as a picture for dragging. The image starts transparent, so the corners outside
// the rounded background stay see-through, and the row is painted as not selected even if it is.
QImage rowImage(const Audio& track, int index, double width, const QColor& background, double radius) {
  QImage image(QSize(int(width), kRowHeight), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(kit::shapePath(QRectF(image.rect()), radius), background);
  paintRow(p, QRectF(image.rect()), track, index, false, isPlaying(track), radius);
  return image;
}

void showMenu(QWidget* context, const QRect& anchorRect, const Audio& track, int index) {
  auto& selection = library::selectedProvider(MusicType::playlist);
  // The row is shown as selected while its menu is open; the closing callback clears the selection
  // whatever was chosen.
  selection.set(track);
  // The kit menu anchors to a widget: a transparent stand-in over the title.
  auto* anchor = new QWidget(context);
  anchor->setAttribute(Qt::WA_TransparentForMouseEvents);
  anchor->setGeometry(anchorRect);
  anchor->show();
  // Read once, so that the icon, the label and the action of the favourite entry agree: a
  // favourite is offered for removal and the click passes false.
  const bool favorite = track.favorite;
  QList<kit::PopupMenuItem> entries{
      popup_menu::dropdownMenuEntry(anchor, 0, Icons::accountBoxOutlined,
                                    QCoreApplication::translate("Queue", "查看艺人"),
                                    [track] {
                                      lumo::unattended(library::pushArtistDetail(QStringLiteral("homeartist_detail"),
                                                                                 track.sourceType,
                                                                                 {.artistId = track.artistId, .hash = track.hash}),
                                                       QStringLiteral("open artist"));
                                    }),
      popup_menu::dropdownMenuEntry(anchor, 1, Icons::albumOutlined, QCoreApplication::translate("Queue", "查看专辑"),
                                    [track] {
                                      lumo::unattended(library::pushAlbumDetail(QStringLiteral("homeablum_detail"),
                                                                                track.sourceType,
                                                                                {.albumId = track.albumId, .hash = track.hash}),
                                                       QStringLiteral("open album"));
                                    }),
      popup_menu::dropdownMenuEntry(anchor, 2, favorite ? Icons::favorite : Icons::favoriteBorder,
                                    favorite ? QCoreApplication::translate("Queue", "取消喜欢")
                                             : QCoreApplication::translate("Queue", "收藏到喜欢"),
                                    [track, favorite] { library::toggleFavorite({track}, !favorite); }),
      popup_menu::dropdownMenuEntry(anchor, 3, Icons::musicOff, QCoreApplication::translate("Queue", "删除歌曲"),
                                    [index] { play_service::removeFromPlaylist(index); }),
  };
  // The anchor is a child of the list's viewport and may be destroyed with it before the menu
  // closes; the guarded pointer is then null instead of dangling.
  QPointer<QWidget> guard(anchor);
  popup_menu::showPopupMenu(
      anchor, std::move(entries),
      [guard](std::optional<int>) {
        library::selectedProvider(MusicType::playlist).set(std::nullopt);
        kit::retire(guard);
      },
      -24);
}

}  // namespace playlist_widget

QueueRowDelegate::QueueRowDelegate(std::function<const Audio*(int row)> rows, QObject* parent)
    : RowDelegate(playlist_widget::kRowHeight, parent), rows_(std::move(rows)) {
  setRadius(radiusWidtProvider().read() - 4);
}

// The two flags from the view are ignored: selection and playing state come from the providers. A
// row that no longer exists gives a null track and is left unpainted.
void QueueRowDelegate::paintRow(QPainter& p, const QRectF& rect, const QModelIndex& index, bool, bool) const {
  const Audio* track = rows_(index.row());
  if (!track) return;
  auto* view = qobject_cast<QAbstractItemView*>(parent());
  // A cover can finish loading after the list has gone, so the callback holds a guarded pointer
  // and checks it before repainting.
  QPointer<QWidget> viewport = view ? view->viewport() : nullptr;
  playlist_widget::paintRowWith(p, rect, *track, index.row(), playlist_widget::isSelected(*track),
                                playlist_widget::isPlaying(*track), radiusWidtProvider().read() - 4,
                                [viewport] {
                                  if (viewport) viewport->update();
                                },
                                dirty_);
}
