/*
 * Builds the summary lines, the button row and the scrolling body that a detail page is put
 * together from. The button row keeps its own copy of the tracks and remakes its three buttons
 * after a change to it, because their icons and click actions are fixed when they are made. A
 * heart click changes that copy, tells the page by signal and then calls the library. The play
 * button doubles as a drag handle through an event filter.
 */
#include "ui/screens/detail/detail_parts.h"

#include "ui/kit/retire.h"
#include "ui/screens/tracks/collection_row.h"
#include "ui/shared/track_payload.h"
#include "ui/screens/tracks/track_tile.h"
#include "ui/kit/control_kit/icons.h"
#include "ui/kit/material/button.h"
#include "library/library_actions.h"
#include "playback/play_service.h"
#include "ui/shared/supply/track_summary.h"

#include <QCoreApplication>
#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>

namespace detail_parts {

namespace {
// Tracks without a language give no language figure: an empty one would
// stand as a bare "·  ·".
QString figures(QStringList parts) {
  // QString() compares equal to an empty string too, so null and empty parts both go before the
  // join: "2019-06", "12个音轨", "" and "0h 48m" give "2019-06 · 12个音轨 · 0h 48m".
  parts.removeAll(QString());
  return parts.join(QStringLiteral(" · "));
}
}  // namespace

QString albumFigures(const QList<Audio>& audios) {
  return figures({getYear(audios), QCoreApplication::translate("Detail", "%1个音轨").arg(audios.size()),
                  getLanguage(audios).join(QStringLiteral(" / ")), getDuration(audios)});
}

QString artistFigures(int albumCount, const QList<Audio>& audios) {
  return figures({QCoreApplication::translate("Detail", "%1个专辑").arg(albumCount),
                  QCoreApplication::translate("Detail", "%1个音轨").arg(audios.size()),
                  getLanguage(audios).join(QStringLiteral(" / ")), getDuration(audios)});
}

QString genresLine(const QList<Audio>& audios) { return getGenres(audios).join(QStringLiteral(" / ")); }

bool allFavorite(const QList<Audio>& audios) {
  return std::all_of(audios.begin(), audios.end(), [](const Audio& a) { return a.favorite; });
}

ActionRow::ActionRow(MoreAction onMore, DragCard dragCard, QWidget* parent)
    : QWidget(parent), onMore_(std::move(onMore)), dragCard_(std::move(dragCard)) {
  setObjectName(QStringLiteral("detailActions"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  rebuild();
}

void ActionRow::setAudios(QList<Audio> audios) {
  audios_ = std::move(audios);
  rebuild();
}

void ActionRow::rebuild() {
  auto* layout = static_cast<QHBoxLayout*>(this->layout());
  // A button may be rebuilt from inside its own click.
  while (auto* item = layout->takeAt(0)) {
    // takeAt() hands over the item but not its widget, so the button is retired and the item
    // deleted separately.
    kit::retire(item->widget());
    delete item;
  }
  const bool empty = audios_.isEmpty();
  // A snapshot for the play closure; it stays current because the buttons are remade whenever
  // audios_ changes.
  const QList<Audio> audios = audios_;
  auto square = [](kit::Button* b, const QString& name) {
    b->setObjectName(name);
    b->setFixedSize(36, 36);
    return b;
  };
  const kit::IconButtonOptions bare{std::nullopt, QMarginsF(0, 0, 0, 0), std::nullopt, std::nullopt};
  more_ = square(kit::Button::icono(Icons::moreHoriz, empty ? std::function<void()>() : [this] { onMore_(more_); },
                                    bare),
                 QStringLiteral("detailMore"));
  // Filled only over tracks that are all favourites: an empty list has none.
  const bool all = !empty && allFavorite(audios);
  auto heartOptions = bare;
  heartOptions.size = 20;
  heartOptions.padding = QMarginsF(0, 2, 0, 0);
  favorite_ = square(kit::Button::icono(all ? Icons::favorite : Icons::favoriteBorder,
                                        empty ? std::function<void()>() : [this, all] { setAllFavorite(!all); },
                                        heartOptions),
                     QStringLiteral("detailFavorite"));
  auto playOptions = bare;
  playOptions.size = 32;
  play_ = square(kit::Button::icono(Icons::playArrowRounded,
                                    empty ? std::function<void()>()
                                          : [audios] { play_service::updatePlayList(audios, 0); },
                                    playOptions),
                 QStringLiteral("detailPlay"));
  play_->installEventFilter(this);
  for (kit::Button* b : {more_.data(), favorite_.data(), play_.data()}) {
    layout->addWidget(b);
    b->show();
  }
}

// Sets the whole list to one value: with two favourites in three tracks the heart passes true and
// all three end up marked, and the next click passes false. `before` keeps the old flags, and the
// library is given that list.
void ActionRow::setAllFavorite(bool favorite) {
  const QList<Audio> before = audios_;
  for (Audio& a : audios_) a.favorite = favorite;
  // The page takes the new flags before the library's update flips, so a
  // redraw it makes then already shows them.
  Q_EMIT favoritesChanged(audios_);
  rebuild();
  library::toggleFavorite(before, favorite);
}

// Presses, releases and short moves go on to the button, so an ordinary click still reaches it.
// The distance is the sum of both axes: (10, 10) to (16, 14) counts as 10 px. A retired button no
// longer equals play_, so its late events start nothing here.
bool ActionRow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != play_ || audios_.isEmpty()) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonPress) {
    auto* e = static_cast<QMouseEvent*>(event);
    pressed_ = e->button() == Qt::LeftButton;
    pressAt_ = e->position().toPoint();
  } else if (event->type() == QEvent::MouseButtonRelease) {
    pressed_ = false;
  } else if (event->type() == QEvent::MouseMove && pressed_) {
    auto* e = static_cast<QMouseEvent*>(event);
    if ((e->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
      pressed_ = false;
      const double pw = lumo::playWidthProvider().read();
      // The card sits at (-playWidth / 2 + 10, -10) from the grab.
      track_tile::startDrag(play_, TrackPayload::ready(audios_), dragCard_(), QPoint(int(pw / 2 - 10), 10));
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

CollectListView* makeBody(bool isAlbum, const QString& routeName, QWidget* header) {
  auto* list = new CollectListView(isAlbum, routeName);
  // The width is cut to whole pixels before 16 is added, so 300.7 gives 316, and the rows are then
  // laid out again around the new height. The closure holds a bare pointer to the header, which
  // must live as long as the list.
  auto fit = [list, header](double playWidth) {
    header->setFixedHeight(int(playWidth) + 16);
    list->doItemsLayout();
  };
  fit(lumo::playWidthProvider().read());
  lumo::playWidthProvider().watch(list, fit);
  list->setHeader(header);
  return list;
}

}  // namespace detail_parts
