#pragma once

#include <QWidget>

// The favourites card of the home banner: the number of favourite tracks,
// a play button and a way into the favourites page. 160 px square.
class FavoriteWidget : public QWidget {
  Q_OBJECT
 public:
  explicit FavoriteWidget(QWidget* parent = nullptr);
};
