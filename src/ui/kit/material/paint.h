#pragma once

// Drawing shared by the kit's widgets: rounded and stadium shapes, the soft
// shadow of a raised surface, state overlays, and the repaint on theme change.

#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include <optional>

class QPainter;
class QWidget;

namespace kit {

// A rounded rectangle of `radius`, or a stadium (fully rounded ends) when none.
QPainterPath shapePath(const QRectF& rect, std::optional<double> radius);
// The shadow of a Material surface at `elevation` (0 draws nothing).
void paintShadow(QPainter& p, const QPainterPath& shape, double elevation, const QColor& shadow);
// `c` with its alpha multiplied by `opacity`.
QColor withOpacity(QColor c, double opacity);
// The tint a Material 3 surface gets at `elevation` from its tint colour.
QColor tinted(const QColor& surface, const QColor& tint, double elevation);
// Repaints `w` whenever the theme changes.
void followTheme(QWidget* w);

}  // namespace kit
