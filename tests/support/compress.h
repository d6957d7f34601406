#pragma once

// Compressed bodies for fixtures that answer with a Content-Encoding:
// gzip, zlib-wrapped deflate, raw deflate and brotli.

#include <QByteArray>

namespace lumo::test {

enum class Packing { gzip, zlibDeflate, rawDeflate, brotli };

QByteArray pack(const QByteArray& data, Packing packing);

}  // namespace lumo::test
