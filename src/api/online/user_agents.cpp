/*
 * Hands out one fixed list of desktop browser identification strings, built on the first call and
 * returned by constant reference to the same object after that.
 */
#include "api/online/user_agents.h"

namespace music_api {

const QStringList& userAgents() {
  // A function-local static is initialised once even when several threads arrive together.
  static const QStringList agents{
      QStringLiteral("Mozilla/5.0 (Macintosh; Intel Mac OS X 10.12; rv:46.0) Gecko/20100101 Firefox/46.0"),
      QStringLiteral("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_12_5) AppleWebKit/537.36 (KHTML, like Gecko) "
                     "Chrome/59.0.3071.115 Safari/537.36"),
      QStringLiteral("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_12_5) AppleWebKit/603.2.4 (KHTML, like Gecko) "
                     "Version/10.1.1 Safari/603.2.4"),
      QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:46.0) Gecko/20100101 Firefox/46.0"),
      QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                     "Chrome/51.0.2704.103 Safari/537.36"),
  };
  return agents;
}

}  // namespace music_api
