#pragma once

#include "foundation/state.h"

// The settings pages (common "通用信息", meta "音源数据", cache "下载缓存",
// plugin "插件中心", hotkey "快捷操作", about "关于信息").
enum class SettingType { common, meta, cache, plugin, hotkey, about };

// The settings page the settings screens show. Kept for the whole run.
lumo::StateProvider<SettingType>& settingProvider();
