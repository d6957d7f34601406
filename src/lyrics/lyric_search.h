#pragma once

// The online lyric search as the screens see it: one list of lyrics (QRC,
// KRC and LRC results in source order) for a query text, or an error; the
// scrape search (songs with their metadata and lyric) likewise; and the
// lyric of one Netease song, which the Netease track check stores.
//
// The online search (online_lyric_search.h) fills the seam `lyricSearch` at
// start-up; while it is empty, `watchLyrics` and `watchScrapes` report that
// no online search is available and `getNrc` gives the empty lyric. The
// screens filter and label the results themselves.
//
// UI thread only.

#include "lyrics/lrc.h"
#include "lyrics/lyric.h"
#include "database/records.h"
#include "foundation/seam.h"
#include "foundation/state.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

namespace lyric_service {

// One scrape result: a track that carries only the found metadata (id -1,
// hash 0, category 0, source type local) and the found lyric (empty when
// none was found).
struct ScrapeItem {
  Audio audio;
  lumo::Lyric lyric;
};

class LyricSearch {
 public:
  virtual ~LyricSearch() = default;
  // Emits one result list and ends, or reports an error and ends. It may
  // emit only after it has been listened to (never inside this call).
  virtual lumo::Stream<QList<lumo::Lyric>> watchLyrics(const QString& query) = 0;
  // As watchLyrics. A search without one reports `noSearchError()`.
  virtual lumo::Stream<QList<ScrapeItem>> watchScrapes(const QString& query);
  // Never fails; the empty lyric when there is none. A search without one
  // gives the empty lyric.
  virtual QCoro::Task<lumo::Lrc> getNrc(qint64 songId);
};

// Empty (null): no online search.
lumo::Seam<std::shared_ptr<LyricSearch>>& lyricSearch();

// The search of `query` through the installed search.
lumo::Stream<QList<lumo::Lyric>> watchLyrics(const QString& query);

// The scrape search of `query` through the installed search.
lumo::Stream<QList<ScrapeItem>> watchScrapes(const QString& query);

// The lyric of the Netease song `songId` through the installed search.
QCoro::Task<lumo::Lrc> getNrc(qint64 songId);

// The error text when no online search is installed.
QString noSearchError();

}  // namespace lyric_service
