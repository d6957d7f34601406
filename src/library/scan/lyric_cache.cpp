/*
 * Encodes lyric text as UTF-8 bytes for the lyric service's cache refresh and returns its result
 * unchanged.
 */
#include "library/scan/lyric_cache.h"

#include "lyrics/lyric_service.h"

namespace lyric_cache {

bool storeLyric(const QString& folder, const QString& name, const QString& text, const QString& extension) {
  return lyric_service::refreshCacheFile(folder, name, text.toUtf8(), extension);
}

}  // namespace lyric_cache
