/*
 * Keeps a table of media-server services by kind and answers the two lookups from it. It stores
 * bare pointers, so a service must be removed with a null install before it is destroyed.
 */
#include "services/source/source_service.h"

#include "common/utils/storage.h"

#include <array>
#include <map>

namespace source_service {
namespace {

std::map<SourceType, SourceService*>& registry() {
  static std::map<SourceType, SourceService*> services;
  return services;
}

struct MergedKind {
  SourceType type;
  // A pointer to the accessor, not a value, so each lookup reads the switch as it is now.
  ReadWriteValue<bool>& (*used)();
};

// The merge order of the library views.
const std::array<MergedKind, 4> kMergeOrder{{
    {SourceType::emby, &sEmbyUsed},
    {SourceType::jellyfin, &sJellyfinUsed},
    {SourceType::navidrome, &sNavidromeUsed},
    {SourceType::subsonic, &sSubsonicUsed},
}};

bool isMediaServer(SourceType kind) {
  return kind == SourceType::emby || kind == SourceType::jellyfin || kind == SourceType::navidrome ||
         kind == SourceType::subsonic;
}

}  // namespace

void installService(SourceType kind, SourceService* service) {
  if (!isMediaServer(kind)) return;
  if (service) registry()[kind] = service;
  else registry().erase(kind);
}

std::vector<SourceService*> sourceServices() {
  std::vector<SourceService*> out;
  // Walks the fixed merge order, as the map would give the order of the enum values.
  for (const auto& kind : kMergeOrder) {
    auto it = registry().find(kind.type);
    if (it == registry().end() || !it->second) continue;
    if (it->second->hasClient() && kind.used().get()) out.push_back(it->second);
  }
  return out;
}

SourceService* currentService(int sourceType) {
  const auto kind = sourceTypeFromIndex(sourceType);
  // An unknown index and a kind that is not a media server both end here with null.
  if (!kind || !isMediaServer(*kind)) return nullptr;
  auto it = registry().find(*kind);
  return it == registry().end() ? nullptr : it->second;
}

}  // namespace source_service
