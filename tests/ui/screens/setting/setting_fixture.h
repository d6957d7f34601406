#pragma once

// The settings page in an offscreen window the size of the main window's
// page area, over a fresh settings file and documents folder. `shoot`
// saves what the window shows under build/screens/settings/ for a look.

#include "ui/shared/routers/router.h"
#include "foundation/storage.h"
#include "ui/kit/theme.h"
#include "ui/screens/shell/desktop.h"
#include "ui/screens/setting/setting_details.h"
#include "platform/documents_folder.h"
#include "ui/platform/folder_chooser.h"
#include "platform/url_opener.h"
#include "platform/key_store.h"
#include "playback/play_service.h"
#include "ui/shared/supply/radius.h"

#include "support/fixed_documents.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QUrl>
#include <QImage>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace lumo::test {

// Records what the program asks the desktop to open; opens nothing.
class RecordingOpener final : public platform::UrlOpener {
 public:
  RecordingOpener() { platform::setUrlOpener(this); }
  ~RecordingOpener() override { platform::setUrlOpener(nullptr); }
  bool canOpen(const QUrl& url) const override {
    return url.isLocalFile() ? QFileInfo(url.toLocalFile()).isDir() : platform::isWebLink(url);
  }
  bool open(const QUrl& url) override {
    opened.append(url);
    return true;
  }
  QList<QUrl> opened;
};

// Answers the folder chooser with `answer` (none: the user cancels).
class ScriptedChooser {
 public:
  explicit ScriptedChooser(std::optional<QString> answer) {
    platform::setFolderChooser([this](QWidget*) {
      ++asked;
      return this->answer;
    });
    this->answer = std::move(answer);
  }
  ~ScriptedChooser() { platform::setFolderChooser({}); }
  std::optional<QString> answer;
  int asked = 0;
};

class SettingFixture : public ::testing::Test {
 public:
  static constexpr QSize kPageArea{828, 704};

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    Shared::init(dir.filePath(QStringLiteral("settings.ini")));
    documents = dir.filePath(QStringLiteral("Documents"));
    QDir().mkpath(documents);
    platform::setDocumentsFolder(std::make_unique<FixedDocuments>(documents));
    platform::setKeyStore(platform::makeMemoryKeyStore());
    sVideoPath().set(documents + QStringLiteral("/videos"));
    play_service::configurePlayer({QStringLiteral("null")});
    sAnimateSpeed().set(0);
    radiusWidtProvider().set(radiusForIndex(sRadiusWidth().get()));
    settingProvider().set(SettingType::common);
    router().reset();
    useTheme(Brightness::light);
  }

  void TearDown() override {
    top.reset();
    // Page notifiers go once nothing watches them: the next test starts afresh.
    settle();
    play_service::disposePlayer();
  }

  static void useTheme(Brightness brightness) {
    Theme::instance().apply(themeFor(QColor(0x21, 0x96, 0xF3), brightness), false);
  }

  // Opens the settings page on `type`.
  void open(SettingType type) {
    settingProvider().set(type);
    top = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(top.get());
    layout->setContentsMargins(0, 0, 0, 0);
    page = new SettingDetails;
    layout->addWidget(page);
    top->resize(kPageArea);
    top->show();
    settle();
  }

  // Lets deferred rebuilds and layouts run.
  static void settle() {
    for (int i = 0; i < 5; ++i) QTest::qWait(10);
  }

  template <typename W = QWidget>
  W* find(const QString& name) const {
    return top->findChild<W*>(name);
  }

  // The widget's rectangle in the page's coordinates.
  QRect placeOf(const QWidget* w) const { return QRect(w->mapTo(page, QPoint(0, 0)), w->size()); }

  // Saves the window as build/screens/settings/<name>.png.
  QImage shoot(const QString& name) {
    settle();
    const QImage image = top->grab().toImage();
    const QString folder = qEnvironmentVariable("LUMO_BUILD_DIR") + QStringLiteral("/screens/settings");
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
  }

  QTemporaryDir dir;
  QString documents;
  std::unique_ptr<QWidget> top;
  SettingDetails* page = nullptr;
};

}  // namespace lumo::test
