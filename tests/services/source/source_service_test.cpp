// Which media servers the library views merge with, and the source-type lookup.

#include "services/source/source_service.h"

#include "services/library/library_fixture.h"

using namespace lumo::test;

namespace {

class SourceServiceTest : public LibraryTest {
 protected:
  FakeServer emby{SourceType::emby};
  FakeServer jellyfin{SourceType::jellyfin};
  FakeServer navidrome{SourceType::navidrome};
  FakeServer subsonic{SourceType::subsonic};
};

TEST_F(SourceServiceTest, NoServerSignedInGivesNoServices) {
  EXPECT_TRUE(source_service::sourceServices().empty());
}

// The servers are registered in reverse to show that the result order doesn't follow the calls.
// Navidrome is switched off and Jellyfin is signed out, which leaves Emby before Subsonic.
TEST_F(SourceServiceTest, SignedInAndSwitchedOnServersComeInTheFixedOrder) {
  useServer(subsonic);
  useServer(navidrome, /*used=*/false);
  jellyfin.signedIn = false;
  useServer(jellyfin);
  useServer(emby);
  const auto services = source_service::sourceServices();
  // An assertion, since the lines below index into the list.
  ASSERT_EQ(services.size(), 2u);
  EXPECT_EQ(services[0], &emby);
  EXPECT_EQ(services[1], &subsonic);
}

TEST_F(SourceServiceTest, CurrentServiceMapsOnlyMediaServerSourceTypes) {
  // Emby is switched off on purpose: the lookup by source type ignores that switch, unlike the
  // list of services above.
  useServer(emby, /*used=*/false);
  useServer(jellyfin);
  useServer(navidrome);
  useServer(subsonic);
  EXPECT_EQ(source_service::currentService(9), &jellyfin);
  EXPECT_EQ(source_service::currentService(10), &navidrome);
  EXPECT_EQ(source_service::currentService(11), &emby) << "switched off still answers by source type";
  EXPECT_EQ(source_service::currentService(12), &subsonic);
  // Covers both neighbours of the range 9 to 12, as well as a negative type.
  for (int type : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 13}) EXPECT_EQ(source_service::currentService(type), nullptr) << type;
}

}  // namespace
