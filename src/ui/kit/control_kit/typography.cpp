/*
 * Builds text styles whose font family depends on the locale, and gathers fifteen of them into a
 * shared theme. The locale and theme live in one function-local state; each style is built from
 * that locale on its first use and then kept for the life of the program. Call setLocale before
 * init and before any style is read, because later changes do not reach styles already built.
 */
#include "ui/kit/control_kit/typography.h"

namespace {

struct State {
  TextTheme theme;
  QString locale = QStringLiteral("zh_CN");
};

// Constructed on first call, so it is ready even when used from another static initialiser.
State& state() {
  static State s;
  return s;
}

TextStyle make(double size, int weight, double letterSpacing, double height) {
  TextStyle s;
  // The locale is read here, at the moment a style is built, and is not consulted again for that
  // style.
  s.family = Typography::fontFamilyFor(state().locale);
  s.size = size;
  s.weight = weight;
  s.letterSpacing = letterSpacing;
  s.height = height;
  return s;
}

}  // namespace

// Gives 15 once init has run, as init sets each of the styles listed here.
int TextTheme::count() const {
  int n = 0;
  for (const auto* s : {&displayLarge, &displayMedium, &displaySmall, &headlineLarge, &headlineMedium,
                        &headlineSmall, &titleLarge, &titleMedium, &titleSmall, &bodyLarge, &bodyMedium,
                        &bodySmall, &labelLarge, &labelMedium, &labelSmall})
    n += s->has_value() ? 1 : 0;
  return n;
}

// Matches the locale string exactly: "zh_CN" gets the SC face, while "zh" or "zh-CN" falls through
// to Noto Sans.
QString Typography::fontFamilyFor(const QString& locale) {
  if (locale == QLatin1String("zh_CN")) return QStringLiteral("Noto Sans CJK SC");
  if (locale == QLatin1String("zh_TW")) return QStringLiteral("Noto Sans CJK TC");
  if (locale == QLatin1String("ar_EG")) return QStringLiteral("Noto Naskh Arabic");
  return QStringLiteral("Noto Sans");
}

QString Typography::locale() { return state().locale; }
void Typography::setLocale(const QString& locale) { state().locale = locale; }

// Reading the accessors here builds these fifteen styles and so fixes their family. Running it
// again copies the same styles.
void Typography::init() {
  TextTheme t;
  t.displayLarge = displayLarge();
  t.displayMedium = displayMedium();
  t.displaySmall = displaySmall();
  t.headlineLarge = headlineLarge();
  t.headlineMedium = headlineMedium();
  t.headlineSmall = headlineSmall();
  t.titleLarge = titleLarge();
  t.titleMedium = titleMedium();
  t.titleSmall = titleSmall();
  t.bodyLarge = bodyLarge();
  t.bodyMedium = bodyMedium();
  t.bodySmall = bodySmall();
  t.labelLarge = labelLarge();
  t.labelMedium = labelMedium();
  t.labelSmall = labelSmall();
  // Assigned in place, so references obtained from theme() stay valid and see the new contents.
  state().theme = t;
}

const TextTheme& Typography::theme() { return state().theme; }

// Each accessor owns a static style, so the reference it returns never dangles during normal
// running.
#define LUMO_STYLE(name, size, weight, spacing, height) \
  const TextStyle& Typography::name() {                 \
    static const TextStyle s = make(size, weight, spacing, height); \
    return s;                                           \
  }
// The height is a multiple of the size: 57 x 1.12 gives a line of 63.84 pixels.
LUMO_STYLE(displayLarge, 57, 400, -0.25, 1.12)
LUMO_STYLE(displayMedium, 45, 400, 0, 1.16)
LUMO_STYLE(displaySmall, 36, 400, 0, 1.22)
LUMO_STYLE(headlineLarge, 32, 400, 0, 1.25)
LUMO_STYLE(headlineMedium, 28, 400, 0, 1.29)
LUMO_STYLE(headlineSmall, 24, 400, 0, 1.33)
LUMO_STYLE(titleLarge, 22, 400, 0, 1.27)
LUMO_STYLE(titleMedium, 16, 500, 0.15, 1.5)
LUMO_STYLE(titleSmall, 14, 500, 0.1, 1.43)
LUMO_STYLE(bodyLarge, 16, 400, 0.5, 1.5)
LUMO_STYLE(bodyMedium, 14, 400, 0.25, 1.43)
LUMO_STYLE(bodySmall, 12, 400, 0.4, 1.33)
LUMO_STYLE(labelLarge, 14, 500, 0.1, 1.43)
LUMO_STYLE(labelMedium, 12, 500, 0.5, 1.33)
LUMO_STYLE(labelSmall, 11, 500, 0.5, 1.45)
LUMO_STYLE(light, 12, 300, 0.4, 1.33)
LUMO_STYLE(regular, 14, 400, 0.25, 1.43)
LUMO_STYLE(medium, 16, 500, 0.15, 1.5)
LUMO_STYLE(bold, 20, 700, 0, 1.29)
LUMO_STYLE(black, 24, 900, 0, 1.25)
#undef LUMO_STYLE
