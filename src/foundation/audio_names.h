#pragma once

// Which file names are audio files, and a name without its extension: the
// rules every folder listing uses, local or remote (the library's folder
// scan and the cloud drives' browsers and scans), so they live this low.
//
// Pure functions, any thread.

#include <QString>

#include <string_view>

namespace audio_service {

// True when the lower-cased text after the last "." of `path` (the whole
// path when there is none) is one of the 23 audio extensions. Logs that text.
bool isAudioFile(const QString& path);

// The same test without the log line (the folder scan tests thousands).
bool hasAudioExtension(const QString& path);
// The same test on the bytes after a name's last "." (UTF-8).
bool hasAudioExtension(std::string_view extension);

// With i the position of the last ".": the text before i when
// 0 < i < length - 1, else the text unchanged.
QString removeFileExtension(const QString& text);

}  // namespace audio_service
