#pragma once

// The translations in a KRC language tag, read from the tag's JSON (after
// Base64):
//
//   {"content": [{"type": 1, "lyricContent": [["line 1", …], [], …]}, …]}
//
// Only blocks of type 1 are translations; each row's first cell is the
// translation of one line, an empty row an empty translation in its place.
//
// `translationsOfJson` reads it in two steps. A quick strict reader takes a
// standard, well-formed document of this shape (a tag is hundreds of
// kilobytes, and a general JSON reader spends most of a KRC parse on it).
// Anything else goes to Qt's JSON reader: every error, which it words, and
// what only it reads (a number with an exponent, a raw control character or
// an unknown escape in a text, a byte order mark, a member it looks for
// given twice: Qt keeps the last). The quick reader never takes a document the general one would
// read differently; both are exposed so tests and the fuzz target hold them
// to that.

#include "lyrics/lyric.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace lumo::krc_language {

// The translations; throws LyricError when the JSON is not UTF-8 JSON of
// that shape.
QList<QString> translationsOfJson(const QByteArray& json);

// The quick reader: nullopt for anything but a standard well-formed document
// of the shape without a fault.
std::optional<QList<QString>> quickTranslations(QByteArrayView json);

// The general reader (Qt's JSON); throws LyricError.
QList<QString> generalTranslations(const QByteArray& json);

}  // namespace lumo::krc_language
