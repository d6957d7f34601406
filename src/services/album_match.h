#pragma once

// "适配专辑信息": fitting online album data onto tracks (looking a name up at
// an online music service and copying the album's metadata onto the tracks
// whose titles match its songs). The screens call `searchQAlbum`; the online
// clients install the matching with `setAlbumMatch`. Until they do, the call
// only logs that no matching is available and changes nothing.
//
// The matching runs on its own: its task completes when the updates of the
// matched tracks have been started, failures are logged and never reach the
// caller, and callers refresh their views afterwards.
//
// UI thread only.

#include "services/database/records.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

namespace lyric_service {

class AlbumMatch {
 public:
  virtual ~AlbumMatch() = default;
  virtual QCoro::Task<> searchQAlbum(QString name, QList<Audio> audios) = 0;
};

// Null removes the installed matching.
void setAlbumMatch(std::shared_ptr<AlbumMatch> match);
std::shared_ptr<AlbumMatch> albumMatch();

QCoro::Task<> searchQAlbum(QString name, QList<Audio> audios);

}  // namespace lyric_service
