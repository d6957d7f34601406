/*
 * Routes plain and refreshed lyric searches through one family keyed by query text, so a later
 * plain watch joins the refreshed search.
 */
#include "library/lyric_views.h"

#include "library/view_streams.h"
#include "lyrics/lyric_search.h"

namespace library {

namespace {

ViewFamily<QString, QList<lumo::Lyric>>& lyricsFamily() {
  static ViewFamily<QString, QList<lumo::Lyric>> family(
      [](const QString& text, lumo::StreamController<QList<lumo::Lyric>> out) {
        return forwardView(out, lyric_service::watchLyrics(text));
      });
  return family;
}

}  // namespace

lumo::Stream<QList<lumo::Lyric>> watchLyricsProvider(const QString& query) { return lyricsFamily()(query); }

lumo::Stream<QList<lumo::Lyric>> refreshLyricsProvider(const QString& query) {
  // Must precede the lookup below, so the stream handed back belongs to the new search.
  lyricsFamily().refresh(query);
  return lyricsFamily()(query);
}

}  // namespace library
