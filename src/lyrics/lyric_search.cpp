#include "lyrics/lyric_search.h"

#include <QTimer>

namespace lyric_service {

namespace {
std::shared_ptr<LyricSearch>& installed() {
  static std::shared_ptr<LyricSearch> search;
  return search;
}
}  // namespace

void setLyricSearch(std::shared_ptr<LyricSearch> search) { installed() = std::move(search); }
std::shared_ptr<LyricSearch> lyricSearch() { return installed(); }

QString noSearchError() { return QStringLiteral("online lyric search is not available"); }

lumo::Stream<QList<lumo::Lyric>> watchLyrics(const QString& query) {
  if (auto search = installed()) return search->watchLyrics(query);
  lumo::StreamController<QList<lumo::Lyric>> out;
  // Reported on the next turn, once the caller listens.
  QTimer::singleShot(0, [out]() mutable {
    out.addError(noSearchError());
    out.close();
  });
  return out.stream();
}

}  // namespace lyric_service
