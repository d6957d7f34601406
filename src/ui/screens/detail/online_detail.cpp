/*
 * Lays out a header of cover, texts and buttons as the first row of a track list, and keeps the
 * tracks in step between the page, the button row and the list. setTracks() feeds all three. A
 * heart click in the header comes back through favoritesChanged and goes on to the list; one in a
 * row comes back through favoriteToggled and goes on to the button row. Menu and drag read tracks_
 * at the moment they are used.
 */
#include "ui/screens/detail/online_detail.h"

#include "foundation/placeholder_covers.h"
#include "library/library_state.h"
#include "playback/play_service.h"
#include "ui/kit/control_kit/icons.h"
#include "ui/kit/material/image.h"
#include "ui/kit/material/text.h"
#include "ui/kit/text_styles.h"
#include "ui/screens/detail/detail_parts.h"
#include "ui/screens/tracks/collection_row.h"
#include "ui/screens/tracks/track_tile.h"
#include "ui/shared/supply/radius.h"
#include "ui/shared/supply/supply.h"
#include "ui/shared/widgets/edge_fade.h"
#include "ui/shared/widgets/popup_menu.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
kit::Text* line(const QString& text, const TextStyle& style, const QString& name) {
  TextFields f;
  f.text = text;
  f.style = style;
  f.maxLines = 2;
  f.overflow = TextOverflow::ellipsis;
  auto* t = new kit::Text(f);
  t->setObjectName(name);
  return t;
}
}  // namespace

OnlineDetail::OnlineDetail(QString routeName, Card card, Names names, MenuEntries menu, QWidget* parent)
    : QWidget(parent), routeName_(std::move(routeName)), card_(std::move(card)), menu_(std::move(menu)) {
  setObjectName(names.page);
  auto* header = new QWidget;
  header->setObjectName(names.header);
  auto* row = new QHBoxLayout(header);
  // The bottom 16 px are the 16 that makeBody() adds to playWidth, so the content stays as high as
  // the panel is wide: a playWidth of 300 gives a 316 header with 300 for this row.
  row->setContentsMargins(0, 0, 0, 16);
  row->setSpacing(16);
  supply::ImageOptions options;
  options.placeholder = lumo::kPlaceholderCover;
  cover_ = supply::buildImage(card_.cover, 240, radiusWidtProvider().read(), options);
  cover_->setObjectName(names.cover);
  cover_->setFixedSize(240, 240);
  row->addWidget(supply::buildHero(cover_, card_.heroTag), 0, Qt::AlignTop);

  column_ = new QVBoxLayout;
  column_->setSpacing(0);
  column_->addWidget(line(card_.name, TextStyles::collectDetailTitle(), names.title));
  column_->addSpacing(16);
  auto* description = line(card_.description, TextStyles::collectDetailSubTitle(), names.description);
  column_->addWidget(description, 0, Qt::AlignTop);
  // Takes the spare height, which keeps the buttons at the bottom however short the texts are.
  column_->addStretch(1);
  buttonsGap_ = new QWidget;
  buttonsGap_->setFixedHeight(12);
  column_->addWidget(buttonsGap_);
  actions_ = new detail_parts::ActionRow([this](QWidget*) { openMenu(); },
                                         [this] { return dragWidget(card_.name, card_.cover, int(tracks_.size())); });
  column_->addWidget(actions_, 0, Qt::AlignLeft);
  row->addLayout(column_, 1);

  list_ = detail_parts::makeBody(true, routeName_, header);
  EdgeFade::install(list_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_);

  connect(actions_, &detail_parts::ActionRow::favoritesChanged, this, [this](const QList<Audio>& audios) {
    tracks_ = audios;
    list_->setTracks(tracks_);
  });
  // Handing the changed list to the button row makes it rebuild its heart: marking the last plain
  // track of three fills it.
  connect(list_, &CollectListView::favoriteToggled, this, [this](int index, bool favorite) {
    if (index < 0 || index >= tracks_.size()) return;
    tracks_[index].favorite = favorite;
    actions_->setAudios(tracks_);
  });
  // The heart redraws after every library write (a row's own heart too).
  library::updateProvider().watch(this, [this](bool) { actions_->setAudios(tracks_); });
}

void OnlineDetail::setTracks(QList<Audio> tracks) {
  tracks_ = std::move(tracks);
  actions_->setAudios(tracks_);
  list_->setTracks(tracks_);
}

// Looks the gap up anew on each call, so several widgets stand in call order and the 12 px gap
// stays between the last one and the buttons.
void OnlineDetail::addAboveButtons(QWidget* widget) {
  column_->insertWidget(column_->indexOf(buttonsGap_), widget);
}

// The two play closures copy the track list, so they act on the tracks given here even if the page
// gets others while the menu is open.
QList<kit::PopupMenuItem> OnlineDetail::basicEntries(QWidget* anchor, const QList<Audio>& tracks, QPointF cardOffset) {
  return {popup_menu::dropdownMenuEntry(anchor, 0, track_icons::nextPlan,
                                        QCoreApplication::translate("Detail", "下一首播放"),
                                        [tracks] { play_service::addToNextPlay(tracks); }),
          popup_menu::dropdownMenuEntry(anchor, 1, Icons::playlistAdd,
                                        QCoreApplication::translate("Detail", "加入播放列表"),
                                        [tracks] { play_service::addToPlaylist(tracks); }),
          popup_menu::dropdownHoverEntry(anchor, 2, tracks, cardOffset)};
}

void OnlineDetail::openMenu() {
  if (tracks_.isEmpty()) return;
  // mapTo() gives the anchor's place in the page, and subtracting it turns a page position into an
  // offset from the anchor: an anchor at (272, 192) gives (-168, 48).
  QWidget* anchor = actions_->moreButton();
  // The add-to-list card stands at (104, 240) from the page's top-left.
  const QPointF card = QPointF(104, 240) - QPointF(anchor->mapTo(this, QPoint(0, 0)));
  popup_menu::showPopupMenu(anchor, menu_ ? menu_(anchor, tracks_, card) : basicEntries(anchor, tracks_, card),
                            [](std::optional<int>) {});
}
