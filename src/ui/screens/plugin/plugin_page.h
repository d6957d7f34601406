#pragma once

// `PluginPage`: the settings category "插件中心", registered as "PluginPage".
//
// One vertical list, moved only by the wheel through `SmoothScroll` (100 px
// a notch, 300 ms) with fading edges: first the header (a strip of the ten
// official cards, the radios "全部/本地/网络" and the buttons "刷新" and
// "设置"), then the twenty community rows, one line between items. The
// radios, the two buttons and everything on a community row are inert: the
// catalogue has no filter, no refresh and no community plugins to run.
//
// A card's picture opens the source's home page; its three-dot button opens
// the plugin's setting page (`openPlugin`).
//
// UI thread only.

#include "sources/plugin_item.h"

#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;
class SmoothScroll;

namespace kit {
class Button;
class Image;
}  // namespace kit

// What a card's three-dot button does: with a settings map, makes the row
// the plugin of the setting page, points the browse path at the kind's
// chosen folder and goes to "plugin_setting"; with an empty one, toasts
// "敬请期待".
void openPlugin(const PluginItem& item);

class OfficialItemWidget : public QWidget {
  Q_OBJECT
 public:
  explicit OfficialItemWidget(PluginItem item, QWidget* parent = nullptr);
  const PluginItem& item() const { return item_; }
  kit::Image* picture() const { return picture_; }
  kit::Button* openButton() const { return open_; }
  // The card's tint: the row's colour at 8 %, none without a colour.
  std::optional<QColor> tint() const;

  static constexpr int kWidth = 146;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  PluginItem item_;
  kit::Image* picture_ = nullptr;
  kit::Button* open_ = nullptr;
};

class CommunityItemWidget : public QWidget {
  Q_OBJECT
 public:
  explicit CommunityItemWidget(PluginItem item, QWidget* parent = nullptr);
  const PluginItem& item() const { return item_; }

 private:
  PluginItem item_;
};

class PluginPage : public QWidget {
  Q_OBJECT
 public:
  explicit PluginPage(QWidget* parent = nullptr);

  // Registers "PluginPage" and "PluginSetting" in the page registry.
  static void registerPages();

  QScrollArea* list() const { return list_; }
  SmoothScroll* scroller() const { return scroll_; }

  static constexpr int kStripHeight = 106;

 private:
  void build();
  QVBoxLayout* layout_ = nullptr;
  QPointer<QWidget> shown_;
  QScrollArea* list_ = nullptr;
  SmoothScroll* scroll_ = nullptr;
};
