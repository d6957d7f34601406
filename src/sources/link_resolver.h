#pragma once

// Turning a stored track into an address the player can open, one resolver
// per source type.
//
// Each source keeps its own resolution beside its service (a drive's fresh
// download link, its signing and headers, the reading of its stored row);
// start-up registers one resolver per type (app/wiring.cpp), and the player
// asks `requireLinkResolver` for the track's type and awaits the answer. A
// resolver is called on the UI thread, asks again on every call (nothing is
// cached) and reports failure by throwing (a std::exception; SourceError for
// a stored row it cannot read or an account that is not logged in), which
// ends that one resolution with a toast.
//
// Credentials: a resolver's headers are meant for the address it returns
// only. The player walks the redirects of an address whose headers carry
// credentials before the engine sees it (foundation/origin.h).

#include "database/enums.h"
#include "foundation/seam.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace source {

// The result of resolving a track: the address the player opens, the video
// of a Bilibili track, the request headers the address needs.
struct MediaSource {
  QString address;
  std::optional<QString> videoAddress;
  std::optional<QMap<QString, QString>> headers;
};

// A track as the library keeps it: its type, its stored text (an address,
// or the source's JSON row) and its hash (the lyric cache key).
struct StoredTrack {
  SourceType type = SourceType::local;
  QString url;
  qint64 hash = 0;
};

class LinkResolver {
 public:
  virtual ~LinkResolver() = default;
  virtual QCoro::Task<MediaSource> resolve(StoredTrack track) = 0;
};

// The stored text is the address, played without headers (local files, Alist's
// signed links).
class StoredAddress final : public LinkResolver {
 public:
  QCoro::Task<MediaSource> resolve(StoredTrack track) override;
};

// `text` as a JSON object; SourceError ("<what> is not a JSON object") otherwise.
QJsonObject jsonObjectOf(const QByteArray& text, const char* what);
// The text `o[key]`; SourceError ("<what> has no text "<key>"") otherwise.
QString requireText(const QJsonObject& o, const char* key, const char* what);

// The registry: the resolver of each source type; empty until start-up (or a
// test) fills it.
lumo::Seam<std::shared_ptr<LinkResolver>>& linkResolverOf(SourceType type);

// The resolver of the SourceType index `sourceType`; SourceError for an
// index that names no source type or a type nobody registered.
std::shared_ptr<LinkResolver> requireLinkResolver(int sourceType);

}  // namespace source
