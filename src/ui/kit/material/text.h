#pragma once

// The kit's text: a run of plain text in a style, wrapped into at most
// `maxLines` lines and cut with an ellipsis when asked.
//
// Text is never interpreted as markup: titles, lyrics and server texts all
// come from outside and are drawn as they are. The style is the given one
// over the style the parent hands down (`setInheritedStyle`) over
// Typography::regular() in the theme's onSurface colour.

#include "ui/kit/control_kit/fields.h"

#include <QWidget>

namespace kit {

class Text : public QWidget {
  Q_OBJECT
 public:
  explicit Text(TextFields fields, QWidget* parent = nullptr);
  explicit Text(const QString& text, std::optional<TextStyle> style = std::nullopt, QWidget* parent = nullptr);

  const TextFields& fields() const { return fields_; }
  QString text() const { return fields_.text; }
  void setText(const QString& text);
  void setStyle(std::optional<TextStyle> style);
  void setInheritedStyle(const TextStyle& style);
  TextStyle effectiveStyle() const;

  // The lines shown at `width` (after wrapping, the line limit and ellipsis).
  QStringList linesFor(double width) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  TextFields fields_;
  TextStyle inherited_;
};

}  // namespace kit
