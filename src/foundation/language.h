#pragma once

// The interface language: the setting "language" ("中文" or "English"),
// the translators it installs, and the switch at run time.
//
// The program's texts are written in Chinese in the sources and go through
// tr()/QCoreApplication::translate; English comes from translations/lumo_en.ts,
// compiled at build time and embedded (":/i18n/lumo_en.qm"). For Chinese
// Qt's own texts (the folder chooser's "Look in", "Choose") come from Qt's
// qtbase_zh_CN.qm; a missing file only leaves Qt's dialogs in English.
// UI thread only.

#include "foundation/storage.h"

#include <QLocale>
#include <QString>
#include <QStringList>

namespace language {

inline const QString kChinese = QStringLiteral("中文");
inline const QString kEnglish = QStringLiteral("English");

// The choices in the order the settings row lists them.
const QStringList& choices();

// The stored setting; read it through `current()`, which maps a value that
// is no choice to 中文.
ReadWriteValue<QString>& setting();
QString current();

// The first start's choice: 中文 for a zh* system locale, else English.
QString forLocale(const QLocale& system);

// At start-up, before any widget: a store without the setting takes the
// system locale's choice; then the stored choice's translators go in.
void startUp(const QLocale& system = QLocale::system());

// Stores `choice` (unknown: 中文), installs its translators and flips
// `appStateProvider`, so the root rebuilds every screen in the new language.
void choose(const QString& choice);

// Installs the translators of `choice` in place of the previous ones.
// False when our English file could not be loaded.
bool install(const QString& choice);

// The locale widgets get for `choice` (numbers, Qt's own dialogs).
QLocale localeFor(const QString& choice);

}  // namespace language
