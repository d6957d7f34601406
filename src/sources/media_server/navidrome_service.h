#pragma once

// The Navidrome server as a source (`navidromeService()`): the strict
// Navidrome client, SourceType navidrome (10), PluginType navidrome (7),
// settings "navidromeUser"/"navidromeUsed", `navidromeUserProvider()`.
// Artists carry no cover (the artist card asks `artistCoverById`).

#include "api/navidrome/navidrome_client.h"
#include "sources/media_server/subsonic_family_service.h"

struct NavidromeKind {
  using Client = navidrome::NavidromeClient;
  using Song = navidrome::Song;
  using Album = navidrome::Album;
  using Artist = navidrome::Artist;
  static constexpr SourceType source = SourceType::navidrome;
  static constexpr PluginType plugin = PluginType::navidrome;
  static QString name() { return QStringLiteral("Navidrome"); }
  static ReadWriteValue<QString>& userSetting() { return sNavidromeUser(); }
  static ReadWriteValue<bool>& usedSetting() { return sNavidromeUsed(); }
  static UserProvider& userProvider() { return navidromeUserProvider(); }
  static ::Audio toAudio(const Song& song, const AudioEx::MediaServerLinks& links);
  static std::optional<QString> artistCover(const Artist&, const Client&) { return std::nullopt; }
};

class NavidromeService final : public SubsonicFamilyService<NavidromeKind> {};

NavidromeService& navidromeService();
