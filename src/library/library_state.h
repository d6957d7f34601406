#pragma once

// The state the library screens share, and the three seams (foundation/seam.h)
// the library views and actions go through.
//
// Seams
// - The library database (`installedDatabase`): `Database::instance()` unless
//   a test or benchmark fills it with its own.
// - Playback (`installedPlayback`, a `PlaybackPort`): the current track and
//   the play queue. Start-up fills it with the port that forwards to the play
//   service's providers; until then an in-memory port keeps the two states
//   and plays nothing.
// - Navigation (`routeHook`): the page router's push of a named route with
//   the album or artist as its extra value. Until start-up fills it the push
//   is only logged.
//
// Everything here is used on the UI thread.

#include "foundation/seam.h"
#include "foundation/state.h"
#include "database/enums.h"
#include "database/models.h"
#include "database/records.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

class AppDatabase;

namespace library {

// ---- hooks ------------------------------------------------------------------

AppDatabase& database();
// Empty (null): Database::instance(). The database must outlive its use.
lumo::Seam<AppDatabase*>& installedDatabase();

// What the library needs of playback: the current track (`playProvider`) and
// the play queue (`playListProvider`) with their setters.
class PlaybackPort {
 public:
  virtual ~PlaybackPort() = default;
  virtual Audio current() const = 0;
  virtual QList<Audio> queue() const = 0;
  // Play.set: makes `track` current and loads it; `update` records it as
  // recently played and starts it from the beginning, otherwise it resumes
  // at the stored position without a new recent row.
  virtual void setCurrent(const Audio& track, bool update) = 0;
  // Play.update: new data for the current track, no reload of the player.
  virtual void updateCurrent(const Audio& track) = 0;
  // PlayList.set: the queue state; `update` also stores it as list 2.
  virtual void setQueue(const QList<Audio>& tracks, bool update) = 0;
};

// Empty (null): the in-memory port. The port must outlive its use.
lumo::Seam<PlaybackPort*>& installedPlayback();
PlaybackPort& playback();

// The extra value of a detail route.
using RouteExtra = std::variant<Album, Artist>;
using RouteHook = std::function<void(const QString& route, const RouteExtra& extra)>;
// Empty: the push is only logged.
lumo::Seam<RouteHook>& routeHook();
void pushRoute(const QString& route, const RouteExtra& extra);

// ---- shared view state ----------------------------------------------------------

enum class VideoStatus { hide, show, fullscreen };
// "VideoStatus.hide", ...
QString toString(VideoStatus status);

// The chosen A-Z index letter; none shows every letter.
lumo::StateProvider<std::optional<QString>>& letterProvider();
// Flipped after favourites change and after deletions (screens rebuild on it).
lumo::StateProvider<bool>& updateProvider();
// The album / artist of the open detail page.
lumo::StateProvider<std::optional<Album>>& albumProvider();
lumo::StateProvider<std::optional<Artist>>& artistProvider();
// The highlighted track of one list kind's list.
lumo::StateProvider<std::optional<Audio>>& selectedProvider(MusicType type);
// The open video player (set and cleared by the play service) and the panel state.
lumo::StateProvider<QObject*>& videoProvider();
lumo::StateProvider<VideoStatus>& videoStatusProvider();
// Whether the now-playing panel shows the queue (open) or is the 36 px strip.
lumo::StateProvider<bool>& openListProvider();

}  // namespace library
