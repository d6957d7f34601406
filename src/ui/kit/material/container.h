#pragma once

// The kit's box: a child inside padding and margin, with a background.
//
// Plain, it always paints a background: its decoration, or a rounded fill of
// `color` (the theme's surface when none). With `useEffect` it is a raised
// Material surface of elevation 1 in `color` (the surface when none, then
// tinted by the primary colour), a stadium when it has no radius. `width`
// or `height` fix that side exactly and replace `constraints`.

#include "ui/kit/control_kit/fields.h"

#include <QWidget>

namespace kit {

class Container : public QWidget {
  Q_OBJECT
 public:
  explicit Container(ContainerFields fields, QWidget* parent = nullptr);

  const ContainerFields& fields() const { return fields_; }
  QWidget* child() const { return fields_.child; }
  void setColor(std::optional<QColor> color);

  // The colour the box is filled with under the current theme.
  QColor fillColor() const;
  // The fill of a raised surface of `color` (none: the tinted canvas).
  static QColor effectFill(const std::optional<QColor>& color);
  // The painted rectangle (inside the margin).
  QRectF boxRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int w) const override;

  static constexpr double kEffectElevation = 1;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QSize clamp(QSize s) const;
  void placeChild();
  ContainerFields fields_;
};

}  // namespace kit
