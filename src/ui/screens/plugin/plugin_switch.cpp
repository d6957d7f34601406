/*
 * Wraps one kit::Switch that starts from the stored setting. A turn changes the control first and
 * then the setting of type_; nothing here carries a later change of the setting back.
 */
#include "ui/screens/plugin/plugin_switch.h"

#include "sources/plugin_switches.h"
#include "ui/kit/material/switch.h"

#include <QHBoxLayout>

bool PluginSwitch::initSwitch(PluginType type) { return plugin_switches::isOn(type); }

void PluginSwitch::changeSwitch(PluginType type, bool value) { plugin_switches::set(type, value); }

PluginSwitch::PluginSwitch(PluginType type, QWidget* parent)
    : QWidget(parent), type_(type), switch_(new kit::Switch(initSwitch(type), {})) {
  setObjectName(QStringLiteral("PluginSwitch"));
  switch_->setScale(0.9);
  switch_->setOnChanged([this](bool value) {
    // The local value is the switch's own; the setting follows it.
    switch_->setValue(value);
    changeSwitch(type_, value);
  });
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  // The stretch takes the spare width and so keeps the control at the right.
  row->addStretch(1);
  row->addWidget(switch_, 0, Qt::AlignRight | Qt::AlignVCenter);
}

bool PluginSwitch::value() const { return switch_->value(); }
