#pragma once

// `DesktopWidget`: the main window's layout.
//
//   +--------------------------------------------------------------+
//   | <  >  search box   lyric line (stretches)    settings control |  top bar
//   +----+------------------------------------------+--------------+
//   |rail| page area (page router)                  | play queue   |
//   | 36 |                                          | panel        |
//   +----+------------------------------------------+--------------+
//
// with an invisible 8 px frame around it all that resizes the window when
// dragged (a control under the frame keeps its presses). The rail holds the five tab buttons and, pinned to its bottom,
// the current tab's title in upper case reading from bottom to top. Drags
// that begin in the page area or the queue panel never move the window
// (`ignoreWidget`).
//
// The top bar's back and forward buttons walk the page router's history
// but leave the rail's mark alone; the rail follows `tabProvider`.
//
// UI thread only.

#include "ui/shared/routers/tab_type.h"
#include "foundation/state.h"

#include <QWidget>

namespace platform {
class WindowHost;
}

// The tab the rail marks; written by the rail and by the mouse back and
// forward actions of the window shell. Kept for the whole run.
lumo::StateProvider<TabType>& tabProvider();

class DesktopWidget : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kResizeFrame = 8;
  static constexpr int kRailWidth = 36;
  static constexpr int kTopBarHeight = 56;

  // `window`: whose frame the resize frame drags (none: no resizing).
  explicit DesktopWidget(platform::WindowHost* window = nullptr, QWidget* parent = nullptr);

  // `child` in a gesture layer whose pan start does nothing, for mouse
  // pointers only, so drags that begin inside it are its own.
  static QWidget* ignoreWidget(QWidget* child);

  QWidget* backButton() const { return back_; }
  QWidget* forwardButton() const { return forward_; }
  QWidget* rail() const { return rail_; }
  QWidget* pageArea() const { return pageArea_; }
  QWidget* playListArea() const { return playList_; }
  QWidget* topBar() const { return topBar_; }

 private:
  QWidget* back_ = nullptr;
  QWidget* forward_ = nullptr;
  QWidget* rail_ = nullptr;
  QWidget* pageArea_ = nullptr;
  QWidget* playList_ = nullptr;
  QWidget* topBar_ = nullptr;
};

// The host of the page router that fills the page area.
QWidget* makeCorePage();

// The rail's text: the tab's title, upper case, turned to read bottom to top.
class RailTitle : public QWidget {
  Q_OBJECT
 public:
  explicit RailTitle(TabType tab, QWidget* parent = nullptr);
  QString text() const { return text_; }
  TabType tab() const { return tab_; }
  static constexpr int kBottomPadding = 16;
  static constexpr int kHeight = 150;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  TabType tab_;
  QString text_;
};
