#pragma once

// `LyricsButton`: the "词" button of the lyric page's controls. It opens a
// floating panel beside it to search lyrics online for the playing track:
// a query field (the track's artist, a blank and its title) and the results
// that have lines, each a `LyricSourceTile` labelled "LRC" (a plain LRC
// lyric) or "逐字" (word-timed). Enter searches the field's text.
//
// The panel grows open over the button's animation (the animation length
// divided by 3, plus 100 ms), standing at (button left + 42, button top −
// playWidth), playWidth × t wide and playWidth + 72 high, at opacity t; its
// content shows once it is fully open. It closes when the pointer leaves it,
// when the button is chosen again, on a right click on it (its field
// included: no text menu opens), or when the lyric page goes back; it is
// removed 200 ms after the dismissal. At most one panel exists: it is held
// by `lyricsOverlayEntryProvider`.
//
// UI thread only.

#include "lyrics/lyric.h"
#include "foundation/state.h"
#include "database/records.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QLineEdit;
class QVBoxLayout;
class LyricSourceTile;

namespace lyrics_button {

// The open panel, or none.
lumo::StateProvider<QPointer<QWidget>>& lyricsOverlayEntryProvider();
// Removes the panel the provider holds, if any, and clears the provider.
void removeOverlay();
// The first query: artist (empty when none), a blank, title (empty when none).
QString queryFor(const Audio& track);
// "LRC" for a plain lyric, "逐字" for a word-timed one.
QString labelFor(const lumo::Lyric& lyric);
inline constexpr int kRemoveAfterMs = 200;
// The panel's animation: the kit's animation length / 3 + 100 ms.
int animationMs();

}  // namespace lyrics_button

class LyricsButton : public QWidget {
  Q_OBJECT
 public:
  explicit LyricsButton(QWidget* parent = nullptr);
  ~LyricsButton() override;

  void choose();
  void dismiss();
  bool isOpen() const { return open_; }
  QVariantAnimation& controller() { return controller_; }
  QWidget* button() const { return button_; }

  // 32 high, and round at 32 wide while its text fits ("词"); a longer
  // text ("Lrc") widens it, so the text is never cut.
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void showOverlay();

  QWidget* button_;
  bool open_ = false;
  QVariantAnimation controller_;
};

// The panel itself.
class LyricSearchPanel : public QWidget {
  Q_OBJECT
 public:
  enum class State { loading, error, results };

  LyricSearchPanel(LyricsButton* button, QRect buttonRect, QWidget* host);
  ~LyricSearchPanel() override;

  // Searches `query` and shows that search.
  void search(const QString& query, bool again = false);
  State state() const { return state_; }
  QString errorText() const { return error_; }
  QList<LyricSourceTile*> tiles() const;
  QLineEdit* field() const { return field_; }
  QWidget* body() const { return body_; }
  // The animation value the panel follows (0 closed, 1 open).
  double t() const { return t_; }
  void follow(double t);

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void leaveEvent(QEvent*) override;
  void contextMenuEvent(QContextMenuEvent*) override;

 private:
  void showState(QWidget* content);

  QPointer<LyricsButton> button_;
  QRect buttonRect_;
  double t_ = 0;
  QWidget* body_;
  QLineEdit* field_;
  QWidget* results_;
  QVBoxLayout* resultsLayout_;
  QWidget* shown_ = nullptr;
  State state_ = State::loading;
  QString error_;
  int generation_ = 0;
  lumo::StreamSubscription subscription_;
};
