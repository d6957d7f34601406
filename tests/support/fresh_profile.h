#pragma once

// What a fresh profile of the tests holds before the program first reads it.

#include <QString>

namespace lumo::test {

// Stores the interface language a test profile starts in, 中文, in the
// settings file `settingsFile` (created when missing). A first start
// without it would follow the machine's locale, so every fresh profile of
// the tests (the process's own and the programs the tests start) holds it;
// a test about that first choice removes it.
void pinInterfaceLanguage(const QString& settingsFile);

}  // namespace lumo::test
