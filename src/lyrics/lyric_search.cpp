/*
 * Passes each lyric request to the search held in the seam at that moment. With none there, the
 * watch functions return a stream that gives one error and ends, and getNrc gives the empty lyric.
 * LyricSearch's default methods answer the same way.
 */
#include "lyrics/lyric_search.h"

#include <QCoreApplication>
#include <QTimer>

namespace lyric_service {

lumo::Seam<std::shared_ptr<LyricSearch>>& lyricSearch() {
  static lumo::Seam<std::shared_ptr<LyricSearch>> search;
  return search;
}

QString noSearchError() { return QCoreApplication::translate("Lyrics", "在线歌词搜索不可用"); }

namespace {

template <typename T>
lumo::Stream<T> noSearch() {
  // The timer's lambda keeps its own copy of `out`, as this local is gone when it runs.
  lumo::StreamController<T> out;
  // Reported on the next turn, once the caller listens.
  QTimer::singleShot(0, [out]() mutable {
    out.addError(noSearchError());
    out.close();
  });
  return out.stream();
}

}  // namespace

lumo::Stream<QList<ScrapeItem>> LyricSearch::watchScrapes(const QString&) { return noSearch<QList<ScrapeItem>>(); }

QCoro::Task<lumo::Lrc> LyricSearch::getNrc(qint64) { co_return lumo::Lrc::empty(); }

lumo::Stream<QList<lumo::Lyric>> watchLyrics(const QString& query) {
  // `auto` copies the shared_ptr, so the search outlives this call even if the seam is refilled
  // during it.
  if (auto search = *lyricSearch()) return search->watchLyrics(query);
  return noSearch<QList<lumo::Lyric>>();
}

lumo::Stream<QList<ScrapeItem>> watchScrapes(const QString& query) {
  if (auto search = *lyricSearch()) return search->watchScrapes(query);
  return noSearch<QList<ScrapeItem>>();
}

QCoro::Task<lumo::Lrc> getNrc(qint64 songId) {
  // Held until the fetch is done, whatever is installed meanwhile.
  auto search = *lyricSearch();
  if (!search) co_return lumo::Lrc::empty();
  auto fetch = search->getNrc(songId);
  co_return co_await std::move(fetch);
}

}  // namespace lyric_service
