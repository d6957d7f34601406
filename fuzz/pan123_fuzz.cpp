// The 123pan answer readers: any bytes as the JSON answer of the sign-in and
// of a folder list.

#include "answer_fuzz.h"
#include "api/pan123/pan123_answers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto answer = lumo::fuzz::jsonObjectOf(lumo::fuzz::bytesOf(data, size));
  if (!answer) return 0;
  lumo::fuzz::tolerate<pan123::Pan123Error>([&] {
    const pan123::SignIn signIn = pan123::signInOf(*answer);
    if (signIn.token.isEmpty()) lumo::fuzz::broken("an empty token");
  });
  lumo::fuzz::tolerate<pan123::Pan123Error>([&] { pan123::listOf(*answer, 0); });
  return 0;
}
