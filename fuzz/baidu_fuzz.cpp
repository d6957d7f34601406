// The Baidu netdisk answer readers: any bytes as the JSON answer of the
// token request, the user info and a folder list.

#include "answer_fuzz.h"
#include "api/baidu/baidu_answers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto answer = lumo::fuzz::jsonObjectOf(lumo::fuzz::bytesOf(data, size));
  if (!answer) return 0;
  lumo::fuzz::tolerate<baidu::BaiduError>([&] {
    const baidu::Token token = baidu::tokenOf(*answer);
    if (token.accessToken.isEmpty() || token.refreshToken.isEmpty()) lumo::fuzz::broken("an empty token");
    if (token.expiresIn && *token.expiresIn < 0) lumo::fuzz::broken("a negative lifetime");
  });
  lumo::fuzz::tolerate<baidu::BaiduError>([&] { baidu::userInfoOf(*answer); });
  lumo::fuzz::tolerate<baidu::BaiduError>([&] { baidu::listOf(*answer, QStringLiteral("/Music")); });
  return 0;
}
