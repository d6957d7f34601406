// The theme's inputs and mainTheme: colour choices, brightness modes, the
// rebuild switch and the 200 ms theme animation.

#include "foundation/storage.h"
#include "ui/kit/theme.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives each test its own settings file and a brightness for the system that the test sets by
// assigning `platform`. The providers outlive a test, so SetUp also drops the colour and the
// brightness they hold.
class ThemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Shared::init(dir.filePath(QStringLiteral("settings.ini")));
    // The source reads the member whenever it is asked, so a test may change `platform` at any
    // time. It captures the fixture, which is why TearDown replaces it before the fixture goes
    // away.
    setPlatformBrightnessSource([this] { return platform; });
    // Providers are process-wide: start each test from fresh notifiers.
    colorProvider().invalidate();
    brightnessProvider().invalidate();
  }
  void TearDown() override { setPlatformBrightnessSource({}); }
  QTemporaryDir dir;
  Brightness platform = Brightness::light;
};

TEST_F(ThemeTest, ColorModeIndexesTheNineChoices) {
  // Mode 4 follows the cover and gives blue here, the same seed as mode 3. The numbers outside 0
  // to 8, here 9 and -1, fall back to blue as well.
  const struct {
    int mode;
    QRgb seed;
  } cases[] = {{0, 0xFFF44336}, {1, 0xFFFFEB3B}, {2, 0xFF4CAF50}, {3, 0xFF2196F3}, {4, 0xFF2196F3},
               {5, 0xFF9C27B0}, {6, 0xFF3F51B5}, {7, 0xFF795548}, {8, 0xFF9E9E9E}, {9, 0xFF2196F3}, {-1, 0xFF2196F3}};
  for (const auto& c : cases) EXPECT_EQ(colorForMode(c.mode).primary, QColor::fromRgba(c.seed)) << c.mode;
}

TEST_F(ThemeTest, StoredYellowIsTheSeedAfterARestart) {
  sColorMode().set(1);
  // The restart is played through: sync() writes the setting out, init() opens the same file
  // again, and invalidate() makes the provider work its colour out afresh instead of returning the
  // one it holds.
  Shared::sync();
  Shared::init(dir.filePath(QStringLiteral("settings.ini")));
  colorProvider().invalidate();
  EXPECT_EQ(colorProvider().read().primary, QColor(0xFFFFEB3B));
  EXPECT_EQ(mainTheme().scheme, themeFor(QColor(0xFFFFEB3B), Brightness::light).scheme);
}

TEST_F(ThemeTest, FollowTheCoverWithNothingPlayingIsBlue) {
  sColorMode().set(4);
  colorProvider().invalidate();
  EXPECT_EQ(colorProvider().read().primary, QColor(0xFF2196F3));
}

TEST_F(ThemeTest, ThemeModeMapsToBrightness) {
  // Mode 0 names no brightness and leaves the choice to the system. Mode 1 is light, and a stored
  // number beyond the known modes, here 7, counts as dark.
  EXPECT_EQ(brightnessForThemeMode(0), std::nullopt);
  EXPECT_EQ(brightnessForThemeMode(1), Brightness::light);
  EXPECT_EQ(brightnessForThemeMode(2), Brightness::dark);
  EXPECT_EQ(brightnessForThemeMode(7), Brightness::dark);
}

TEST_F(ThemeTest, DarkModeIgnoresTheSystemAndSystemModeFollowsIt) {
  sThemeMode().set(2);
  brightnessProvider().invalidate();
  platform = Brightness::light;
  EXPECT_EQ(mainTheme().brightness, Brightness::dark);
  EXPECT_TRUE(mainTheme().scheme.dark);

  sThemeMode().set(0);
  brightnessProvider().invalidate();
  platform = Brightness::dark;
  EXPECT_EQ(mainTheme().brightness, Brightness::dark);
  // No invalidate() here, unlike after a change of the stored mode: in system mode a change of the
  // platform's brightness must show in the next mainTheme() by itself.
  platform = Brightness::light;
  EXPECT_EQ(mainTheme().brightness, Brightness::light);
}

TEST_F(ThemeTest, MainThemeCarriesTheTypographyTextTheme) {
  // The text theme has no styles before init(), so the count of 15 depends on this call.
  Typography::init();
  EXPECT_EQ(mainTheme().textTheme.count(), 15);
  EXPECT_EQ(*mainTheme().textTheme.titleLarge, Typography::titleLarge());
}

TEST_F(ThemeTest, ChangingAnyInputOrTheAppStateCallsTheRebuild) {
  QObject root;
  int rebuilds = 0;
  watchMainTheme(&root, [&] { ++rebuilds; });
  colorProvider().set(material_color::Swatches::green());
  EXPECT_EQ(rebuilds, 1);
  brightnessProvider().set(Brightness::dark);
  EXPECT_EQ(rebuilds, 2);
  // The state is flipped from whatever an earlier test left, so this set() is a real change.
  appStateProvider().set(!appStateProvider().read());
  EXPECT_EQ(rebuilds, 3);
}

TEST_F(ThemeTest, ApplyMovesToTheNewThemeOverTwoHundredMilliseconds) {
  auto& theme = Theme::instance();
  const AppTheme light = themeFor(QColor(0xFF2196F3), Brightness::light);
  const AppTheme dark = themeFor(QColor(0xFFF44336), Brightness::dark);
  // Applied without animation, the light theme is current at once and gives the move below a known
  // start.
  theme.apply(light, false);
  ASSERT_EQ(Theme::current(), light);
  EXPECT_EQ(Theme::animationMs, 200);

  QSignalSpy changed(&theme, &Theme::changed);
  theme.apply(dark);
  // Part-way, the surface lies between the two themes' surfaces.
  bool sawMix = false;
  QElapsedTimer t;
  t.start();
  // Ends when the scheme has arrived, not after a fixed time, so a slow machine still passes; five
  // seconds bound a move that never ends. The short turns of the loop leave room to look at the
  // surface between steps.
  while (Theme::current().scheme != dark.scheme && t.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const QColor s = Theme::scheme().surface;
    if (s != light.scheme.surface && s != dark.scheme.surface) sawMix = true;
  }
  EXPECT_EQ(Theme::current(), dark);
  EXPECT_TRUE(sawMix);
  // At least one step on the way and the arrival are each announced.
  EXPECT_GE(changed.count(), 2);
}

}  // namespace
