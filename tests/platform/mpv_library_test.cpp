/*
 * Checks that libmpv is loaded on demand, by looking for it in the process's memory map before and
 * after the first call.
 */
#include "platform/mpv_library.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

bool libmpvMapped() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return false;
  return maps.readAll().contains("libmpv.so");
}

// One test: the process starts without libmpv, and the first call opens it.
TEST(MpvLibrary, OpensOnlyWhenAskedAndResolvesEveryFunction) {
#ifdef Q_OS_LINUX
  EXPECT_FALSE(libmpvMapped());
#endif
  EXPECT_FALSE(mpv_library::isOpen());
  mpv_library::preload();
  const mpv_library::Api* api = mpv_library::api();
  ASSERT_NE(api, nullptr);
  EXPECT_TRUE(mpv_library::isOpen());
#ifdef Q_OS_LINUX
  EXPECT_TRUE(libmpvMapped());
#endif
// Applied to each name in the function list; #name puts the name of an unresolved function into
// the failure message.
#define LUMO_EXPECT_RESOLVED(name) EXPECT_NE(api->name, nullptr) << #name;
  LUMO_MPV_FUNCTIONS(LUMO_EXPECT_RESOLVED)
#undef LUMO_EXPECT_RESOLVED
  EXPECT_EQ(api->client_api_version() >> 16, MPV_CLIENT_API_VERSION >> 16);
  EXPECT_EQ(mpv_library::api(), api);
}

}  // namespace
