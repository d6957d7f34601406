/*
 * The page is a function-local static, built on first call as `common`.
 */
#include "ui/shared/state/setting_state.h"

lumo::StateProvider<SettingType>& settingProvider() {
  static lumo::StateProvider<SettingType> p{[] { return SettingType::common; }};
  return p;
}
