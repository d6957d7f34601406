#include "ui/screens/bilibili/bilibili_detail.h"

#include "foundation/log.h"
#include "library/library_actions.h"
#include "library/library_state.h"
#include "playback/play_service.h"
#include "ui/kit/control_kit/icons.h"
#include "ui/kit/material/button.h"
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
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

kit::Text* line(const TextStyle& style, int maxLines, const QString& name, const QString& text) {
  TextFields f;
  f.text = text;
  f.style = style;
  f.maxLines = maxLines;
  f.overflow = TextOverflow::ellipsis;
  auto* t = new kit::Text(f);
  t->setObjectName(name);
  return t;
}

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
    row->adjustSize();
    setWidget(row);
  }

 protected:
  void wheelEvent(QWheelEvent* e) override {
    const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta);
    e->accept();
  }
};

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
  if (page) done(std::move(parts));
}

}  // namespace

BilibiliAlbumDetail::BilibiliAlbumDetail(QString routeName, QWidget* parent)
    : QWidget(parent), routeName_(std::move(routeName)) {
  setObjectName(QStringLiteral("BilibiliAlbumDetail"));
  item_ = bilibili_service::bilibiliProvider().read();
  const bilibili_service::BilibiliItem item = item_.value_or(bilibili_service::BilibiliItem{});

  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("videoHeader"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 16);
  row->setSpacing(16);
  auto* cover = supply::buildImage(item.pic, 240, radiusWidtProvider().read());
  cover->setObjectName(QStringLiteral("videoCover"));
  cover->setFixedSize(240, 240);
  row->addWidget(supply::buildHero(cover, QString::number(item.aid)), 0, Qt::AlignTop);

  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  column->addWidget(line(TextStyles::collectDetailTitle(), 2, QStringLiteral("videoTitle"), item.title));
  column->addSpacing(16);
  column->addWidget(line(TextStyles::collectDetailSubTitle(), 2, QStringLiteral("videoDescription"),
                         item.description));
  column->addStretch(1);
  tags_ = new TagStrip(item.tags);
  column->addWidget(tags_);
  column->addSpacing(12);
  actions_ = new detail_parts::ActionRow([this](QWidget*) { openMenu(); },
                                         [this] {
                                           const auto shown = item_.value_or(bilibili_service::BilibiliItem{});
                                           return dragWidget(shown.title, shown.pic, int(tracks_.size()));
                                         });
  // No database view re-delivers a video's parts: the page keeps the
  // heart's new flags itself.
  connect(actions_, &detail_parts::ActionRow::favoritesChanged, this,
          [this](const QList<Audio>& tracks) { setTracks(tracks); });
  column->addWidget(actions_, 0, Qt::AlignLeft);
  row->addLayout(column, 1);

  list_ = detail_parts::makeBody(true, routeName_, header);
  EdgeFade::install(list_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_);
  setTracks({});

  if (item_) {
    loadParts(this, *item_, [this](QList<Audio> parts) {
      setTracks(std::move(parts));
      Q_EMIT loaded();
    });
  }
  // The heart follows the database's writes; the rows keep their tracks'
  // new flags too.
  library::updateProvider().watch(this, [this](bool) {
    actions_->setAudios(tracks_);
  });
}

void BilibiliAlbumDetail::setTracks(QList<Audio> tracks) {
  tracks_ = std::move(tracks);
  actions_->setAudios(tracks_);
  list_->setTracks(tracks_);
}

void BilibiliAlbumDetail::openMenu() {
  if (tracks_.isEmpty()) return;
  QWidget* anchor = actions_->moreButton();
  const QList<Audio> tracks = tracks_;
  // The add-to-list card stands at (104, 240) from the page's top-left.
  const QPointF card = QPointF(104, 240) - QPointF(anchor->mapTo(this, QPoint(0, 0)));
  auto artist = popup_menu::dropdownMenuEntry(anchor, 1, track_icons::accountBox,
                                              QCoreApplication::translate("Bilibili", "查看艺人"), {});
  // A video has no artist id and there is no uploader page to open.
  artist.enabled = false;
  QList<kit::PopupMenuItem> entries{
      popup_menu::dropdownMenuEntry(anchor, 0, track_icons::nextPlan,
                                    QCoreApplication::translate("Bilibili", "下一首播放"),
                                    [tracks] { play_service::addToNextPlay(tracks); }),
      popup_menu::dropdownMenuEntry(anchor, 0, Icons::playlistAdd,
                                    QCoreApplication::translate("Bilibili", "加入播放列表"),
                                    [tracks] { play_service::addToPlaylist(tracks); }),
      artist,
      popup_menu::dropdownHoverEntry(anchor, 4, tracks, card),
      popup_menu::dropdownMenuEntry(anchor, 5, track_icons::musicOff,
                                    QCoreApplication::translate("Bilibili", "删除专辑"),
                                    [tracks] { library::deleteAudios(tracks); }),
  };
  popup_menu::showPopupMenu(anchor, entries, [](std::optional<int>) {});
}
