#pragma once

// The plugin screens offscreen over a fresh settings file, with a recording
// URL opener, recorded toasts (the app's and the sources'), and a fake
// cloud drive in every cloud kind's dispatcher seam.

#include "foundation/failure.h"
#include "foundation/storage.h"
#include "foundation/toast.h"
#include "sources/plugin_item.h"
#include "sources/plugin_path.h"
#include "sources/plugin_service.h"
#include "sources/source_toast.h"
#include "ui/kit/theme.h"
#include "ui/shared/routers/router.h"
#include "ui/shared/supply/radius.h"

#include "support/filled_seams.h"
#include "support/wait_until.h"
#include "ui/screens/setting/setting_fixture.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lumo::test {

// A cloud drive that records what the dispatcher asks and answers from a
// folder table; a browse of an unknown folder fails, one of "hang" never answers.
class FakeDrive final : public CloudDriveService {
 public:
  QCoro::Task<> login(QMap<QString, QString> form) override {
    logins << form;
    if (loginFailure) throw *loginFailure;
    co_return;
  }
  QCoro::Task<> logout() override {
    ++logouts;
    if (onLogout) onLogout();
    co_return;
  }
  QCoro::Task<> init() override { co_return; }
  QCoro::Task<BrowseItems> browse(QString path) override {
    browsed << path;
    if (!folders.contains(path)) throw std::runtime_error(("no folder " + path).toStdString());
    co_return folders.value(path);
  }
  QCoro::Task<> scanItems(QString path) override {
    scans << path;
    co_return;
  }
  QCoro::Task<> scanTracklistItems(QString path) override {
    tracklistScans << path;
    co_return;
  }

  QList<QMap<QString, QString>> logins;
  // What a login fails with; none: it succeeds.
  std::optional<failure::Error> loginFailure;
  int logouts = 0;
  // What a real drive's logout does besides (clearing its user provider).
  std::function<void()> onLogout;
  QStringList browsed, scans, tracklistScans;
  QMap<QString, BrowseItems> folders;
};

class PluginFixture : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    Shared::init(dir.filePath(QStringLiteral("settings.ini")));
    // The database (a scan empties a list first) lives under these documents.
    QDir().mkpath(dir.filePath(QStringLiteral("Documents")));
    platform::setDocumentsFolder(std::make_unique<FixedDocuments>(dir.filePath(QStringLiteral("Documents"))));
    platform::setKeyStore(platform::makeMemoryKeyStore());
    sAnimateSpeed().set(0);
    radiusWidtProvider().set(radiusForIndex(sRadiusWidth().get()));
    Theme::instance().apply(themeFor(QColor(0x21, 0x96, 0xF3), Brightness::light), false);
    router().reset();
    for (int i = 0; i <= int(PluginType::quark); ++i) seams.fill(plugin_service::driveOf(PluginType(i)), &drive);
    previousToast = source_toast::setHandler([this](const QString& t) { toasts << t; });
    QObject::connect(&Toast::hub(), &Toast::Hub::message, &toastContext,
                     [this](const Toast::Message& m) { appToasts << m.text; });
    for (int i = 0; i < 10; ++i) userProvider(PluginType(i)).set(std::nullopt);
    for (int i = 0; i <= int(PluginType::quark); ++i) chooseProvider(PluginType(i)).set(QStringLiteral("/"));
    pluginPathProvider().notifier().init();
    pluginProvider().set(std::nullopt);
  }
  void TearDown() override {
    top.reset();
    settle();
    source_toast::setHandler(previousToast);
    for (int i = 0; i < 10; ++i) userProvider(PluginType(i)).set(std::nullopt);
  }

  // Shows `w` in an offscreen window of `size`.
  template <typename W>
  W* show(W* w, QSize size = {828, 640}) {
    top = std::make_unique<QWidget>();
    w->setParent(top.get());
    w->resize(size);
    top->resize(size);
    top->show();
    settle();
    return w;
  }

  static void settle() {
    for (int i = 0; i < 5; ++i) QTest::qWait(5);
  }

  static PluginItem official(PluginType type) { return officialItems().at(int(type)); }

  QTemporaryDir dir;
  FilledSeams seams;
  FakeDrive drive;
  RecordingOpener opener;
  QStringList toasts, appToasts;
  QObject toastContext;
  source_toast::Handler previousToast;
  std::unique_ptr<QWidget> top;
};

}  // namespace lumo::test
