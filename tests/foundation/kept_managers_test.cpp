// The network managers of clients that come and go: each client its own,
// kept after the client is gone, let go (never taken from a holder) once
// enough newer ones were made.

#include "foundation/kept_managers.h"

#include <gtest/gtest.h>

namespace {

TEST(KeptManagers, EachClientHasItsOwnAndItOutlivesTheClient) {
  std::weak_ptr<QNetworkAccessManager> gone;
  {
    const auto client = net::keptManager();
    gone = client;
    EXPECT_NE(net::keptManager(), client);
  }
  EXPECT_FALSE(gone.expired()) << "deleted with its client, right after the client's last request";
}

TEST(KeptManagers, PastTheCapTheOldestIsLetGoButStaysWithItsHolder) {
  const std::shared_ptr<QNetworkAccessManager> held = net::keptManager();
  const std::weak_ptr<QNetworkAccessManager> unheld = net::keptManager();
  for (std::size_t i = 0; i + 2 < net::kKeptManagers; ++i) net::keptManager();
  EXPECT_FALSE(unheld.expired()) << "let go before the cap";
  net::keptManager();
  net::keptManager();
  EXPECT_TRUE(unheld.expired()) << "kept past the cap";
  held->setObjectName(QStringLiteral("still usable"));
  EXPECT_EQ(held.use_count(), 1);
}

}  // namespace
