#include "ui/screens/plugin/plugin_switch.h"

#include "foundation/storage.h"
#include "ui/kit/material/switch.h"

#include <QHBoxLayout>

namespace {

ReadWriteValue<bool>* usedSetting(PluginType type) {
  switch (type) {
    case PluginType::alist: return &sAlistUsed();
    case PluginType::webdav: return &sWebDAVUsed();
    case PluginType::baidu: return &sBaiduUsed();
    case PluginType::aliyun: return &sAliyunUsed();
    case PluginType::pan123: return &sPan123Used();
    case PluginType::quark: return &sQuarkUsed();
    case PluginType::jellyfin: return &sJellyfinUsed();
    case PluginType::navidrome: return &sNavidromeUsed();
    case PluginType::emby: return &sEmbyUsed();
    case PluginType::subsonic: return &sSubsonicUsed();
  }
  return nullptr;
}

}  // namespace

bool PluginSwitch::initSwitch(PluginType type) {
  const auto* setting = usedSetting(type);
  return setting && setting->get();
}

void PluginSwitch::changeSwitch(PluginType type, bool value) {
  if (auto* setting = usedSetting(type)) setting->set(value);
}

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
  row->addStretch(1);
  row->addWidget(switch_, 0, Qt::AlignRight | Qt::AlignVCenter);
}

bool PluginSwitch::value() const { return switch_->value(); }
