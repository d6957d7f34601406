#pragma once

// The application theme: its inputs (a seed colour and a brightness), the
// switch that rebuilds the whole application, and `mainTheme`, which turns
// the inputs into the theme every screen paints with.
//
// The inputs are providers. The application root watches them (and
// `appStateProvider`) and rebuilds when one changes; after each rebuild it
// hands `mainTheme()` to `Theme::apply`, which moves the current theme to the
// new one over 200 ms. Controls read `Theme::scheme()` when they paint and
// repaint on `Theme::instance().changed`.
//
// UI thread only.

#include "foundation/material_color/scheme.h"
#include "foundation/material_color/swatch.h"
#include "foundation/app_state.h"
#include "foundation/state.h"
#include "ui/kit/control_kit/typography.h"

#include <QObject>
#include <QVariantAnimation>

#include <functional>
#include <optional>

enum class Brightness { light, dark };

// The nine colour choices of "colorMode"; index 4 (follow the cover) is blue
// until a cover has given a colour. Out-of-range indices give blue too.
const material_color::MaterialSwatch& colorForMode(int colorMode);
// "themeMode": 0 follows the system (nothing), 1 light, anything else dark.
std::optional<Brightness> brightnessForThemeMode(int themeMode);

// Auto-dispose state providers, made on first use from the settings.
lumo::StateProvider<material_color::MaterialSwatch>& colorProvider();
lumo::StateProvider<std::optional<Brightness>>& brightnessProvider();
// Carries no meaning in its value: flipping it rebuilds the application root.

// The host's light or dark appearance, as the platform's palette had it at
// the first call (before the application's palette follows the theme).
// Tests replace it.
Brightness platformBrightness();
void setPlatformBrightnessSource(std::function<Brightness()> source);

struct AppTheme {
  Brightness brightness = Brightness::light;
  material_color::ColorScheme scheme;
  TextTheme textTheme;
  bool operator==(const AppTheme&) const = default;
};

// The theme from the current provider values: the seed's tonal-spot scheme
// in the chosen (or the platform's) brightness, with Typography's text theme.
AppTheme mainTheme();
AppTheme themeFor(const QColor& seed, Brightness brightness);

// Calls `onChange` whenever an input of `mainTheme` or `appStateProvider`
// changes, until `context` is destroyed. The root uses this to rebuild.
void watchMainTheme(QObject* context, std::function<void()> onChange);

class Theme : public QObject {
  Q_OBJECT
 public:
  static Theme& instance();

  // The theme controls paint with; mid-animation a mix of old and new.
  static const AppTheme& current();
  static const material_color::ColorScheme& scheme() { return current().scheme; }
  static bool isDark() { return current().brightness == Brightness::dark; }

  // Moves to `theme`; animated over 200 ms unless `animate` is false.
  void apply(const AppTheme& theme, bool animate = true);
  static constexpr int animationMs = 200;

 Q_SIGNALS:
  void changed();

 private:
  Theme();
  AppTheme current_;
  AppTheme from_, to_;
  QVariantAnimation animation_;
};
