#pragma once

// Reads the reply of QQ's lyric download endpoint: XML wrapped in a
// comment, whose "content" (and "contentts", the translation) hold the
// enciphered QRC text as hex. The decoded content is XML again; its
// "Lyric_1" element carries the lyric in the attribute "LyricContent".
//
// Any input ends as a reading or a reason, never a crash: a rootless or
// malformed document, a DTD (refused, so no entity is ever expanded), a
// "Lyric_1" without "LyricContent". A content that does not decode reads
// as no lyric; a translation that does not decode as none.
// Pure function, any thread.

#include <QString>
#include <QVariant>

#include <functional>

namespace music_api {

struct QqLyricReading {
  QVariant lyric;  // text, or null when the decoded content has no "Lyric_1"
  QVariant trans;  // text, or null when there is none or it does not decode
  QString error;   // why the reply cannot be read; then the rest is null
  bool ok() const { return error.isEmpty(); }
};

// decode: hex QRC text to lyric text, the empty text when it cannot.
QqLyricReading readQqLyric(QString reply, const std::function<QString(const QString&)>& decode);

}  // namespace music_api
