#pragma once

// The kit's compact on/off switch: a 42 x 26 pill track with a round thumb
// that travels 16 px, grows and shrinks on its way (9 px off, 12 px on, 11
// px while held), and a 16 px halo. A tap or a drag released past the middle
// asks `onChanged` for the other value; the switch shows the value its owner
// gives back through `setValue` (an owner that keeps the old value sees the
// thumb glide back). Colours come from the theme; none are taken from the
// caller. `setScale` draws it smaller for the rows that want that.

#include "ui/kit/material/toggleable.h"

namespace kit {

class Switch : public Toggleable {
  Q_OBJECT
 public:
  explicit Switch(SwitchFields fields, QWidget* parent = nullptr);
  Switch(bool value, std::function<void(bool)> onChanged, QWidget* parent = nullptr);

  bool value() const { return fields_.value; }
  // The owner's rebuild with a (possibly unchanged) value.
  void setValue(bool value);
  void setOnChanged(std::function<void(bool)> onChanged);
  void setTapTargetSize(TapTargetSize size);
  // Draws the whole control scaled (the settings rows show it at 0.9); the
  // thumb still travels 16 of the control's own units.
  void setScale(double scale);
  double scale() const { return scale_; }

  // What the painter draws now (tests and the contact sheet).
  QSizeF thumbSize() const;
  QPointF thumbOrigin() const;
  QColor thumbColor() const;
  QColor trackColor() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  bool isInteractive() const override { return static_cast<bool>(fields_.onChanged); }
  bool isSelected() const override { return fields_.value; }
  void handleTap() override;
  bool acceptsDrag() const override { return isInteractive(); }
  void dragStart() override;
  void dragUpdate(double dx) override;
  void dragEnd() override;
  void paintEvent(QPaintEvent*) override;

 private:
  struct Frame {
    QSizeF thumb;
    QPointF origin;
    QColor thumbColor, trackColor;
    std::optional<QColor> outlineColor;
    QColor iconColor;
    double c = 0;  // colour progress
  };
  Frame frame() const;
  void build();
  bool rtl() const { return layoutDirection() == Qt::RightToLeft; }

  SwitchFields fields_;
  TapTargetSize target_ = TapTargetSize::shrinkWrap;
  double scale_ = 1.0;
  bool needsPositionAnimation_ = false;
  // Pressed radii and the every-other-frame flag of a backward press reaction.
  mutable bool skipPressedUpdate_ = false;
  mutable std::optional<double> pressedOff_, pressedOn_;
};

}  // namespace kit
