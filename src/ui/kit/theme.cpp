/*
 * Works out the application's theme from the stored settings and fades the running theme into a
 * new one. The stored colour and mode seed two providers, and mainTheme() combines their values
 * into a complete theme. Theme::apply() takes such a theme, moves the shared current theme towards
 * it and signals each step, so listeners can read the mix from current() and redraw.
 */
#include "ui/kit/theme.h"

#include "foundation/storage.h"

#include <QGuiApplication>
#include <QPalette>

using material_color::MaterialSwatch;
namespace Swatches = material_color::Swatches;

const MaterialSwatch& colorForMode(int colorMode) {
  switch (colorMode) {
    case 0: return Swatches::red();
    case 1: return Swatches::yellow();
    case 2: return Swatches::green();
    case 3: return Swatches::blue();
    case 5: return Swatches::purple();
    case 6: return Swatches::indigo();
    case 7: return Swatches::brown();
    case 8: return Swatches::grey();
    default: return Swatches::blue();  // 4: blue until the cover gives a colour
  }
}

// No value means "follow the platform". Any number other than 0 and 1 gives dark.
std::optional<Brightness> brightnessForThemeMode(int themeMode) {
  if (themeMode == 0) return std::nullopt;
  return themeMode == 1 ? Brightness::light : Brightness::dark;
}

lumo::StateProvider<MaterialSwatch>& colorProvider() {
  static lumo::StateProvider<MaterialSwatch> p([] { return colorForMode(sColorMode().get()); },
                                               lumo::Disposal::autoDispose);
  return p;
}

lumo::StateProvider<std::optional<Brightness>>& brightnessProvider() {
  static lumo::StateProvider<std::optional<Brightness>> p(
      [] { return brightnessForThemeMode(sThemeMode().get()); }, lumo::Disposal::autoDispose);
  return p;
}

namespace {
std::function<Brightness()>& brightnessSource() {
  // Empty until a source is set, and calling an empty std::function throws, so callers test it
  // first.
  static std::function<Brightness()> f;
  return f;
}
}  // namespace

Brightness platformBrightness() {
  // An installed source is asked on every call and takes precedence over the cached desktop value.
  if (brightnessSource()) return brightnessSource()();
  // Qt 6.4 has no colour-scheme hint; the platform palette's window colour
  // tells a dark desktop from a light one. Read once: the application's
  // palette is the theme's own afterwards (kit::followThemeInApplication),
  // which would only echo the last theme.
  static const Brightness desktop = [] {
    // Lightness runs from 0 to 255, so a window grey of 48 counts as dark and one of 240 as light.
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightness() < 128 ? Brightness::dark : Brightness::light;
  }();
  return desktop;
}

void setPlatformBrightnessSource(std::function<Brightness()> source) { brightnessSource() = std::move(source); }

AppTheme themeFor(const QColor& seed, Brightness brightness) {
  AppTheme t;
  t.brightness = brightness;
  t.scheme = material_color::tonalSpotScheme(seed.rgba(), brightness == Brightness::dark);
  t.textTheme = Typography::theme();
  return t;
}

AppTheme mainTheme() {
  // The argument of value_or is evaluated even when a brightness is set, so platformBrightness()
  // runs on every call.
  const Brightness b = brightnessProvider().read().value_or(platformBrightness());
  return themeFor(colorProvider().read().primary, b);
}

// The new values are dropped: the callback only learns that something changed and has to read the
// theme again. Two providers changing together cause two calls.
void watchMainTheme(QObject* context, std::function<void()> onChange) {
  colorProvider().watch(context, [onChange](const MaterialSwatch&) { onChange(); });
  brightnessProvider().watch(context, [onChange](const std::optional<Brightness>&) { onChange(); });
  appStateProvider().watch(context, [onChange](bool) { onChange(); });
}

Theme::Theme() {
  // All three start equal, so current() gives a complete theme before the first apply().
  current_ = to_ = from_ = themeFor(Swatches::blue().primary, Brightness::light);
  animation_.setDuration(animationMs);
  animation_.setStartValue(0.0);
  animation_.setEndValue(1.0);
  animation_.setEasingCurve(QEasingCurve::Linear);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    const double t = v.toDouble();
    current_.scheme = material_color::ColorScheme::lerp(from_.scheme, to_.scheme, t);
    // Brightness has no in-between value, so it flips halfway through the fade.
    current_.brightness = t < 0.5 ? from_.brightness : to_.brightness;
    current_.textTheme = to_.textTheme;
    Q_EMIT changed();
  });
  connect(&animation_, &QVariantAnimation::finished, this, [this] {
    // The exact target replaces the last mix, so the equality test in apply() can recognise a
    // settled theme.
    current_ = to_;
    Q_EMIT changed();
  });
}

Theme& Theme::instance() {
  static Theme* t = new Theme;  // lives for the process; never destroyed after QApplication
  return *t;
}

const AppTheme& Theme::current() { return instance().current_; }

void Theme::apply(const AppTheme& theme, bool animate) {
  // Skipped only when the theme is both the target and fully shown; the same target in mid-fade
  // starts a new fade from the present mix.
  if (theme == to_ && animation_.state() != QAbstractAnimation::Running && current_ == theme) return;
  // Stopped before the end points change, because the value handler reads both.
  animation_.stop();
  // Starting from what is shown avoids a jump when a fade is interrupted.
  from_ = current_;
  to_ = theme;
  if (!animate) {
    current_ = to_;
    Q_EMIT changed();
    return;
  }
  animation_.start();
}
