#pragma once

// The Subsonic server as a source (`subsonicService()`): the lenient
// Subsonic client, SourceType subsonic (12), PluginType subsonic (9),
// settings "subsonicUser"/"subsonicUsed", `subsonicUserProvider()`.
// Artists carry the cover link of their coverArt.

#include "api/subsonic/subsonic_client.h"
#include "sources/media_server/subsonic_family_service.h"

struct SubsonicKind {
  using Client = subsonic::SubSonicClient;
  using Song = subsonic::Song;
  using Album = subsonic::Album;
  using Artist = subsonic::Artist;
  static constexpr SourceType source = SourceType::subsonic;
  static constexpr PluginType plugin = PluginType::subsonic;
  static QString name() { return QStringLiteral("Subsonic"); }
  static ReadWriteValue<QString>& userSetting() { return sSubsonicUser(); }
  static ReadWriteValue<bool>& usedSetting() { return sSubsonicUsed(); }
  static UserProvider& userProvider() { return subsonicUserProvider(); }
  static ::Audio toAudio(const Song& song, const AudioEx::MediaServerLinks& links);
  static std::optional<QString> artistCover(const Artist& artist, const Client& client) {
    // No cover id: leave the cover empty so the card asks artistCoverById.
    return client.getCoverLink(artist.coverArt);
  }
};

class SubsonicService final : public SubsonicFamilyService<SubsonicKind> {};

SubsonicService& subsonicService();
