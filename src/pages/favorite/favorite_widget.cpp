/*
 * Sets up a bare card with an object name and fixed size.
 */
#include "pages/favorite/favorite_widget.h"

FavoriteWidget::FavoriteWidget(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FavoriteWidget"));
  setFixedSize(160, 160);
}
