#pragma once

// Writing a lyric into the lyric cache: the file `name` + `extension` in the
// lyric folder, where `name` is a track's hash in decimal. The new file is
// written atomically first; then the track's files with the other two
// extensions (".lrc", ".krc", ".qrc") are removed, so a track keeps one
// cache file and a failed write leaves the old lyric in place. A track whose
// only cache file already holds exactly the text is left alone.
//
// The scan's entry to the lyric service's `refreshCacheFile`: it takes the
// folder as an argument so scan workers can call it without touching the
// settings (thread-safe), and skips flushing to the disk. Failures are logged
// and reported as false.

#include <QString>

namespace lyric_cache {

bool storeLyric(const QString& folder, const QString& name, const QString& text, const QString& extension);

}  // namespace lyric_cache
