/*
 * Paints one track tile and supplies what surrounds it: its texts and cover, the hit areas, the
 * track menu and the drag cards. The painting functions hold no state; callers describe the tile
 * in a Look, fetch the cover with cover() and hand both to paint(), so a widget and a list view
 * can share them. MusicWidget is such a caller, reading the playing track, selection and radius
 * from their providers at each paint. For a drag, a card widget is built, grabbed into a pixmap by
 * startDrag and deleted there.
 */
#include "ui/screens/tracks/track_tile.h"

#include "ui/kit/theme.h"
#include "ui/shared/gestures/gesture_detector.h"
#include "ui/shared/widgets/popup_menu.h"
#include "ui/shared/widgets/play_wave.h"
#include "ui/kit/control_kit/image_cache.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/kit/material/card.h"
#include "ui/kit/material/container.h"
#include "ui/kit/material/menu.h"
#include "library/library_actions.h"
#include "library/library_state.h"
#include "playback/play_service.h"
#include "ui/shared/supply/radius.h"
#include "ui/shared/supply/supply.h"
#include "ui/kit/text_styles.h"
#include "ui/kit/text_line.h"
#include "ui/shared/supply/track_summary.h"
#include "foundation/future_ops.h"
#include "foundation/placeholder_covers.h"

#include <QCoreApplication>
#include <QApplication>
#include <QDebug>
#include <QDrag>
#include <QFontMetricsF>
#include <QFutureWatcher>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace track_tile {

namespace {

constexpr double kPadLeft = 16, kPadRight = 24, kGap = 16;

// Takes the track by value because the coroutine may still be suspended after the menu entry that
// started it is gone. Failures are logged here, since the menu entries drop the returned task and
// nobody else would see them.
QCoro::Task<> openDetail(bool artist, Audio audio) {
  try {
    if (artist) {
      const library::ArtistTarget target{std::nullopt, audio.artistId, audio.hash};
      auto push = library::pushArtistDetail(QStringLiteral("homeartist_detail"), audio.sourceType, target);
      co_await std::move(push);
    } else {
      const library::AlbumTarget target{std::nullopt, audio.albumId, audio.hash};
      auto push = library::pushAlbumDetail(QStringLiteral("homeablum_detail"), audio.sourceType, target);
      co_await std::move(push);
    }
  } catch (const std::exception& e) {
    qWarning() << "opening the detail page failed:" << e.what();
  }
}

}  // namespace

QString titleText(const Audio& audio) {
  return audio.title ? *audio.title : QCoreApplication::translate("Tracks", "未知歌曲");
}

QString artistText(const Audio& audio) {
  return audio.artist ? *audio.artist : QCoreApplication::translate("Tracks", "未知艺人");
}

// The duration when known, else the size in units of 1024 x 1024: a size of 5242880 gives "5.0MB",
// and a track with neither gives "0.0MB".
QString trailingText(const Audio& audio) {
  if (audio.duration) return minuteString(int(*audio.duration));
  const double mib = double(audio.size.value_or(0)) / 1024 / 1024;
  return QString::number(mib, 'f', 1) + QStringLiteral("MB");
}

// A source type of 0 uses its cover as it stands; for other types the address must pass
// supply::isAllowedRemoteCover. A missing, empty or refused cover becomes the placeholder, so the
// result can go straight to cover().
QString coverSource(const Audio& audio) {
  if (!audio.cover || audio.cover->isEmpty()) return lumo::kSmallPlaceholderCover;
  if (audio.sourceType != 0 && !supply::isAllowedRemoteCover(*audio.cover)) return lumo::kSmallPlaceholderCover;
  return *audio.cover;
}

// Compares hashes alone, so the current track counts as playing here whatever the state of the
// player.
bool isPlaying(const Audio& audio) {
  return lumo::playProvider().read().hash == audio.hash;
}

bool isSelected(const Audio& audio, MusicType type) {
  const auto& selected = library::selectedProvider(type).read();
  return selected && *selected == audio;
}

// Answers at once: the cached image, or a null one after asking for a load. `onLoaded` should lead
// to a repaint, whose new call then finds the image in the cache. It is not run once `context` has
// been destroyed.
QImage cover(const QString& source, double dpr, QObject* context, std::function<void()> onLoaded, int side) {
  // The size is in device pixels, rounded up so that the image is not smaller than its box: a side
  // of 48 at a ratio of 1.1 is 52.8 and becomes 53.
  const QSize size(int(std::ceil(side * dpr)), int(std::ceil(side * dpr)));
  auto& cache = ImageCache::instance();
  // Loading a failed cover again on every paint would ask its server on
  // every paint: it shows the placeholder until the cache tries it again.
  const QString shown = cache.isFailing(source) ? lumo::kSmallPlaceholderCover : source;
  if (auto hit = cache.cached(shown, size)) return *hit;
  // One hand-over per asker (a future takes a single Qt continuation, and
  // rows of one album share its load), on the cache, which outlives the view.
  QPointer<QObject> guard(context);
  lumo::continueOn(&cache, cache.load(shown, {}, size), [guard, onLoaded](const QImage&) {
    if (guard && onLoaded) onLoaded();
  });
  return {};
}

static QRectF waveBox(const QRectF& tile) {
  return QRectF(tile.right() - kPadRight - play_wave::kWidth, tile.center().y() - 8, play_wave::kWidth, 16);
}

QRectF coverRect(const QRectF& tile) {
  return {tile.left() + kPadLeft, tile.center().y() - kCoverSize / 2.0, double(kCoverSize), double(kCoverSize)};
}

// Whether a repaint of `look.exposed` reaches `part` of the tile.
static bool shows(const Look& look, const QRectF& part) {
  return look.exposed.isNull() || part.intersects(look.exposed);
}

// Lets a caller skip the cover lookup, and the load it may start, when the repaint misses the
// cover. It must keep to the test paint() uses for the cover, or paint() would draw the plain fill
// over a cover that was not fetched.
bool needsCover(const QRectF& tile, const Look& look) { return shows(look, coverRect(tile)); }

// The box of the indicator in whole pixels, with one more on each side so that antialiased edges
// are repainted too. Repainting only this keeps the animation from redrawing the whole tile.
QRect waveRect(const QRectF& tile) { return waveBox(tile).toAlignedRect().adjusted(-1, -1, 1, 1); }

// Both the place where the icon is drawn and the area that takes the click. For a 300 x 62 tile at
// the origin it spans x 244 to 276 and y 15 to 47.
QRectF moreButtonRect(const QRectF& rect) {
  return {rect.right() - kPadRight - 32, rect.center().y() - 16, 32, 32};
}

// Draws the tile from left to right: background, cover, trailing part, then the texts in the width
// left between them. `look.exposed` only decides which parts are skipped and a null one skips
// none; it sets no clip. A null `coverImage` shows as a plain fill.
void paint(QPainter& p, const QRectF& rect, const Audio& audio, const Look& look, const QImage& coverImage,
           double wave) {
  const auto& scheme = Theme::scheme();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Four less than the shared radius, but never negative: a radius of 12 gives 8 and one of 3
  // gives 0.
  const double shapeRadius = std::max(0.0, look.radius - 4);
  // Selection wins over hover for the background, so a selected tile gets no overlay under the
  // pointer, though its more button still appears below.
  if (look.selected) {
    const QColor fill = scheme.secondaryContainer.isValid() ? scheme.secondaryContainer : scheme.secondary;
    QPainterPath shape;
    shape.addRoundedRect(rect, shapeRadius, shapeRadius);
    p.fillPath(shape, fill);
  } else if (look.hovered) {
    QColor overlay = scheme.onSurface;
    overlay.setAlphaF(0.08);
    QPainterPath shape;
    shape.addRoundedRect(rect, shapeRadius, shapeRadius);
    p.fillPath(shape, overlay);
  }

  // Leading: the cover.
  const QRectF coverBox = coverRect(rect);
  if (shows(look, coverBox)) {
    QPainterPath clip;
    const double r = look.radius / 2;
    clip.addRoundedRect(coverBox, r, r);
    // The inner save and restore confine the rounded clip to the cover; without them the trailing
    // part and the texts would be clipped away.
    p.save();
    p.setClipPath(clip);
    if (coverImage.isNull()) p.fillRect(coverBox, scheme.surfaceContainerHighest);
    else p.drawImage(coverBox, coverImage);
    p.restore();
  }

  // Trailing.
  const TextStyle trailingStyle = TextStyles::audioTrailing();
  const QString trailing = trailingText(audio);
  // Each branch sets this even when it draws nothing, because the texts end where the trailing
  // part begins. Otherwise a partial repaint would elide the title at another place than a full
  // one.
  double trailingWidth;
  const double trailingRight = rect.right() - kPadRight;
  if (look.playing) {
    trailingWidth = play_wave::kWidth;
    if (shows(look, waveBox(rect))) play_wave::paint(p, waveBox(rect), wave);
  } else if (look.hovered) {
    const QRectF b = moreButtonRect(rect);
    trailingWidth = b.width();
    const QImage icon = icons::render(track_icons::moreVert, 24, scheme.onSurfaceVariant, p.device()->devicePixelRatioF());
    p.drawImage(QRectF(b.center().x() - 12, b.center().y() - 12, 24, 24), icon);
  } else {
    p.setFont(text_line::fontOf(trailingStyle));
    trailingWidth = QFontMetricsF(p.font()).horizontalAdvance(trailing);
    const QRectF box(trailingRight - trailingWidth - 1, rect.top(), trailingWidth + 2, rect.height());
    if (shows(look, box)) text_line::draw(p, box, trailing, trailingStyle, Qt::AlignRight);
  }

  // Title over artist.
  const double textLeft = coverBox.right() + kGap;
  // In a 300 px wide hovered tile the trailing part ends at 276 and is 32 wide, so with the gap of
  // 16 the texts end at 228.
  const double textRight = trailingRight - trailingWidth - kGap;
  const QRectF textRect(textLeft, rect.top(), std::max(0.0, textRight - textLeft), rect.height());
  if (!shows(look, textRect)) {
    // Matches the save at the top; leaving without it would hand the caller a painter with changed
    // state.
    p.restore();
    return;
  }
  TextStyle title = TextStyles::audioTitle();
  if (!look.playing) title = title.withColor(scheme.secondary);
  TextStyle subtitle = TextStyles::audioSubtitle().withColor(look.playing ? scheme.secondary : QColor(0x9e, 0x9e, 0x9e));
  const double titleH = QFontMetricsF(text_line::fontOf(title)).height();
  const double subH = QFontMetricsF(text_line::fontOf(subtitle)).height();
  // The two lines are centred as one block: heights of 20 and 16 in a 62 px tile put the title at
  // 13 and the artist at 33.
  const double top = rect.center().y() - (titleH + subH) / 2;
  text_line::draw(p, QRectF(textRect.left(), top, textRect.width(), titleH), titleText(audio), title, Qt::AlignLeft);
  text_line::draw(p, QRectF(textRect.left(), top + titleH, textRect.width(), subH), artistText(audio), subtitle, Qt::AlignLeft);
  p.restore();
}

// The track is selected while its menu is open, which marks the tile it belongs to. Closing the
// menu clears the selection of that list kind, with or without a choice, and does not bring back
// an earlier one.
void showAudioMenu(QWidget* anchor, const Audio& audio, MusicType type, std::function<void()> onClosed) {
  library::selectedProvider(type).set(audio);
  const QList<Audio> one{audio};
  // The entries run after this function has returned, so they capture copies of the track. The
  // favourite entry keeps the state it was labelled with and asks for its opposite.
  QList<kit::PopupMenuItem> entries{
      popup_menu::dropdownMenuEntry(anchor, 0, track_icons::nextPlan,
                                    QCoreApplication::translate("Tracks", "下一首播放"),
                                    [one] { play_service::addToNextPlay(one); }),
      popup_menu::dropdownMenuEntry(anchor, 1, Icons::playlistAdd,
                                    QCoreApplication::translate("Tracks", "加入播放列表"),
                                    [one] { play_service::addToPlaylist(one); }),
      popup_menu::dropdownMenuEntry(anchor, 2, track_icons::accountBox,
                                    QCoreApplication::translate("Tracks", "查看艺人"),
                                    [audio] { openDetail(true, audio); }),
      popup_menu::dropdownMenuEntry(anchor, 3, track_icons::albumOutlined,
                                    QCoreApplication::translate("Tracks", "查看专辑"),
                                    [audio] { openDetail(false, audio); }),
      popup_menu::dropdownMenuEntry(anchor, 4, audio.favorite ? Icons::favorite : Icons::favoriteBorder,
                                    audio.favorite ? QCoreApplication::translate("Tracks", "取消喜欢")
                                                   : QCoreApplication::translate("Tracks", "收藏到喜欢"),
                                    [one, fav = audio.favorite] { library::toggleFavorite(one, !fav); }),
      popup_menu::dropdownHoverEntry(anchor, 5, one),
      popup_menu::dropdownMenuEntry(anchor, 6, track_icons::musicOff, QCoreApplication::translate("Tracks", "删除歌曲"),
                                    [one] { library::deleteAudios(one); }),
  };
  popup_menu::showPopupMenu(
      anchor, entries,
      [type, onClosed](std::optional<int>) {
        library::selectedProvider(type).set(std::nullopt);
        if (onClosed) onClosed();
      },
      kMenuShift);
}

// Takes over `feedback` and deletes it once its picture is taken, so the caller must not use it
// afterwards. The call returns only when the drag has ended; Qt disposes of the QDrag.
void startDrag(QWidget* source, std::shared_ptr<TrackPayload> payload, QWidget* feedback, QPoint hotSpot) {
  auto* drag = new QDrag(source);
  drag->setMimeData(track_payload::mimeData(std::move(payload)));
  if (feedback) {
    feedback->adjustSize();
    // The card is never shown, so nothing else gives it its final size before the grab. A widget
    // without a size hint reports -1 x -1, and the minimum size then wins.
    feedback->resize(feedback->sizeHint().expandedTo(feedback->minimumSize()));
    feedback->ensurePolished();
    drag->setPixmap(feedback->grab());
    drag->setHotSpot(hotSpot);
    delete feedback;
  }
  drag->exec(Qt::CopyAction);
}

void dragTrack(QWidget* source, const Audio& audio, MusicType type, QPoint hotSpot) {
  startDrag(source, TrackPayload::ready({audio}), feedbackCard(audio, type), hotSpot);
}

// A move event carries no button of its own, hence buttons(). `pressPos` must be in the event's
// own coordinates. The distance is the sum of both axes: with a limit of 10, moving 6 across and 4
// down begins the drag.
bool dragBegins(const QMouseEvent* e, QPoint pressPos) {
  return (e->buttons() & Qt::LeftButton) &&
         (e->position().toPoint() - pressPos).manhattanLength() >= QApplication::startDragDistance();
}

// Builds a parentless card that the caller owns; dragTrack passes it to startDrag, which deletes
// it. The tile inside is a real MusicWidget, so it is painted as the lists show it.
QWidget* feedbackCard(const Audio& audio, MusicType type) {
  const double width = lumo::playWidthProvider().read();
  const double radius = radiusWidtProvider().read();
  auto* tile = new MusicWidget(audio, type);
  ContainerFields f;
  f.width = width;
  f.height = kHeight;
  f.radius = std::max(0.0, radius - 4);
  f.useEffect = true;
  f.child = tile;
  auto* card = new kit::Container(f);
  card->resize(int(width), kHeight);
  return card;
}

}  // namespace track_tile

MusicWidget::MusicWidget(Audio audio, MusicType type, std::function<void()> onDoubleTap, QWidget* parent)
    : QWidget(parent), audio_(std::move(audio)), type_(type), onDoubleTap_(std::move(onDoubleTap)) {
  setMinimumHeight(track_tile::kHeight);
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
  auto repaint = [this](const auto&) { update(); };
  lumo::playProvider().watch(this, repaint);
  library::selectedProvider(type_).watch(this, repaint);
  radiusWidtProvider().watch(this, repaint);
  // Each step of the animation reaches every MusicWidget, but only the one of the current track
  // repaints, and only its indicator.
  connect(&play_wave::motion(), &play_wave::Motion::changed, this, [this] {
    if (track_tile::isPlaying(audio_)) update(track_tile::waveRect(rect()));
  });
  connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
  GestureDetector::claimButtons(this, gestures::secondary);  // its menu
}

void MusicWidget::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  track_tile::Look look;
  look.playing = track_tile::isPlaying(audio_);
  look.hovered = hovered_;
  look.selected = track_tile::isSelected(audio_, type_);
  look.radius = radiusWidtProvider().read();
  // Left null for a full repaint, which paint() takes as "draw every part". A smaller rectangle,
  // such as that of the indicator's animation, lets it skip the cover and texts outside.
  if (e->rect() != rect()) look.exposed = e->rect();
  QPointer<MusicWidget> self(this);
  QImage img;
  if (track_tile::needsCover(rect(), look))
    img = track_tile::cover(track_tile::coverSource(audio_), devicePixelRatioF(), this, [self] {
      if (self) self->update();
    });
  track_tile::paint(p, rect(), audio_, look, img, play_wave::motion().value());
}

void MusicWidget::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void MusicWidget::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

// Accepting the press makes this widget the one that gets the release; QWidget's own handler would
// pass the press on to the parent.
void MusicWidget::mousePressEvent(QMouseEvent* e) { e->accept(); }

void MusicWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {
    track_tile::showAudioMenu(this, audio_, type_);
  } else if (e->button() == Qt::LeftButton) {
    // The same conditions under which paint() draws the button. On the current track the spot
    // holds the indicator instead, so a click there toggles the selection like one anywhere else.
    if (hovered_ && !track_tile::isPlaying(audio_) && track_tile::moreButtonRect(rect()).contains(e->position())) {
      track_tile::showAudioMenu(this, audio_, type_);
      // showAudioMenu has already selected the track; going on would toggle that selection off
      // again.
      return;
    }
    auto& sel = library::selectedProvider(type_);
    if (sel.read() && *sel.read() == audio_) sel.set(std::nullopt);
    else sel.set(audio_);
  }
}

void MusicWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  // The action is optional, as in the tile of a drag card, and calling an empty std::function
  // would throw.
  if (e->button() == Qt::LeftButton && onDoubleTap_) onDoubleTap_();
}

using text_line::fontOf;

namespace {

// The body of a collection's drag card.
class DragTile : public QWidget {
 public:
  DragTile(QString title, QString cover, std::optional<int> count)
      : title_(std::move(title)), cover_(cover.isEmpty() ? lumo::kSmallPlaceholderCover : std::move(cover)), count_(count) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = Theme::scheme();
    const double radius = radiusWidtProvider().read();
    const QRectF coverRect(16, height() / 2.0 - 24, 48, 48);
    // Capturing a bare `this` works because it is also passed as the context, and cover() runs the
    // callback only while that object exists.
    const QImage img = track_tile::cover(cover_, devicePixelRatioF(), this, [this] { update(); });
    QPainterPath clip;
    clip.addRoundedRect(coverRect, radius / 2, radius / 2);
    p.save();
    p.setClipPath(clip);
    if (img.isNull()) p.fillRect(coverRect, scheme.surfaceContainerHighest);
    else p.drawImage(coverRect, img);
    p.restore();
    // The right edge still free. At a width of 300 it starts at 276; a counter 30 wide is drawn
    // from 246, and with the gap the title may reach 230.
    double right = width() - 24;
    // No count, or a count of zero, draws no counter and leaves its room to the title.
    if (count_ && *count_ >= 1) {
      const TextStyle cs = TextStyles::audioCounter().withColor(scheme.secondary);
      const QString text = QStringLiteral(" %1").arg(*count_);
      p.setFont(fontOf(cs));
      const double w = QFontMetricsF(p.font()).horizontalAdvance(text) + 1;
      p.setPen(*cs.color);
      p.drawText(QRectF(right - w, 0, w, height()), Qt::AlignRight | Qt::AlignVCenter, text);
      right -= w + 16;
    }
    const TextStyle ts = TextStyles::collectTitle().withColor(scheme.onSurface);
    p.setFont(fontOf(ts));
    p.setPen(*ts.color);
    // Starts at 80, after the margin of 16, the cover of 48 and a gap of 16. With a right edge of
    // 230 the title has 150 px and is elided to them; on a very narrow card the width stops at
    // zero instead of turning negative.
    const QRectF tr(coverRect.right() + 16, 0, std::max(0.0, right - coverRect.right() - 16), height());
    p.drawText(tr, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(p.font()).elidedText(title_, Qt::ElideRight, tr.width()));
  }

 private:
  QString title_, cover_;
  std::optional<int> count_;
};

}  // namespace

// The collection's counterpart of feedbackCard, with the same size, corner radius and effect, so
// both kinds of drag look alike. The card has no parent and belongs to the caller.
QWidget* dragWidget(const QString& title, const QString& cover, std::optional<int> count) {
  const double width = lumo::playWidthProvider().read();
  const double radius = radiusWidtProvider().read();
  ContainerFields f;
  f.width = width;
  f.height = track_tile::kHeight;
  f.radius = std::max(0.0, radius - 4);
  f.useEffect = true;
  f.child = new DragTile(title, cover, count);
  auto* card = new kit::Container(f);
  card->setObjectName(QStringLiteral("dragWidget"));
  card->resize(int(width), track_tile::kHeight);
  return card;
}
