// The Quark drive answer readers: any bytes as the JSON answer of the
// account info and of a folder page.

#include "answer_fuzz.h"
#include "api/quark/quark_answers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto answer = lumo::fuzz::jsonObjectOf(lumo::fuzz::bytesOf(data, size));
  if (!answer) return 0;
  lumo::fuzz::tolerate<quark::QuarkError>([&] { quark::accountInfoOf(*answer); });
  lumo::fuzz::tolerate<quark::QuarkError>([&] { quark::listOf(*answer, QStringLiteral("0")); });
  return 0;
}
