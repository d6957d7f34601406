#pragma once

// The kit's card and list tile: thin Material 3 surfaces over a child.
//
// Card: a raised surface (elevation 1, the surfaceContainerLow colour),
// corners 12 unless a radius is given, 4 margin unless one is given.
// ListTile: one row of leading, title over subtitle, and trailing; 56 high
// for one line (48 dense), 72 for two (64 dense); padding 16 left, 24 right;
// a hover and press overlay of onSurface; selected tiles colour their texts
// and icons with primary and fill with `selectedTileColor` when given.

#include "ui/kit/control_kit/fields.h"

#include <QWidget>

namespace kit {

class Card : public QWidget {
  Q_OBJECT
 public:
  struct Fields {
    std::optional<double> radius;
    std::optional<QMarginsF> margin;
    QWidget* child = nullptr;
  };
  explicit Card(Fields fields, QWidget* parent = nullptr);
  QColor color() const;
  QSize sizeHint() const override;

  static constexpr double kRadius = 12, kMargin = 4, kElevation = 1;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QMarginsF margin() const;
  Fields fields_;
};

class ListTile : public QWidget {
  Q_OBJECT
 public:
  explicit ListTile(ListTileFields fields, QWidget* parent = nullptr);
  const ListTileFields& fields() const { return fields_; }
  void setSelected(bool selected);
  bool isHovered() const { return hovered_; }

  int tileHeight() const;
  QMarginsF contentPadding() const;
  QSize sizeHint() const override;

  static constexpr double kGap = 16;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;

 private:
  void applyStyles();
  void layoutChildren();
  ListTileFields fields_;
  bool hovered_ = false;
  bool pressed_ = false;
};

}  // namespace kit
