#pragma once

// `DeskApp`: the whole content of the application's one window, shown by
// the root layer router at "/". While it lives it
//
// - registers the keyboard shortcuts (LuHotkey) and unregisters them when
//   it goes;
// - installs the player's position listener (once for the process);
// - wraps the main window layout in a window-wide mouse layer (mouse
//   pointers only) whose gestures act on the window when they begin in the
//   top strip (56.4 px, full width): drag moves the window, double click
//   maximises or restores, right double click unpins and minimises, long
//   press pins or unpins (on top + no task bar entry, with a lock toast),
//   right long press asks whether to close. Anywhere, a right click or the
//   back button goes back in the page history and the forward button goes
//   forward (the lyric layer's history while it is on top);
// - stores the window size in "displaySize" while the user resizes the
//   window (never below 1124 x 760) and keeps the queue panel's width in
//   step; after a move or resize it brings an open video back in step with
//   the audio when the window is on the primary display.
//
// The host services come from the seam `window_tool::host` (start-up fills it
// with the Qt ones, tests with recording fakes). The player is not this page's: `main`
// stops and releases it when the application ends, so a root rebuild that
// replaces this page leaves playback alone.
//
// UI thread only.

#include "foundation/seam.h"
#include "platform/screens.h"
#include "platform/window_host.h"
#include "ui/shared/window_tool.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

class Consumer;
class DesktopWidget;
class GestureDetector;

class DeskApp : public QWidget, public platform::WindowListener {
  Q_OBJECT
 public:
  // Registers DeskApp as the root layer's page at "/".
  static void registerPage();

  explicit DeskApp(QWidget* parent = nullptr);
  ~DeskApp() override;

  // size >= reference, allowing 0.2 px of rounding.
  static bool compares(const QSizeF& size, const QSizeF& reference);
  static constexpr QSize kMinimumSize{1124, 760};

  GestureDetector* mouseLayer() const { return layer_; }
  DesktopWidget* desktop() const { return desktop_; }
  // The open close-confirmation, if any.
  QWidget* closeDialog() const { return closeDialog_; }

  // The gesture actions (the mouse layer calls these).
  void backNavigation();
  void forwardNavigation();
  void togglePin();
  void askToClose();

  // WindowListener
  void onWindowResize() override;
  void onWindowResized() override;
  void onWindowMoved() override;

 protected:
  // Tab never moves the focus between the shell's controls.
  bool focusNextPrevChild(bool) override { return true; }
  void paintEvent(QPaintEvent*) override;

 private:
  // At quit: the hotkeys and the window listener go before the host does.
  void teardown();
  bool inStrip() const;
  void resyncVideo();

  window_tool::Host host_;
  GestureDetector* layer_ = nullptr;
  DesktopWidget* desktop_ = nullptr;
  QPointer<QWidget> closeDialog_;
};
