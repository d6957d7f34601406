#pragma once

// Pieces shared by the settings pages: the two row builders every category
// page lays its rows out with, and boxes and texts whose colours follow the
// theme while it animates (they read `Theme::scheme()` when they paint).
//
// UI thread only. Every builder hands back a new widget the caller's layout
// takes over.

#include "foundation/material_color/scheme.h"
#include "ui/kit/control_kit/text_style.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace kit {
class Text;
}

namespace setting {

using SchemeColor = std::function<QColor(const material_color::ColorScheme&)>;

// The theme's secondary container, or its secondary colour when the scheme
// has none: the tint of the settings cards and grid lines.
QColor secondaryContainer(const material_color::ColorScheme& scheme);

// The maker's name as the settings and about pages show it: the setting
// as stored, its default ("开发者") in the interface's language.
QString makerName();

// A rounded box painted from the theme at paint time: `fill` (none: no
// fill) and a `borderWidth` outline in `border`. Its child fills it inside
// `padding`.
class ThemedBox : public QWidget {
  Q_OBJECT
 public:
  ThemedBox(SchemeColor fill, double radius, QWidget* parent = nullptr);
  void setBorder(SchemeColor border, double width);
  void setChild(QWidget* child, QMargins padding = {});
  // Paint-time colours, for tests.
  QColor fillColor() const;
  double radius() const { return radius_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  SchemeColor fill_, border_;
  double radius_ = 0, borderWidth_ = 0;
};

// Children in runs from left to right, `spacing` between them and between
// runs; a child that does not fit starts the next run.
class Wrap : public QWidget {
  Q_OBJECT
 public:
  explicit Wrap(double spacing, QWidget* parent = nullptr);
  void addWidget(QWidget* child);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  int place(int width, bool apply) const;
  QList<QWidget*> children_;
  int spacing_;
};

// A kit text whose colour comes from the theme and follows it.
kit::Text* themedText(const QString& text, const TextStyle& style, SchemeColor color);

// A row: `title` in the setting title style, a flexible space, `control`;
// 16 below the row. `title` is a source text of the context "Settings"
// (QT_TRANSLATE_NOOP): shown translated, and the row is named "row:<title>".
QWidget* menuEntry(const char* title, QWidget* control);

// A row: `title` in the setting title style, then `children` in order; a
// null child stands for a flexible space. 16 below the row.
QWidget* menuLeading(const char* title, const QList<QWidget*>& children);

// A frameless vertical scroll area over `content` (may be null, see
// QScrollArea::setWidget) that paints no background of its own.
QScrollArea* clearScrollArea(QWidget* content);
// Hands `content` to a scroll area made by clearScrollArea.
void setScrollContent(QScrollArea* area, QWidget* content);

// The kit's simple (raised) button with a text, rounded at half the app
// radius, named `name`.
QWidget* simpleButton(const QString& text, std::function<void()> onTap, const QString& name);

// `child` in a box `width` wide (and `height` high, when given) with
// `padding` inside.
QWidget* sizedBox(QWidget* child, int width, std::optional<int> height = std::nullopt, QMargins padding = {});

// A category page's scrolling column: `content` at the top with `left` and
// `top` of inner space, faded in as every page is (no fade at animation
// speed 0). It scrolls when the window is too short for it.
QWidget* scrollingPage(QWidget* content, int left, int top);

}  // namespace setting
