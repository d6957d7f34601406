#include "foundation/language.h"

#include "foundation/app_state.h"
#include "foundation/log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace language {

namespace {

// Ours and Qt's, replaced together on every switch.
std::unique_ptr<QTranslator>& ours() {
  static std::unique_ptr<QTranslator> t;
  return t;
}

std::unique_ptr<QTranslator>& qts() {
  static std::unique_ptr<QTranslator> t;
  return t;
}

void drop(std::unique_ptr<QTranslator>& t) {
  if (!t) return;
  QCoreApplication::removeTranslator(t.get());
  t.reset();
}

QString known(const QString& value) { return choices().contains(value) ? value : kChinese; }

}  // namespace

const QStringList& choices() {
  static const QStringList list{kChinese, kEnglish};
  return list;
}

ReadWriteValue<QString>& setting() {
  static ReadWriteValue<QString> value(QStringLiteral("language"), kChinese);
  return value;
}

QString current() { return known(setting().get()); }

QString forLocale(const QLocale& system) { return system.language() == QLocale::Chinese ? kChinese : kEnglish; }

void startUp(const QLocale& system) {
  if (!Shared::contains(setting().key())) setting().set(forLocale(system));
  install(current());
}

bool install(const QString& choice) {
  drop(ours());
  drop(qts());
  if (known(choice) == kEnglish) {
    auto t = std::make_unique<QTranslator>();
    if (!t->load(QStringLiteral(":/i18n/lumo_en.qm"))) {
      Log::e("language: the embedded English translation does not load");
      return false;
    }
    QCoreApplication::installTranslator(t.get());
    ours() = std::move(t);
    return true;
  }
  auto t = std::make_unique<QTranslator>();
  if (t->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
              QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(t.get());
    qts() = std::move(t);
  } else {
    Log::d("language: Qt's Chinese translation is not installed; its dialogs stay in English");
  }
  return true;
}

void choose(const QString& choice) {
  const QString value = known(choice);
  setting().set(value);
  install(value);
  appStateProvider().set(!appStateProvider().read());
}

QLocale localeFor(const QString& choice) {
  return known(choice) == kEnglish ? QLocale(QLocale::English, QLocale::UnitedStates)
                                   : QLocale(QLocale::Chinese, QLocale::China);
}

}  // namespace language
