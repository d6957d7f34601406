#pragma once

// The online lyric search as the screens watch it: one search per query
// text while anyone watches it. A second watcher of the same text joins the
// running search and gets its result (or its error) at once; once nobody
// watches a text any more (after the current event, so a rebuilt panel
// keeps it), the next watch searches again.
//
// UI thread only.

#include "foundation/state.h"
#include "lyrics/lyric.h"

#include <QList>
#include <QString>

namespace library {

// The results of lyric_service::watchLyrics(query), shared per query text.
lumo::Stream<QList<lumo::Lyric>> watchLyricsProvider(const QString& query);
// The same, searched afresh: later watchers of the text share the new search.
lumo::Stream<QList<lumo::Lyric>> refreshLyricsProvider(const QString& query);

}  // namespace library
