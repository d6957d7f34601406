/*
 * Tests extensions against one fixed lower-case table and cuts them off names. QString input is
 * lower-cased by Qt; byte input is lower-cased in a stack buffer while it is pure ASCII, and
 * otherwise goes through the QString test.
 */
#include "foundation/audio_names.h"

#include "foundation/log.h"

#include <algorithm>
#include <iterator>

namespace audio_service {
namespace {

constexpr std::string_view kAudioExtensions[] = {
    "flac", "mpc", "speex", "wavpack", "true-audio", "lpac", "wav", "aiff", "ogg", "oga", "opus", "m4a",
    "ac3",  "m4r", "m4b",   "mp3",     "mp4",        "ape",  "asf", "dsf",  "dff", "aac", "wma"};

QString lowerExtension(const QString& path) {
  // Without a dot the whole path is compared, so a file named just "mp3" matches; "/a.b/song"
  // gives "b/song", which matches nothing.
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  return (dot < 0 ? path : path.mid(dot + 1)).toLower();
}

}  // namespace

bool hasAudioExtension(const QString& path) {
  const QString extension = lowerExtension(path);
  return std::any_of(std::begin(kAudioExtensions), std::end(kAudioExtensions), [&](std::string_view e) {
    return extension == QLatin1String(e.data(), static_cast<qsizetype>(e.size()));
  });
}

bool hasAudioExtension(std::string_view extension) {
  char lower[16];
  for (const char c : extension) {
    // Text rules lower-case beyond ASCII: such names take the text path.
    if (static_cast<unsigned char>(c) >= 0x80)
      return hasAudioExtension(QStringLiteral(".") + QString::fromUtf8(extension.data(), qsizetype(extension.size())));
  }
  // The longest table entry, "true-audio", has 10 characters, so a longer extension than the
  // buffer holds cannot match.
  if (extension.size() > sizeof lower) return false;
  for (size_t i = 0; i < extension.size(); ++i) {
    const char c = extension[i];
    lower[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
  }
  const std::string_view key(lower, extension.size());
  return std::find(std::begin(kAudioExtensions), std::end(kAudioExtensions), key) != std::end(kAudioExtensions);
}

bool isAudioFile(const QString& path) {
  Log::d(QStringLiteral("path: ") + lowerExtension(path));
  return hasAudioExtension(path);
}

QString removeFileExtension(const QString& text) {
  const qsizetype i = text.lastIndexOf(QLatin1Char('.'));
  // ".mp3" (i = 0) and "song." (i = 4, the last position) stay whole; "a.b.mp3" becomes "a.b".
  if (i > 0 && i < text.size() - 1) return text.left(i);
  return text;
}

}  // namespace audio_service
