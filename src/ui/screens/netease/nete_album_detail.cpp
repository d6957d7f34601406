/*
 * Fills a detail page with the tracks of the card that was open when the page was built. The
 * constructor copies that card and starts load(), which swaps the status area between a spinner, a
 * failure line with a retry button, and nothing. The retry button runs load() again on the same
 * card, so a card opened later does not change this page.
 */
#include "ui/screens/netease/nete_album_detail.h"

#include "foundation/failure.h"
#include "foundation/log.h"
#include "sources/online/netease_service.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/progress_bar.h"
#include "ui/kit/material/text.h"
#include "ui/kit/retire.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>

namespace {
OnlineDetail::Card cardOf(const NeteAlbum& album) {
  return {album.name, album.cover, album.description, QString::number(album.id)};
}
NeteAlbum openCard() { return netease_service::neteAlbumProvider().read().value_or(NeteAlbum{}); }
}  // namespace

NeteAlbumDetail::NeteAlbumDetail(QString routeName, QWidget* parent)
    : OnlineDetail(std::move(routeName), cardOf(openCard()), {.page = QStringLiteral("NeteAlbumDetail")}, {}, parent),
      album_(openCard()) {
  status_ = new QWidget;
  status_->setObjectName(QStringLiteral("loadStatus"));
  auto* row = new QHBoxLayout(status_);
  row->setContentsMargins(0, 8, 0, 0);
  addAboveButtons(status_);
  // A bare route (no card tapped yet) shows an empty page and asks nothing.
  if (netease_service::neteAlbumProvider().read()) load();
  else loaded_ = true;
  // The task starts running inside the call above, so loaded_ is read here, after load() had its
  // chance to finish.
  status_->setVisible(!loaded_);
}

void NeteAlbumDetail::showStatus(QWidget* content) {
  // On a retry the old content holds the very button whose callback is running, so a plain delete
  // here would destroy it in mid-call.
  kit::retire(statusContent_);
  statusContent_ = content;
  status_->setVisible(content != nullptr);
  if (!content) return;
  status_->layout()->addWidget(content);
  content->show();
}

QCoro::Task<> NeteAlbumDetail::load() {
  QPointer<NeteAlbumDetail> self(this);
  // A copy in the coroutine's frame, so the log line in the catch block can name the card even
  // when the page is gone.
  const NeteAlbum card = album_;
  failure_.clear();
  auto* spinner = kit::ProgressBar::circular();
  spinner->setFixedSize(24, 24);
  showStatus(spinner);
  QList<Audio> tracks;
  try {
    if (card.type == int(netease_service::Feed::toplist)) {
      auto items = netease_service::getNeteListItems(card.id);
      tracks = co_await std::move(items);
    } else {
      auto songs = netease_service::getNeteAlbums(card, 0);
      tracks = co_await std::move(songs);
    }
  } catch (const std::exception& e) {
    Log::e(QStringLiteral("The tracks of Netease card %1 failed: %2").arg(card.id).arg(QString::fromUtf8(e.what())));
    if (!self) co_return;
    failure_ = failure::cannotReach(QCoreApplication::translate("Netease", "网易云音乐"), e);
  }
  // The page may have been closed during the wait. From here on members are used, so this check
  // has to stay ahead of them.
  if (!self) co_return;
  if (!failure_.isEmpty()) {
    auto* failed = new QWidget;
    auto* line = new QHBoxLayout(failed);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    TextFields f;
    f.text = failure_;
    f.style = Typography::regular().withSize(14).withColor(QColor(0xFFF44336));
    f.maxLines = 2;
    f.overflow = TextOverflow::ellipsis;
    line->addWidget(new kit::Text(std::move(f)), 1);
    auto* again = kit::Button::textx(QCoreApplication::translate("Supply", "重试"), [this] { load(); });
    again->setObjectName(QStringLiteral("retryButton"));
    line->addWidget(again);
    showStatus(failed);
    co_return;
  }
  loaded_ = true;
  showStatus(nullptr);
  setTracks(std::move(tracks));
}
