#pragma once

// Drawing shared by the kit's widgets: rounded and stadium shapes, the soft
// shadow of a raised surface, state overlays, and the repaint on theme change.

#include <QColor>
#include <QImage>
#include <QList>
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
// The contrast ratio of two opaque colours (1 to 21), as WCAG measures it.
double contrastRatio(const QColor& a, const QColor& b);
// Of `candidates`, the one that stands out best from every colour of
// `backdrop` (the largest smallest contrast); the first on a tie.
QColor mostLegible(const QList<QColor>& candidates, const QList<QColor>& backdrop);
// The mean colour of `image` (opaque black when it is empty).
QColor meanColor(const QImage& image);
// Repaints `w` whenever the theme changes.
void followTheme(QWidget* w);

}  // namespace kit
