/*
 * Hands an album fit to whichever matcher is installed and lets it run detached, so failures end
 * in the log.
 */
#include "lyrics/album_match.h"

#include "foundation/log.h"

namespace lyric_service {

namespace {

// Keeps the matcher alive until its fit is done, whatever is installed meanwhile.
QCoro::Task<> run(std::shared_ptr<AlbumMatch> match, QString name, QList<Audio> audios) {
  // The caller drops this task, so an exception that escaped here would go unnoticed.
  try {
    auto fitting = match->searchQAlbum(std::move(name), std::move(audios));
    co_await std::move(fitting);
  } catch (const std::exception& e) {
    Log::e(QStringLiteral("album matching failed: ") + QString::fromUtf8(e.what()));
  }
}

}  // namespace

lumo::Seam<std::shared_ptr<AlbumMatch>>& albumMatch() {
  static lumo::Seam<std::shared_ptr<AlbumMatch>> match;
  return match;
}

void searchQAlbum(const QString& name, const QList<Audio>& audios) {
  auto match = *albumMatch();
  if (!match) {
    Log::e(QStringLiteral("album matching is not available; \"%1\" is left as it is").arg(name));
    return;
  }
  // By-value parameters copy both references into the coroutine, which may outlive the caller's
  // arguments.
  run(std::move(match), name, audios);
}

}  // namespace lyric_service
