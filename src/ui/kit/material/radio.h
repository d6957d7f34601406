#pragma once

// The kit's single-choice mark, drawn as rounded squares: a 16 x 16 outline
// whose corner radius the caller gives and, when chosen, a filled 8 x 8
// square with half that radius. `RadioList` is a row of labelled marks of
// which exactly one is chosen; it keeps its own choice once made.

#include "ui/kit/material/toggleable.h"

#include <QStringList>

namespace kit {

class Radio : public Toggleable {
  Q_OBJECT
 public:
  explicit Radio(RadioFields fields, QWidget* parent = nullptr);

  int value() const { return fields_.value; }
  int groupValue() const { return fields_.groupValue; }
  // The owner's rebuild with the group's current choice; animates the mark.
  void setGroupValue(int groupValue);
  // The corner radius the mark was made with (kept for its lifetime).
  double cornerRadius() const { return radius_; }

  // What the painter draws now.
  QRectF outerRect() const;
  QRectF innerRect() const;
  QColor markColor() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  bool isExclusive() const override { return true; }

 protected:
  bool isInteractive() const override { return static_cast<bool>(fields_.onChanged); }
  bool isSelected() const override { return fields_.value == fields_.groupValue; }
  void handleTap() override;
  void paintEvent(QPaintEvent*) override;

 private:
  RadioFields fields_;
  const double radius_;
};

class RadioList : public QWidget {
  Q_OBJECT
 public:
  struct Fields {
    int value = 0;  // index chosen at first
    double radius = 3;
    QStringList labels;
    std::function<void(int)> onChanged;
  };
  explicit RadioList(Fields fields, QWidget* parent = nullptr);

  int value() const { return value_; }
  Radio* radioAt(int index) const { return radios_.value(index); }
  int count() const { return radios_.size(); }
  // A rebuilt list keeps the choice the user made.
  void setFields(Fields fields);

 private:
  void choose(int index);
  Fields fields_;
  int value_;
  QList<Radio*> radios_;
};

}  // namespace kit
