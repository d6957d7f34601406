#pragma once

// The banner card's cloud of the shown list's titles (`TitleCloud`): one
// word per title, each in a random weight, size and opacity, dragging its
// track; with no lists, the slogans. Tracks dropped on it go to `onDrop`.
//
// UI thread only.

#include "database/records.h"

#include <QList>
#include <QScrollArea>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace banner {

// The twelve texts the cloud shows while there are no track lists.
QStringList slogans();

// One word of the cloud: drawn in the theme's onSurface at `opacity`.
struct CloudWord {
  QString text;
  int weight = 400;
  int size = 20;
  double opacity = 1;
  std::optional<Audio> track;  // a title's track, dragged with it
};

// New random looks for the titles of `tracks` (weight 400..700 in steps of
// 100, size 12..30, opacity 0.3..1.0), or for the slogans (the style's weight).
QList<CloudWord> titleWords(const QList<Audio>& tracks);
QList<CloudWord> sloganWords();

}  // namespace banner

// The cloud of titles (or slogans) and the drop target of dragged tracks.
class TitleCloud : public QScrollArea {
  Q_OBJECT
 public:
  explicit TitleCloud(QWidget* parent = nullptr);
  void setWords(const QList<banner::CloudWord>& words);
  void showError();
  const QList<banner::CloudWord>& words() const { return words_; }
  // While false, drops are refused (no lists, or the tracks not there yet).
  void setDropsAccepted(bool accepted) { dropsAccepted_ = accepted; }
  bool dropsAccepted() const { return dropsAccepted_; }
  std::function<void(const QList<Audio>&)> onDrop;

 protected:
  void dragEnterEvent(QDragEnterEvent*) override;
  void dragMoveEvent(QDragMoveEvent*) override;
  void dropEvent(QDropEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void centre();
  QList<banner::CloudWord> words_;
  bool dropsAccepted_ = false;
};
