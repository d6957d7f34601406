/*
 * Stores Chinese as the interface language in an INI file, syncing so later readers find it.
 */
#include "support/fresh_profile.h"

#include "foundation/language.h"

#include <QSettings>

namespace lumo::test {

void pinInterfaceLanguage(const QString& settingsFile) {
  QSettings settings(settingsFile, QSettings::IniFormat);
  settings.setValue(language::setting().key(), language::kChinese);
  settings.sync();
}

}  // namespace lumo::test
