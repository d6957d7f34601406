#pragma once

// The set-up the cloud-drive service tests share, one base for the six
// drives: a settings file and an in-memory key store for the whole suite,
// the drive logged out before and after each test, and the drive's own link
// resolution registered for its source type (as start-up does), so a test
// plays the drive's tracks through the player's real dispatch.
//
//   class BaiduServiceTest : public lumo::test::DriveServiceTest<BaiduService, baiduService, SourceType::baidu> {
//     void SetUp() override { DriveServiceTest::SetUp(); /* the drive's hosts */ }
//   };

#include "database/database_service.h"
#include "database/enums.h"
#include "foundation/storage.h"
#include "platform/key_store.h"
#include "sources/link_resolver.h"
#include "support/filled_seams.h"
#include "support/run_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumo::test {

template <class Service, Service& (*instance)(), SourceType kType>
class DriveServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static QTemporaryDir settings;
    Shared::init(settings.filePath("settings.ini"));
    platform::setKeyStore(platform::makeMemoryKeyStore());
  }
  void SetUp() override {
    runTask(service().logout());
    seams.fill(source::linkResolverOf(kType), service().links());
  }
  void TearDown() override { runTask(service().logout()); }

  static Service& service() { return instance(); }
  static AppDatabase& db() { return Database::instance(); }
  // The tracks of the list `category`, in the order they were stored.
  static QList<Audio> listed(int category) {
    return runTask(db().selectAudios(QStringLiteral("\"category\" = ? ORDER BY \"id\""), {category}));
  }

  FilledSeams seams;
};

}  // namespace lumo::test
