#include "lyrics/lyric_search.h"

#include <QTimer>

namespace lyric_service {

lumo::Seam<std::shared_ptr<LyricSearch>>& lyricSearch() {
  static lumo::Seam<std::shared_ptr<LyricSearch>> search;
  return search;
}

QString noSearchError() { return QStringLiteral("online lyric search is not available"); }

lumo::Stream<QList<lumo::Lyric>> watchLyrics(const QString& query) {
  if (auto search = *lyricSearch()) return search->watchLyrics(query);
  lumo::StreamController<QList<lumo::Lyric>> out;
  // Reported on the next turn, once the caller listens.
  QTimer::singleShot(0, [out]() mutable {
    out.addError(noSearchError());
    out.close();
  });
  return out.stream();
}

}  // namespace lyric_service
