/*
 * Builds the page of the currently selected video in two stages. The constructor first gives the
 * base page what is known already: the card, the object names and the function that builds its
 * menus, then adds the tag strip. A coroutine then fetches the parts and passes them to setTracks,
 * after which loaded() is emitted. The page can be closed during the fetch, so the coroutine
 * tracks it through a QPointer.
 */
#include "ui/screens/bilibili/bilibili_detail.h"

#include "foundation/log.h"
#include "library/library_actions.h"
#include "playback/play_service.h"
#include "ui/kit/control_kit/icons.h"
#include "ui/kit/material/button.h"
#include "ui/kit/text_styles.h"
#include "ui/screens/tracks/track_tile.h"
#include "ui/shared/widgets/popup_menu.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// The tags as chips in one 26 px line that the wheel scrolls sideways. A
// chip is a button that does nothing when pressed.
class TagStrip : public QScrollArea {
 public:
  explicit TagStrip(const QStringList& tags) {
    setObjectName(QStringLiteral("videoTags"));
    setFixedHeight(26);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row must keep its natural width: fitted to the viewport, it would leave nothing to
    // scroll.
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    auto* row = new QWidget;
    row->setAutoFillBackground(false);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (const QString& tag : tags) {
      ButtonFields f;
      f.text = tag;
      f.style = TextStyles::musicBar().withSize(12);
      f.height = 26;
      f.padding = QMarginsF(8, 0, 8, 0);
      f.onChoose = [] {};
      auto* chip = new kit::Button(f);
      chip->setObjectName(QStringLiteral("videoTag"));
      layout->addWidget(chip);
    }
    // Sizes the row to the sum of its chips before it is handed over; the strip then takes
    // ownership of it.
    row->adjustSize();
    setWidget(row);
    row->setAutoFillBackground(false);  // setWidget turns it on: the header shows through
  }

 protected:
  void wheelEvent(QWheelEvent* e) override {
    // An ordinary wheel turns vertically, so that delta comes first; the horizontal one serves
    // only when the vertical is zero. A notch down is -120, which moves the strip 120 px to the
    // right, and setValue clamps at both ends.
    const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta);
    // Accepted even at the ends, so the page around the strip does not scroll instead.
    e->accept();
  }
};

// Arguments are taken by value because the coroutine outlives the call that started it; references
// could dangle after the first suspension.
QCoro::Task<> loadParts(QPointer<BilibiliAlbumDetail> page, bilibili_service::BilibiliItem item,
                        std::function<void(QList<Audio>)> done) {
  QList<Audio> parts;
  try {
    auto request = bilibili_service::getBilibiliItems(item);
    parts = co_await std::move(request);
  } catch (const std::exception& error) {
    // No message: the page keeps its empty list and disabled buttons.
    Log::e(QStringLiteral("The parts of %1 failed: %2").arg(item.bvid, QString::fromUtf8(error.what())));
  }
  // `done` captures the page as a bare pointer, so it may run only while the page exists. After a
  // failure it still runs, with an empty list.
  if (page) done(std::move(parts));
}


// Without a video the card is filled from a default item, so the page can still be built.
OnlineDetail::Card cardOf(const std::optional<bilibili_service::BilibiliItem>& item) {
  const bilibili_service::BilibiliItem shown = item.value_or(bilibili_service::BilibiliItem{});
  return {shown.title, shown.pic, shown.description, QString::number(shown.aid)};
}

OnlineDetail::Names videoNames() {
  return {.page = QStringLiteral("BilibiliAlbumDetail"),
          .header = QStringLiteral("videoHeader"),
          .cover = QStringLiteral("videoCover"),
          .title = QStringLiteral("videoTitle"),
          .description = QStringLiteral("videoDescription")};
}

// Each action captures its own copy of `tracks`, since it runs when an entry is chosen, long after
// this function has returned.
QList<kit::PopupMenuItem> videoEntries(QWidget* anchor, const QList<Audio>& tracks, QPointF cardOffset) {
  auto artist = popup_menu::dropdownMenuEntry(anchor, 1, track_icons::accountBox, QCoreApplication::translate("Bilibili", "查看艺人"), {});
  // A video has no artist id and there is no uploader page to open.
  artist.enabled = false;
  return {
      popup_menu::dropdownMenuEntry(anchor, 0, track_icons::nextPlan, QCoreApplication::translate("Bilibili", "下一首播放"),
                                    [tracks] { play_service::addToNextPlay(tracks); }),
      popup_menu::dropdownMenuEntry(anchor, 0, Icons::playlistAdd, QCoreApplication::translate("Bilibili", "加入播放列表"),
                                    [tracks] { play_service::addToPlaylist(tracks); }),
      artist,
      popup_menu::dropdownHoverEntry(anchor, 4, tracks, cardOffset),
      popup_menu::dropdownMenuEntry(anchor, 5, track_icons::musicOff, QCoreApplication::translate("Bilibili", "删除专辑"),
                                    [tracks] { library::deleteAudios(tracks); }),
  };
}

}  // namespace

// The provider is read twice because the base class is constructed before item_, which therefore
// cannot supply the card.
BilibiliAlbumDetail::BilibiliAlbumDetail(QString routeName, QWidget* parent)
    : OnlineDetail(std::move(routeName), cardOf(bilibili_service::bilibiliProvider().read()), videoNames(),
                   videoEntries, parent),
      item_(bilibili_service::bilibiliProvider().read()) {
  tags_ = new TagStrip(item_ ? item_->tags : QStringList{});
  addAboveButtons(tags_);
  // Without a video nothing is requested, and loaded() is not emitted.
  if (item_) {
    // The returned task is dropped on purpose: a QCoro coroutine starts at once and carries on
    // without it.
    loadParts(this, *item_, [this](QList<Audio> parts) {
      setTracks(std::move(parts));
      Q_EMIT loaded();
    });
  }
}
