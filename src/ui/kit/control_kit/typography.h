#pragma once

// The kit's type scale: the fifteen roles of the Material 3 type scale plus
// five named weights (light, regular, medium, bold, black).
//
// The family follows the locale ("zh_CN" in this program). The original
// faces are not packaged for this system; the Noto CJK faces of Debian's
// fonts-noto-cjk stand in, with the scale and weights unchanged. Each style
// is made once, on first use, with the locale of that moment. `init()` builds
// the text theme the application theme uses; before it runs the theme is empty.
// UI thread only.

#include "ui/kit/control_kit/text_style.h"

#include <QString>

#include <optional>

struct TextTheme {
  std::optional<TextStyle> displayLarge, displayMedium, displaySmall;
  std::optional<TextStyle> headlineLarge, headlineMedium, headlineSmall;
  std::optional<TextStyle> titleLarge, titleMedium, titleSmall;
  std::optional<TextStyle> bodyLarge, bodyMedium, bodySmall;
  std::optional<TextStyle> labelLarge, labelMedium, labelSmall;
  int count() const;
  bool operator==(const TextTheme&) const = default;
};

class Typography {
 public:
  // Start-up calls this once; builds `theme()` from the fifteen scale styles.
  static void init();
  static const TextTheme& theme();

  static QString locale();
  static void setLocale(const QString& locale);  // tests only; the program never changes it
  static QString fontFamilyFor(const QString& locale);

  static const TextStyle& displayLarge();
  static const TextStyle& displayMedium();
  static const TextStyle& displaySmall();
  static const TextStyle& headlineLarge();
  static const TextStyle& headlineMedium();
  static const TextStyle& headlineSmall();
  static const TextStyle& titleLarge();
  static const TextStyle& titleMedium();
  static const TextStyle& titleSmall();
  static const TextStyle& bodyLarge();
  static const TextStyle& bodyMedium();
  static const TextStyle& bodySmall();
  static const TextStyle& labelLarge();
  static const TextStyle& labelMedium();
  static const TextStyle& labelSmall();
  static const TextStyle& light();
  static const TextStyle& regular();
  static const TextStyle& medium();
  static const TextStyle& bold();
  static const TextStyle& black();
};
