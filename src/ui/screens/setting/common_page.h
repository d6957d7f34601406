#pragma once

// `CommonPage`, the settings category "通用信息": the interface language,
// light or dark appearance, theme colour, music language, sound quality,
// animation speed and corner radius. Language, appearance, colour,
// animation speed and radius are stored and take effect at once (a new
// language rebuilds every screen); music language and quality only live
// while the page is open (`Common` is dropped when the page goes).
//
// UI thread only.

#include "foundation/state.h"

#include <QString>
#include <QStringList>
#include <QWidget>

namespace common_page {
extern const QStringList appearances;
extern const QStringList musicLanguages;
extern const QStringList musicQualities;
extern const QStringList animateSpeeds;
extern const QStringList radiusWidths;
}  // namespace common_page

// What the drop-downs show. The state flips on every change only so that
// the page rebuilds.
class Common : public lumo::StateNotifier<bool> {
 public:
  Common();
  QString languageText, appearanceText, musicLanguageText, musicQualityText, animateSpeedText, radiusWidthText;

  void changeLanguage(const QString& text);
  void changeMusicLanguage(const QString& text);
  void changeMusicQuality(const QString& text);
  // Stores "themeMode" and sets the theme's brightness.
  void changeAppearance(int index);
  void changeAnimateSpeed(int index);
  // Stores "radiusWidth" and sets the app-wide radius.
  void changeRadiusWidth(int index);

 private:
  void flip() { setState(!state()); }
};

lumo::Provider<Common>& commonProvider();

// Stores "colorMode" and seeds the theme: the colour at once, or for 4 the
// colour of the playing cover once it is read (the seed stays when it
// cannot be).
void chooseThemeColour(int index);

class CommonPage : public QWidget {
  Q_OBJECT
 public:
  explicit CommonPage(QWidget* parent = nullptr);
};
