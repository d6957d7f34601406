/*
 * Translates a colour scheme into the palette of plain Qt widgets and keeps the application's
 * palette in step with it. The installing function does its work once: it reads the platform
 * brightness, sets the font, connects to the theme's change signal and applies the palette
 * straight away. The font is not set again on later changes.
 */
#include "ui/kit/material/app_theme.h"

#include "ui/kit/theme.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/kit/material/paint.h"

#include <QApplication>
#include <QWidget>

namespace kit {

QPalette paletteFor(const material_color::ColorScheme& s) {
  QPalette p;
  // Inactive windows get the active colours, so plain widgets do not change their look when their
  // window loses focus.
  const auto set = [&p](QPalette::ColorRole role, const QColor& active, const QColor& disabled) {
    p.setColor(QPalette::Active, role, active);
    p.setColor(QPalette::Inactive, role, active);
    p.setColor(QPalette::Disabled, role, disabled);
  };
  const QColor faded = withOpacity(s.onSurface, 0.38);
  set(QPalette::Window, s.surface, s.surface);
  set(QPalette::WindowText, s.onSurface, faded);
  set(QPalette::Base, s.surfaceContainerLowest, s.surfaceContainerLowest);
  set(QPalette::AlternateBase, s.surfaceContainerLow, s.surfaceContainerLow);
  set(QPalette::Text, s.onSurface, faded);
  set(QPalette::PlaceholderText, s.onSurfaceVariant, faded);
  set(QPalette::Button, s.surfaceContainerLow, withOpacity(s.onSurface, 0.12));
  set(QPalette::ButtonText, s.primary, faded);
  set(QPalette::BrightText, s.error, s.error);
  set(QPalette::Highlight, s.primary, withOpacity(s.onSurface, 0.12));
  set(QPalette::HighlightedText, s.onPrimary, faded);
  set(QPalette::Link, s.primary, faded);
  set(QPalette::LinkVisited, s.tertiary, faded);
  set(QPalette::ToolTipBase, s.inverseSurface, s.inverseSurface);
  set(QPalette::ToolTipText, s.onInverseSurface, s.onInverseSurface);
  // The bevel shades of Qt's styles, from the outline roles.
  set(QPalette::Light, s.surfaceBright, s.surfaceBright);
  set(QPalette::Midlight, s.surfaceContainerHigh, s.surfaceContainerHigh);
  set(QPalette::Mid, s.outlineVariant, s.outlineVariant);
  set(QPalette::Dark, s.outline, s.outline);
  set(QPalette::Shadow, s.shadow, s.shadow);
  return p;
}

void followThemeInApplication() {
  static bool installed = false;
  // A call made before the application object exists returns without setting the flag, so a later
  // call can still install.
  if (installed || !qApp) return;
  installed = true;
  // The desktop's own brightness is read before the palette becomes ours.
  platformBrightness();
  QApplication::setFont(Typography::bodyMedium().font());
  const auto follow = [] {
    QApplication::setPalette(paletteFor(Theme::scheme()));
    // Painters that read the scheme themselves and were not told by a
    // palette change repaint too.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) w->update();
  };
  // With `qApp` as the context, the connection ends when the application object is destroyed.
  QObject::connect(&Theme::instance(), &Theme::changed, qApp, follow);
  // The signal reports later changes alone, so the current scheme is applied by hand here.
  follow();
}

}  // namespace kit
