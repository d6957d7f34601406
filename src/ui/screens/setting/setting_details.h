#pragma once

// `SettingDetails`: the page of the route "setting". A header card with the
// maker, a column of the six categories, and beside it the chosen
// category's page (`settingProvider`). The category pages are built anew
// on every choice; the plugin page reaches the right edge, the others keep
// a gap there.
//
// UI thread only.

#include "ui/shared/state/setting_state.h"

#include <QString>
#include <QWidget>

class SettingDetails : public QWidget {
  Q_OBJECT
 public:
  explicit SettingDetails(QWidget* parent = nullptr);

  // The page for a category. The plugin category shows the page registered
  // as "PluginPage" when there is one.
  static QWidget* settingContent(SettingType type);
  // Registers the page under "SettingDetails" in the page registry.
  static void registerPage();

  static QString label(SettingType type);
  static constexpr int kHeaderHeight = 98;

 protected:
  void paintEvent(QPaintEvent*) override;
};

// One category entry of the column.
QWidget* SettingButton(SettingType type);
