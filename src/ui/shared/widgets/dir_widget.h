#pragma once

// The folder and file tiles of the folder browsers: a 70 x 60 picture (a
// folder drawn from rounded boxes, or the audio-file icon) above a name of
// at most two lines, cut with an ellipsis. Plain display tiles: callers add
// the gestures (a folder opens on press) or make them drag sources.

#include <QWidget>

namespace kit {
class Text;
}

class QPainter;

// The two pictures of the tiles, 70 x 60 with their top-left at `at`, for
// views that paint many tiles themselves (the plugin browser's grid).
void paintFolderPicture(QPainter& p, const QPointF& at);
void paintAudioFilePicture(QPainter& p, const QPointF& at);
constexpr QSize kTilePicture{70, 60};

class DirWidget : public QWidget {
  Q_OBJECT
 public:
  DirWidget(const QString& name, const QString& path, QWidget* parent = nullptr);
  QString name() const { return name_; }
  QString path() const { return path_; }
  kit::Text* nameText() const { return text_; }
  QWidget* picture() const { return picture_; }

 private:
  QString name_, path_;
  kit::Text* text_ = nullptr;
  QWidget* picture_ = nullptr;
};

class FileWidget : public QWidget {
  Q_OBJECT
 public:
  explicit FileWidget(const QString& name, QWidget* parent = nullptr);
  QString name() const { return name_; }
  kit::Text* nameText() const { return text_; }

 private:
  QString name_;
  kit::Text* text_ = nullptr;
};
