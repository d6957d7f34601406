#pragma once

// The fields of the kit's controls: what a screen configures, apart from how
// a control looks. The widgets of kit/material take these records and draw
// them with the current theme.
//
// Views handed in (`child`, `icon`, `label`, ...) are widgets; the control
// takes ownership of them. Colours left unset come from the theme's roles.

#include "ui/kit/control_kit/button_rules.h"
#include "ui/kit/control_kit/icons.h"
#include "ui/kit/control_kit/text_style.h"

#include <QColor>
#include <QMap>
#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

enum class BoxFit { fill, contain, cover, fitWidth, fitHeight, none, scaleDown };
enum class TextOverflow { clip, ellipsis, fade, visible };

// Minimum and maximum size; an unset maximum is unbounded.
struct BoxConstraints {
  double minWidth = 0, minHeight = 0;
  std::optional<double> maxWidth, maxHeight;
  bool operator==(const BoxConstraints&) const = default;
};

struct BoxDecoration {
  std::optional<QColor> color;
  std::optional<double> radius;
  std::optional<QColor> borderColor;
  double borderWidth = 0;
};

struct TextFields {
  QString text;                       // always shown as plain text
  std::optional<TextStyle> style;     // Typography::regular() when none
  Qt::Alignment textAlign = Qt::AlignLeft;
  TextOverflow overflow = TextOverflow::clip;
  std::optional<int> maxLines;
};

struct ContainerFields {
  std::optional<double> width, height;
  std::optional<BoxConstraints> constraints;
  QWidget* child = nullptr;
  std::optional<Qt::Alignment> alignment;
  std::optional<BoxDecoration> decoration;
  QMarginsF padding, margin;
  std::optional<QColor> color;
  std::optional<double> radius;
  bool useEffect = false;

  // Width/height, when either is given, replace `constraints` (see Container).
  BoxConstraints effectiveConstraints() const {
    if (width || height) {
      BoxConstraints c;
      c.minWidth = width.value_or(0);
      c.maxWidth = width;
      c.minHeight = height.value_or(0);
      c.maxHeight = height;
      return c;
    }
    return constraints.value_or(BoxConstraints{});
  }
};

struct ImageFields {
  QString src;
  QMap<QString, QString> httpHeaders;
  std::optional<IconData> icon;
  bool useEffect = false;
  BoxFit fit = BoxFit::contain;
  std::optional<QString> placeholder;
  std::function<void()> onTap;
  QWidget* child = nullptr;
  std::optional<QMarginsF> padding;
  std::optional<QColor> color;
  std::optional<QColor> backgroundColor;
  std::optional<double> radius;
  std::optional<double> width, height;
  std::optional<double> cacheWidth, cacheHeight;
  std::optional<int> durationMs;
  double angle = 0;  // radians; the round transport buttons turn their icon

  // Which picture a source string names, by the first rule that applies.
  enum class Kind { icon, placeholder, svg, network, asset, file };
  Kind kind() const {
    if (icon) return Kind::icon;
    if (src.isEmpty()) return Kind::placeholder;
    if (src.endsWith(QLatin1String(".svg"))) return Kind::svg;
    if (src.startsWith(QLatin1String("http"))) return Kind::network;
    if (src.startsWith(QLatin1String("assets"))) return Kind::asset;
    return Kind::file;
  }
};

struct ButtonFields {
  QWidget* child = nullptr;
  std::optional<QMarginsF> padding;
  std::optional<double> radius;
  std::optional<double> width, height;
  double gap = 4;
  ButtonAlign align = ButtonAlign::left;
  std::function<void()> onChoose;
  std::optional<QString> text;
  std::optional<TextStyle> style;
  QWidget* label = nullptr;
  QWidget* icon = nullptr;
  ButtonType type = ButtonType::simple;
  std::optional<QColor> backgroundColor, foregroundColor, overlayColor, shadowColor;
  std::function<void(bool)> onHover;

  bool hasLabel() const { return text.has_value() || label != nullptr; }
};

struct ListTileFields {
  QWidget* leading = nullptr;
  QWidget* title = nullptr;
  QWidget* subtitle = nullptr;
  QWidget* trailing = nullptr;
  bool dense = false;
  std::optional<double> radius;  // the tile's shape
  std::optional<QMarginsF> contentPadding;
  std::function<void()> onTap;
  std::function<void(bool)> onFocusChange;
  bool selected = false;
  std::optional<QColor> splashColor, selectedTileColor;
};
