// What the tag reader says of pictures, shared by the program and the TagLib
// module (src/library/scan/tag_reader_taglib.cpp), which builds its own copy.

#include "library/scan/tag_reader.h"

#include <cstring>
#include <iterator>

namespace tag_reader {

// Each prefix test checks the size before it compares, so short or empty input matches nothing and
// ends as the empty string.
QString imageMimeType(const QByteArray& b) {
  const auto starts = [&b](const char* sig, int n) { return b.size() >= n && std::memcmp(b.constData(), sig, n) == 0; };
  if (starts("\xFF\xD8\xFF", 3)) return QStringLiteral("image/jpeg");
  if (starts("\x89PNG\r\n\x1A\n", 8)) return QStringLiteral("image/png");
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return QStringLiteral("image/gif");
  // Two letters are weak evidence, so a BMP must also have at least 27 bytes.
  if (starts("BM", 2) && b.size() > 26) return QStringLiteral("image/bmp");
  // RIFF opens WAV files too, so the four bytes at offset 8 decide; the size check keeps that
  // comparison inside the array.
  if (b.size() >= 12 && starts("RIFF", 4) && std::memcmp(b.constData() + 8, "WEBP", 4) == 0) {
    return QStringLiteral("image/webp");
  }
  return {};
}

QString pictureTypeName(int type) {
  // The position is the type number, so the order must not change.
  static const char* const names[] = {
      "other",          "fileIcon32x32",       "otherFileIcon",     "coverFront",
      "coverBack",      "leafletPage",         "mediaLabelCD",      "leadArtist",
      "artistPerformer", "conductor",          "bandOrchestra",     "composer",
      "lyricistTextWriter", "recordingLocation", "duringRecording", "duringPerformance",
      "movieVideoScreenCapture", "brightColouredFish", "illustration", "bandArtistLogotype",
      "publisherStudioLogotype"};
  // The table has 21 names: 20 gives the last one, while -1 and 21 give "other".
  if (type < 0 || type >= static_cast<int>(std::size(names))) return QStringLiteral("other");
  return QLatin1String(names[type]);
}

}  // namespace tag_reader
