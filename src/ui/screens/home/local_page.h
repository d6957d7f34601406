#pragma once

// "文件夹": a browser of the chosen watched folder. It lists what is on disk
// (sub-folders, then audio files), walks down on a click, up on a right
// click or the mouse's back button (never above the chosen folder), down
// again along the last walk on the forward button. A double click on a file
// makes the folder's files the queue; files can be dragged to the queue.
//
// UI thread only.

#include "database/records.h"

#include <QPointer>
#include <QWidget>

class QScrollArea;

class LocalPage : public QWidget {
  Q_OBJECT
 public:
  explicit LocalPage(QWidget* parent = nullptr);

  // The tracks made for the listed files, in order.
  const QList<Audio>& files() const { return files_; }
  QWidget* content() const { return content_; }

  // The pointer's moves (tests drive them too).
  void up();
  void down();
  void open(const QString& name);
  void playFile(int index);

  static constexpr int kMaxColumnWidth = 126;

 protected:
  void mouseReleaseEvent(QMouseEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void rebuild();
  void setContent(QWidget* content);
  QPointer<QWidget> content_;
  QList<Audio> files_;
  int columns_ = 0;
};

// The track of a listed file: id -1, its name as title, its path as file
// and, as hash, the path's string hash (the identity a library row of it has).
Audio localFileTrack(const QString& name, const QString& path);
