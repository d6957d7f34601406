#pragma once

// Fitting online album data onto tracks ("适配专辑信息"): the album page and
// the track-list banner hand an album name and its tracks to `searchQAlbum`,
// which looks the name up online, copies the found album's metadata onto the
// tracks whose titles match one of its songs, and writes them back.
//
// The online clients' matcher fills the seam `albumMatch` at start-up; while
// it is empty, `searchQAlbum` logs that album matching is not available and
// changes nothing. Callers do not wait for it and show no message.
//
// UI thread only.

#include "database/records.h"
#include "foundation/seam.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

namespace lyric_service {

class AlbumMatch {
 public:
  virtual ~AlbumMatch() = default;
  // Fits the album named `name` onto `audios`. Failures are the matcher's
  // to log; nothing reaches the caller.
  virtual QCoro::Task<> searchQAlbum(QString name, QList<Audio> audios) = 0;
};

// A seam that start-up fills with the online clients' matcher. Empty (null):
// a fit is only logged.
lumo::Seam<std::shared_ptr<AlbumMatch>>& albumMatch();

// Starts the fit through the installed matcher and returns at once.
void searchQAlbum(const QString& name, const QList<Audio>& audios);

}  // namespace lyric_service
