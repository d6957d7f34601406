// The decoding of a reply body by its Content-Encoding (gzip, deflate in
// both forms, br, and lists of them): the first byte picks the encoding, the
// rest is the body. Whatever it decodes to stays within the cap, so a small
// compressed answer cannot grow past it.

#include "answer_fuzz.h"
#include "foundation/content_encoding.h"

#include <iterator>

namespace {

const char* const kEncodings[] = {"gzip", "deflate", "br", "identity", "gzip, br", "deflate, gzip", "x-gzip", ""};
constexpr qsizetype kCap = 1024 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const QByteArray body = lumo::fuzz::bytesOf(data + 1, size - 1);
  const auto decoded = Http::decodeContent(body, kEncodings[data[0] % std::size(kEncodings)], kCap);
  if (decoded && decoded->size() > kCap) lumo::fuzz::broken("a body decoded past its cap");
  return 0;
}
