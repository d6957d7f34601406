#include "sources/source_service.h"

#include "sources/media_server/navidrome_service.h"
#include "sources/media_server/subsonic_service.h"

#include <array>

namespace source_detail {

QString describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return Log::redact(QString::fromUtf8(e.what()));
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

}  // namespace source_detail

namespace source_service {
namespace {

struct Slots {
  SourceService* emby = nullptr;
  SourceService* jellyfin = nullptr;
  SourceService* navidrome = &navidromeService();
  SourceService* subsonic = &subsonicService();
};

Slots& services() {
  static Slots s;
  return s;
}

}  // namespace

SourceService* currentService(int sourceType) {
  switch (sourceType) {
    case toIndex(SourceType::jellyfin): return services().jellyfin;
    case toIndex(SourceType::navidrome): return services().navidrome;
    case toIndex(SourceType::emby): return services().emby;
    case toIndex(SourceType::subsonic): return services().subsonic;
    default: return nullptr;
  }
}

QList<SourceService*> sourceServices() {
  QList<SourceService*> out;
  const Slots& s = services();
  for (SourceService* service : std::array{s.emby, s.jellyfin, s.navidrome, s.subsonic})
    if (service && service->hasClient() && service->isSwitchedOn()) out.append(service);
  return out;
}

void setService(SourceType kind, SourceService* service) {
  Slots& s = services();
  switch (kind) {
    case SourceType::emby: s.emby = service; break;
    case SourceType::jellyfin: s.jellyfin = service; break;
    case SourceType::navidrome: s.navidrome = service ? service : &navidromeService(); break;
    case SourceType::subsonic: s.subsonic = service ? service : &subsonicService(); break;
    default: break;
  }
}

std::optional<QString> signedLink(int sourceType, const QString& link) {
  SourceService* service = currentService(sourceType);
  if (!service) return std::nullopt;
  return service->signLink(link);
}

std::optional<QString> signedCoverLink(const QString& link) {
  const Slots& s = services();
  for (SourceService* service : std::array{s.emby, s.jellyfin, s.navidrome, s.subsonic})
    if (service && service->hasClient())
      if (auto signedLink = service->signLink(link)) return signedLink;
  return std::nullopt;
}

}  // namespace source_service
