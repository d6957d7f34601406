#pragma once

// The online lyric search as the screens see it: one list of lyrics (QRC,
// KRC and LRC results in source order) for a query text, or an error.
//
// The online clients' search fills the seam `lyricSearch` at start-up; while
// it is empty, `watchLyrics` reports that no online search is available.
// The screens filter and label the results themselves.
//
// UI thread only.

#include "lyrics/lyric.h"
#include "foundation/seam.h"
#include "foundation/state.h"

#include <QList>
#include <QString>

#include <memory>

namespace lyric_service {

class LyricSearch {
 public:
  virtual ~LyricSearch() = default;
  // Emits one result list and ends, or reports an error and ends. It may
  // emit only after it has been listened to (never inside this call).
  virtual lumo::Stream<QList<lumo::Lyric>> watchLyrics(const QString& query) = 0;
};

// Empty (null): no online search.
lumo::Seam<std::shared_ptr<LyricSearch>>& lyricSearch();

// The search of `query` through the installed search.
lumo::Stream<QList<lumo::Lyric>> watchLyrics(const QString& query);

// The error text when no online search is installed.
QString noSearchError();

}  // namespace lyric_service
