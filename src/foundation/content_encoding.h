#pragma once

// Decoding of a reply body by its Content-Encoding. Qt decodes gzip by
// itself only while the request leaves "Accept-Encoding" alone; services
// whose requests must name their own encodings (the video site asks for
// "gzip, deflate, br") get their bodies decoded here.
//
// Any decoded body longer than the cap fails, so a small compressed answer
// cannot grow into gigabytes in memory.

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace Http {

inline constexpr qsizetype kMaxDecodedBytes = 16 * 1024 * 1024;

// The body for `encoding` ("", "identity", "gzip", "x-gzip", "deflate" in
// its zlib or raw form, "br"; a comma list applies right to left). None
// for an unknown encoding, a malformed stream or one that decodes past
// `maxBytes`.
std::optional<QByteArray> decodeContent(QByteArrayView body, QByteArrayView encoding,
                                        qsizetype maxBytes = kMaxDecodedBytes);

}  // namespace Http
