#pragma once

// `LyricsWidget`: the one-line lyric of the main window's top bar. It shows
// the line that `lyric_service::watchLyric` reports for the player's position
// as a `LyricWidgetTile`, and cross-fades over 200 ms when the line changes
// (the new one in on an ease-in curve, the old one out on an ease-out
// curve). A report of the line already shown changes nothing. Before the
// first report it shows nothing. At least 280 x 36. The fade steps in the
// frames of the eye's clock (`kit::frameClock()`), so that its steps are
// drawn and flushed with the word fill and the playing indicator rather
// than in frames of their own; hidden, it ends at once.
//
// It listens only while shown: hidden (the lyric page or the full-screen
// view over the window) it drops its subscription and listens again when it
// shows. On showing it shows the line of the position now at once, since
// the stream reports only changes: the line it missed while hidden, or the
// current line when it is built anew (a theme switch rebuilds the window).
// So does a new lyric while it listens (the next track's, also when that
// track fails to play and no position comes to move the line on).
//
// UI thread only.

#include "foundation/state.h"
#include "ui/screens/lyric/lyric_tile.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

class LyricsWidget : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kFadeMs = 200;

  explicit LyricsWidget(QWidget* parent = nullptr);

  // Shows the reported line (what the stream's listener calls).
  void showLine(const lumo::LyricLinePtr& line);
  LyricWidgetTile* tile() const { return tile_; }
  LyricWidgetTile* leavingTile() const { return leaving_; }
  bool isListening() const { return listening_; }
  bool isFading() const { return fading_; }

  QSize sizeHint() const override { return {280, 36}; }
  QSize minimumSizeHint() const override { return {280, 36}; }

 protected:
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void place(QWidget* tile);
  void startFade();
  // The fade's step for the frame now; the last one ends it.
  void stepFade();
  void finishFade();

  QPointer<LyricWidgetTile> tile_;
  QPointer<LyricWidgetTile> leaving_;
  QElapsedTimer fadeClock_;
  bool fading_ = false;
  lumo::StreamSubscription subscription_;
  bool listening_ = false;
};
