/*
 * Derives a row's texts and rectangles, paints the rows and acts on clicks in them. The delegate
 * draws the hover buttons where buttonRect() puts them, and the release handler and the menu
 * anchor ask the same function, so what is drawn and what is hit agree. The model gives row counts
 * and leaves data() empty; the delegate reads the tracks through the view. With a header, track i
 * sits in model row i + 1, a shift that view and model must apply alike. A left release ends in a
 * button's action or in a click on the track.
 */
#include "ui/screens/tracks/collection_row.h"

#include "ui/kit/retire.h"
#include "ui/kit/theme.h"
#include "ui/shared/widgets/popup_menu.h"
#include "ui/shared/widgets/play_wave.h"
#include "ui/shared/track_payload.h"
#include "ui/screens/tracks/track_tile.h"
#include "ui/kit/control_kit/icons.h"
#include "ui/kit/control_kit/typography.h"
#include "library/library_actions.h"
#include "library/library_state.h"
#include "playback/play_service.h"
#include "ui/shared/supply/radius.h"
#include "ui/kit/text_styles.h"
#include "ui/kit/text_line.h"
#include "ui/shared/supply/track_summary.h"

#include <QCoreApplication>
#include <QApplication>
#include <QDebug>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <cmath>

namespace collect_row {

namespace {

constexpr double kPad = 4, kTitleGap = 16, kTrailingGap = 16;

using text_line::fontOf;

// Draws `text` in `box`, shrunk to fit its width when it is wider.
void drawScaled(QPainter& p, const QRectF& box, const QString& text, const TextStyle& style, Qt::Alignment align) {
  // Shrinks in proportion: a text 45 px wide in a 30 px box has its font scaled by 30 / 45, about
  // 0.67. A text that fits keeps its size.
  QFont font = fontOf(style);
  const double width = QFontMetricsF(font).horizontalAdvance(text);
  if (width > box.width() && width > 0) font = scaledFont(font, box.width() / width);
  p.setFont(font);
  p.setPen(style.color.value_or(Theme::scheme().onSurface));
  p.drawText(box, int(align | Qt::AlignVCenter) | Qt::TextSingleLine, text);
}

// The menu entries drop the returned task, so an exception leaving it would reach nobody; a
// failure ends here as a warning in the log. The parameters are taken by value because the
// coroutine can outlive the menu entry that started it.
QCoro::Task<> openDetail(bool artist, QString route, Audio audio) {
  try {
    if (artist) {
      const QString to = route + QStringLiteral("artist_detail");
      auto pushing = library::pushArtistDetail(to, audio.sourceType,
                                               library::ArtistTarget{std::nullopt, audio.artistId, audio.hash});
      co_await std::move(pushing);
    } else {
      const QString to = route + QStringLiteral("ablum_detail");
      auto pushing = library::pushAlbumDetail(to, audio.sourceType,
                                              library::AlbumTarget{std::nullopt, audio.albumId, audio.hash});
      co_await std::move(pushing);
    }
  } catch (const std::exception& e) {
    qWarning() << "opening the detail page failed:" << e.what();
  }
}

}  // namespace

// The width of 2 is a minimum: index 8 gives " 09", index 99 gives " 100".
QString positionText(int index) {
  return QStringLiteral(" %1").arg(index + 1, 2, 10, QLatin1Char('0'));
}

QString titleText(const Audio& audio) { return audio.title ? *audio.title : QStringLiteral("Music Name"); }

std::optional<QString> bitrateText(const Audio& audio) {
  // A length of 0 gives no finite rate: no line rather than "infkbps".
  if (!audio.size || !audio.duration || *audio.duration <= 0) return std::nullopt;
  // Bytes per second, then thousands of bits: 9,600,000 bytes over 240 seconds are 40,000 a
  // second, and / 1000 * 8 makes 320.
  const double kbps = double(*audio.size) / double(*audio.duration) / 1000.0 * 8.0;
  QString text = QString::number(qint64(std::round(kbps))) + QStringLiteral("kbps");
  if (audio.samplerate)
    text += QStringLiteral(" · ") + QString::number(double(*audio.samplerate) / 1000.0, 'f', 1) + QStringLiteral("kHz");
  return text;
}

// The choice hangs on a length being present, not on its value: a length of 0 is still shown as
// one, though bitrateText() turns it down. trailingWidth() tests the same condition, and the two
// must stay in step or the text is fitted to the wrong box.
QString trailingText(const Audio& audio) {
  if (audio.duration) return minuteString(int(*audio.duration));
  return QString::number(double(audio.size.value_or(0)) / 1024 / 1024, 'f', 1) + QStringLiteral("MB");
}

int trailingWidth(const Audio& audio) { return audio.duration ? 30 : 50; }

// Counts inward from the right edge: with a length, `right` lies 4 + 16 + 30 + 16 = 66 px inside
// the row. In a row ending at x = 800 that is 734, so favorite starts at 702, add at 662 and more
// at 622. Without a length all three move 20 px further left. Button::none gives an empty
// rectangle.
QRectF buttonRect(const QRectF& rect, const Audio& audio, Button which) {
  const double right = rect.right() - kPad - kTrailingGap - trailingWidth(audio) - kTrailingGap;
  int slot = 0;  // from the right: favorite, add, more
  switch (which) {
    case Button::favorite: slot = 0; break;
    case Button::add: slot = 1; break;
    case Button::more: slot = 2; break;
    case Button::none: return {};
  }
  const double x = right - (slot + 1) * kButtonSize - slot * kButtonGap;
  return {x, rect.center().y() - kButtonSize / 2.0, double(kButtonSize), double(kButtonSize)};
}

}  // namespace collect_row

using namespace collect_row;

// ---- model and delegate -----------------------------------------------------------

class CollectListView::Rows : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;
  void setTracks(QList<Audio> tracks) {
    beginResetModel();
    tracks_ = std::move(tracks);
    endResetModel();
  }
  // A header coming or going renumbers the tracks' rows, hence the full reset. The flag has to
  // agree with the view's header_, from which firstTrackRow() gets the same shift.
  void setHeader(bool header) {
    beginResetModel();
    header_ = header;
    endResetModel();
  }
  const QList<Audio>& tracks() const { return tracks_; }
  void setFavorite(int track, bool favorite) {
    tracks_[track].favorite = favorite;
    const QModelIndex row = index(track + (header_ ? 1 : 0));
    Q_EMIT dataChanged(row, row);
  }
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : int(tracks_.size()) + (header_ ? 1 : 0);
  }
  QVariant data(const QModelIndex&, int) const override { return {}; }

 private:
  QList<Audio> tracks_;
  bool header_ = false;
};

class CollectListView::Painter : public QStyledItemDelegate {
 public:
  explicit Painter(CollectListView* view) : QStyledItemDelegate(view), view_(view) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    if (view_->header_ && index.row() == 0) return {1, std::max(1, view_->header_->height())};
    return {1, kHeight};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The header's row gives -1 and is left unpainted, since the header widget lies over it.
    const int i = index.row() - view_->firstTrackRow();
    if (i < 0 || i >= view_->tracks().size()) return;
    const Audio& audio = view_->tracks().at(i);
    const auto& scheme = Theme::scheme();
    const QRectF rect(option.rect);
    const bool playing = lumo::playProvider().read().hash == audio.hash;
    const auto& selection = library::selectedProvider(MusicType::album).read();
    const bool selected = selection && *selection == audio;
    const bool hovered = view_->hoveredTrack() == i;
    // A setting of 12 rounds the row by 8; settings below 4 would go negative and are held at 0.
    const double radius = std::max(0.0, radiusWidtProvider().read() - 4);

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    if (selected) p->fillPath(shape, scheme.secondaryContainer.isValid() ? scheme.secondaryContainer : scheme.secondary);
    else if (hovered) p->fillPath(shape, [&] {
      QColor c = scheme.onSurface;
      c.setAlphaF(0.08);
      return c;
    }());

    // Leading: the position, or the playing indicator, in a 30 px box.
    const QRectF lead(rect.left() + kPad, rect.top(), kLeadingWidth, rect.height());
    if (playing) {
      play_wave::paint(*p, QRectF(lead.left(), lead.center().y() - play_wave::kHeight / 2.0, kLeadingWidth,
                                  play_wave::kHeight),
                       play_wave::motion().value());
    } else {
      drawScaled(*p, lead, positionText(i), TextStyles::audioCounter(), Qt::AlignLeft);
    }

    // Trailing: the hover buttons, 16 px, the length box, 16 px.
    const int boxWidth = trailingWidth(audio);
    const QRectF box(rect.right() - kPad - kTrailingGap - boxWidth, rect.top(), boxWidth, rect.height());
    TextStyle body;
    body.size = audio.duration ? 12 : 14;
    body.weight = 400;
    body.color = playing ? scheme.secondary : scheme.onSurface;
    drawScaled(*p, box, trailingText(audio), body, Qt::AlignRight);
    double textRight = box.left() - kTrailingGap;
    if (hovered) {
      const double dpr = p->device()->devicePixelRatioF();
      QColor fill = scheme.secondary;
      fill.setAlphaF(0.18);
      const std::pair<Button, IconData> buttons[] = {
          {Button::more, Icons::moreHoriz},
          {Button::add, Icons::add},
          {Button::favorite, audio.favorite ? Icons::favorite : Icons::favoriteBorder}};
      for (const auto& [which, icon] : buttons) {
        const QRectF b = buttonRect(rect, audio, which);
        QPainterPath round;
        round.addRoundedRect(b, b.width() / 2, b.height() / 2);
        p->fillPath(round, fill);
        const double size = which == Button::favorite ? 20 : 22;
        p->drawImage(QRectF(b.center().x() - size / 2, b.center().y() - size / 2, size, size),
                     icons::render(icon, size, scheme.onSurfaceVariant, dpr));
      }
      // The title must stop before the leftmost button: in a row ending at 800, for a track with a
      // length, at 622 - 16 = 606 instead of 734.
      textRight = buttonRect(rect, audio, Button::more).left() - kTrailingGap;
    }

    // Title over the bitrate line.
    const double left = lead.right() + kTitleGap;
    const QRectF text(left, rect.top(), std::max(0.0, textRight - left), rect.height());
    TextStyle title = TextStyles::audioTitle();
    if (!playing) title = title.withColor(scheme.secondary);
    const auto bitrate = bitrateText(audio);
    const double titleH = QFontMetricsF(fontOf(title)).height();
    if (!bitrate) {
      text_line::draw(*p, QRectF(text.left(), rect.center().y() - titleH / 2, text.width(), titleH), titleText(audio), title,
                      Qt::AlignLeft);
    } else {
      const TextStyle sub =
          TextStyles::audioSubtitle().withColor(playing ? scheme.secondary : QColor(0x9e, 0x9e, 0x9e));
      const double subH = QFontMetricsF(fontOf(sub)).height();
      // The two lines are centred as one block: heights of 20 and 16 in a 62 px row starting at 0
      // put the title at 31 - 18 = 13 and the bitrate at 33.
      const double top = rect.center().y() - (titleH + subH) / 2;
      text_line::draw(*p, QRectF(text.left(), top, text.width(), titleH), titleText(audio), title, Qt::AlignLeft);
      text_line::draw(*p, QRectF(text.left(), top + titleH, text.width(), subH), *bitrate, sub, Qt::AlignLeft);
    }
    p->restore();
  }

 private:
  CollectListView* view_;
};

// ---- view ---------------------------------------------------------------------------

CollectListView::CollectListView(bool isAlbum, QString routeName, QWidget* parent)
    : TrackItemsView(MusicType::album, isAlbum ? MusicType::album : MusicType::artist, parent),
      isAlbum_(isAlbum),
      routeName_(std::move(routeName)),
      rows_(new Rows(this)) {
  setObjectName(QStringLiteral("CollectListView"));
  setModel(rows_);
  setItemDelegate(new Painter(this));
  setSpacing(0);
  // A new track or selection changes the row that had the mark before as well as the one that gets
  // it, so the whole viewport repaints.
  auto repaint = [this](const auto&) { viewport()->update(); };
  lumo::playProvider().watch(this, repaint);
  library::selectedProvider(MusicType::album).watch(this, repaint);
  radiusWidtProvider().watch(this, repaint);
  connect(&Theme::instance(), &Theme::changed, viewport(), qOverload<>(&QWidget::update));
  connect(&play_wave::motion(), &play_wave::Motion::changed, this, [this] {
    const int i = playingTrack();
    if (i >= 0) viewport()->update(rowRect(i));
  });
}

// The hovered track is kept as an index, which would mean another track after the swap, so the
// pointer state is dropped first. The header is placed last, when the model has its new rows.
void CollectListView::setTracks(QList<Audio> tracks) {
  forgetPointer();
  rows_->setTracks(std::move(tracks));
  placeHeader();
}

const QList<Audio>& CollectListView::tracks() const { return rows_->tracks(); }

// Null removes the present header. header_ is set before the model resets, because sizeHint() and
// firstTrackRow() read it, and the model's own flag follows in the same call. The header becomes a
// child of the viewport, whose coordinates placeHeader() uses.
void CollectListView::setHeader(QWidget* header) {
  kit::retire(header_);
  header_ = header;
  if (header_) {
    header_->setParent(viewport());
    header_->show();
  }
  // The header row takes the header's height: a non-uniform first row.
  setUniformItemSizes(!header_);
  rows_->setHeader(header_ != nullptr);
  placeHeader();
}

// Lays the header over model row 0 at an absolute place, so repeated calls do not add up. When the
// view has no valid rectangle for that row, the scroll value serves instead: scrolled by 100, the
// top is -100. The width follows the viewport; the height stays the header's own.
void CollectListView::placeHeader() {
  if (!header_) return;
  const QRect r = visualRect(rows_->index(0));
  header_->setGeometry(0, r.isValid() ? r.top() : -verticalScrollBar()->value(), viewport()->width(),
                       header_->height());
}

void CollectListView::updateGeometries() {
  TrackItemsView::updateGeometries();
  placeHeader();
}

// QWidget::scroll() shifts child widgets along with the pixels, so the header may already have
// moved; placing it by its row after the base call is right either way.
void CollectListView::scrollContentsBy(int dx, int dy) {
  TrackItemsView::scrollContentsBy(dx, dy);
  placeHeader();
}

void CollectListView::resizeEvent(QResizeEvent* e) {
  TrackItemsView::resizeEvent(e);
  placeHeader();
}

QRect CollectListView::rowRect(int index) const {
  if (index < 0 || index >= tracks().size()) return {};
  return visualRect(rows_->index(index + firstTrackRow()));
}

// With a header, a point on it gives model row 0 and so i = -1, the same answer as for the empty
// space below the last row.
int CollectListView::trackAt(QPoint pos) const {
  const QModelIndex row = indexAt(pos);
  if (!row.isValid()) return -1;
  const int i = row.row() - firstTrackRow();
  return i >= 0 && i < tracks().size() ? i : -1;
}

// `audio` has to be a copy, because setFavorite() flips the flag in the list. For an unmarked
// track !audio.favorite is true in all three calls; through a reference it would have turned false
// by the time the signal is emitted.
void CollectListView::pressButton(int index, Button which) {
  if (index < 0 || index >= tracks().size()) return;
  const Audio audio = tracks().at(index);
  switch (which) {
    case Button::more: openMenu(index); break;
    case Button::add: lumo::playListProvider().notifier().add({audio}); break;
    case Button::favorite:
      library::toggleFavorite({audio}, !audio.favorite);
      rows_->setFavorite(index, !audio.favorite);
      Q_EMIT favoriteToggled(index, !audio.favorite);
      break;
    case Button::none: break;
  }
}

void CollectListView::openMenu(int index) {
  const Audio audio = tracks().at(index);
  // The menu stands against the row's more button, shown or not.
  kit::retire(anchor_);
  QWidget* anchor =
      addMenuAnchor(QStringLiteral("rowMoreAnchor"), buttonRect(rowRect(index), audio, Button::more).toRect());
  anchor_ = anchor;
  // This replaces whatever was selected, and the closing callback clears it, so an earlier
  // selection does not come back.
  library::selectedProvider(MusicType::album).set(audio);
  // The entries' actions capture copies of the track and the route, not the view, so they do not
  // depend on the list still holding the same tracks.
  const QList<Audio> one{audio};
  const QString route = routeName_;
  QList<kit::PopupMenuItem> entries{popup_menu::dropdownMenuEntry(anchor, 0, track_icons::nextPlan,
                                                                  QCoreApplication::translate("Tracks", "下一首播放"),
                                                                  [one] { play_service::addToNextPlay(one); })};
  if (isAlbum_) {
    auto artist = popup_menu::dropdownMenuEntry(anchor, 1, track_icons::accountBox,
                                                QCoreApplication::translate("Tracks", "查看艺人"),
                                                [route, audio] { openDetail(true, route, audio); });
    // A video's part has no artist id and no artist page to open.
    artist.enabled = audio.sourceType != int(SourceType::bilibili);
    entries.append(artist);
  } else {
    entries.append(popup_menu::dropdownMenuEntry(anchor, 1, track_icons::albumOutlined,
                                                 QCoreApplication::translate("Tracks", "查看专辑"),
                                                 [route, audio] { openDetail(false, route, audio); }));
  }
  // The add-to-list card stands against the row: (row width - 440, -16) from it.
  const QRect row = rowRect(index);
  // The offset counts from the anchor, so the anchor's own place in the row is taken off. With a
  // row 800 px wide at x = 0 and the anchor at 622, 800 - 440 - 622 = -262, which puts the card at
  // x = 360. An anchor 15 px down the row gives -31, that is 16 px above the row.
  const QPointF cardOffset(row.width() - 440 - (anchor->x() - row.x()), -16 - (anchor->y() - row.y()));
  entries.append(popup_menu::dropdownHoverEntry(anchor, 2, one, cardOffset));
  entries.append(popup_menu::dropdownMenuEntry(anchor, 3, track_icons::musicOff,
                                               QCoreApplication::translate("Tracks", "删除歌曲"),
                                               [one] { library::deleteAudios(one); }));
  popup_menu::showPopupMenu(
      anchor, entries,
      [removeAnchor = anchorRemoval(anchor)](std::optional<int>) {
        library::selectedProvider(MusicType::album).set(std::nullopt);
        removeAnchor();
      },
      track_tile::kMenuShift);
}

// The buttons are painted on the hovered row alone, so a release on another row is a click even
// where a button would be. A hit returns at once; falling through would count as a click on the
// track too.
void CollectListView::releaseLeft(int index, QPointF pos) {
  if (hoveredTrack() == index) {
    const QRect row = rowRect(index);
    for (Button b : {Button::more, Button::add, Button::favorite}) {
      if (buttonRect(row, tracks().at(index), b).contains(pos)) {
        pressButton(index, b);
        return;
      }
    }
  }
  clickTrack(index);
}
