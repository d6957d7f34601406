#pragma once

// The page of one video (`BilibiliAlbumDetail`, route
// "bilibili_ablum_detail"): the online collection page (OnlineDetail) for
// the video of `bilibiliProvider` when the page is made, with the video's
// inert tag chips above the buttons and its parts as the rows. The parts
// are asked for once, when the page is made; until they come (or when the
// request fails) the page shows the header with its buttons disabled and
// no rows.
//
// The menu has five entries: "下一首播放", "加入播放列表", "查看艺人",
// "收藏到歌单" and "删除专辑". Videos have no artist page: "查看艺人" is shown
// disabled, in the header's menu and in the rows'.
//
// UI thread only.

#include "sources/online/bilibili_service.h"
#include "ui/screens/detail/online_detail.h"

class QScrollArea;

class BilibiliAlbumDetail : public OnlineDetail {
  Q_OBJECT
 public:
  explicit BilibiliAlbumDetail(QString routeName, QWidget* parent = nullptr);

  // The video shown, none when the page was opened without one.
  const std::optional<bilibili_service::BilibiliItem>& item() const { return item_; }
  QScrollArea* tagStrip() const { return tags_; }

 Q_SIGNALS:
  // The parts arrived (or the request failed: then with none).
  void loaded();

 private:
  std::optional<bilibili_service::BilibiliItem> item_;
  QScrollArea* tags_ = nullptr;
};
