/*
 * Keeps one slot per media-server kind and answers the lookups and link signing from those four.
 * The slots are read anew at each call, so a service filled in later is seen by the next lookup. A
 * lookup by type index goes through `serviceOf`, while merged lists and cover links walk
 * `inOrder`, whose entries may be null and must be checked.
 */
#include "sources/source_service.h"

#include <algorithm>
#include <array>

namespace source_service {
namespace {

struct Slots {
  lumo::Seam<SourceService*> emby{nullptr};
  lumo::Seam<SourceService*> jellyfin{nullptr};
  lumo::Seam<SourceService*> navidrome{nullptr};
  lumo::Seam<SourceService*> subsonic{nullptr};
};

Slots& services() {
  static Slots s;
  return s;
}

// In the order the library views merge them.
std::array<SourceService*, 4> inOrder() {
  const Slots& s = services();
  return {*s.emby, *s.jellyfin, *s.navidrome, *s.subsonic};
}

}  // namespace

SourceService* currentService(int sourceType) {
  switch (sourceType) {
    case toIndex(SourceType::jellyfin):
    case toIndex(SourceType::navidrome):
    case toIndex(SourceType::emby):
    // Only these four indices reach the cast, so the assert in `serviceOf` is not hit from here:
    // 10 reads Navidrome's slot, 0 gives null.
    case toIndex(SourceType::subsonic): return *serviceOf(static_cast<SourceType>(sourceType));
    default: return nullptr;
  }
}

QList<SourceService*> sourceServices() {
  QList<SourceService*> out;
  for (SourceService* service : inOrder())
    if (service && service->hasClient() && service->isSwitchedOn()) out.append(service);
  return out;
}

lumo::Seam<SourceService*>& serviceOf(SourceType kind) {
  Slots& s = services();
  switch (kind) {
    case SourceType::emby: return s.emby;
    case SourceType::jellyfin: return s.jellyfin;
    case SourceType::navidrome: return s.navidrome;
    case SourceType::subsonic: return s.subsonic;
    default: break;
  }
  // Not a media-server kind: a seam nothing reads.
  Q_ASSERT_X(false, "source_service::serviceOf", "not a media-server kind");
  // Builds without asserts get here and still need a valid reference to return; it is separate
  // from the four real slots.
  static lumo::Seam<SourceService*> none{nullptr};
  return none;
}

std::optional<QString> signedLink(int sourceType, const QString& link) {
  SourceService* service = currentService(sourceType);
  if (!service) return std::nullopt;
  return service->signLink(link);
}

std::optional<SignedRequest> signedRequest(int sourceType, const QString& link) {
  SourceService* service = currentService(sourceType);
  if (!service) return std::nullopt;
  return service->signRequest(link);
}

std::optional<SignedRequest> signedCoverLink(const QString& link) {
  // The switch is not asked, unlike in `sourceServices`, so a logged-in server that is switched
  // off still signs its covers.
  for (SourceService* service : inOrder())
    if (service && service->hasClient())
      if (auto signedLink = service->signRequest(link)) return signedLink;
  return std::nullopt;
}

bool isMediaServerLink(const QString& link) {
  const auto all = inOrder();
  return std::any_of(all.begin(), all.end(), [&link](SourceService* s) { return s && s->handsOut(link); });
}

}  // namespace source_service
