#pragma once

// `PluginSwitch`: the on/off control of one plugin kind, in the title row of
// the plugin setting page's account card.
//
// It reads the kind's on/off setting (`sAlistUsed` .. `sSubsonicUsed`) once,
// when it is made, and keeps that value until the page is rebuilt from
// scratch: a change made elsewhere meanwhile does not show. A turn writes
// only that one setting, through `plugin_switches::set`, which tells the
// screens that follow the switches (the home bar's 云服务 chip). A value
// outside the ten kinds reads false and writes nothing.
//
// UI thread only.

#include "database/enums.h"

#include <QWidget>

namespace kit {
class Switch;
}

class PluginSwitch : public QWidget {
  Q_OBJECT
 public:
  explicit PluginSwitch(PluginType type, QWidget* parent = nullptr);

  // The kind's on/off setting; false for a value outside the ten kinds.
  static bool initSwitch(PluginType type);
  // Writes the kind's on/off setting; nothing for a value outside the ten.
  static void changeSwitch(PluginType type, bool value);

  PluginType type() const { return type_; }
  bool value() const;
  kit::Switch* control() const { return switch_; }

 private:
  PluginType type_;
  kit::Switch* switch_;
};
