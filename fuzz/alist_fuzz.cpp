// The Alist answer readers: any bytes as the JSON answer of a login and of a
// folder listing.

#include "answer_fuzz.h"
#include "api/alist/alist_answers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto answer = lumo::fuzz::jsonObjectOf(lumo::fuzz::bytesOf(data, size));
  if (!answer) return 0;
  lumo::fuzz::tolerate<alist::AlistError>([&] {
    const alist::LoginAnswer login = alist::loginAnswerOf(*answer);
    if ((login.code == 200) != login.token.has_value()) lumo::fuzz::broken("a token without code 200, or none with it");
    if (login.token && login.token->isEmpty()) lumo::fuzz::broken("an empty token");
  });
  lumo::fuzz::tolerate<alist::AlistError>([&] { alist::listingOf(*answer, QStringLiteral("/Music")); });
  return 0;
}
