// The notice of a media server that cannot be reached: its wording (the
// cause in the interface's language, never the error's own text), and no
// secret of the account in it whatever the error text carries.

#include "sources/source_toast.h"

#include "api/subsonic/subsonic_request.h"
#include "foundation/http.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Swaps the toast handler for one that collects the texts in `shown`. Which servers have already
// been reported is remembered outside the fixture, so SetUp marks both as answered; otherwise a
// failure in one test could silence the notice in the next.
class ServerNoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = source_toast::setHandler([this](const QString& text) { shown.append(text); });
    source_toast::serverAnswered(PluginType::navidrome);
    source_toast::serverAnswered(PluginType::subsonic);
  }
  // The recording handler captures `this`, so it must be replaced before the fixture is destroyed.
  void TearDown() override { source_toast::setHandler(previous); }

  template <typename E>
  static std::exception_ptr error(E e) {
    // The exception is stored as its concrete type E, so code that rethrows the pointer can catch
    // ApiError or HttpError by type.
    return std::make_exception_ptr(std::move(e));
  }

  source_toast::Handler previous;
  QStringList shown;
};

TEST_F(ServerNoticeTest, NamesTheKindAsTheCatalogueDoesAndTheCauseNotTheErrorsText) {
  source_toast::serverFailed(
      PluginType::navidrome,
      error(subsonic::ApiError(QStringLiteral("getSongs failed: Error transferring "
                                              "http://music.example:4533/rest/search3.view?u=alice&t=0123abcd&s=99&c=lumo - "
                                              "server replied: Bad Gateway; Cookie: session=deadbeef"),
                               failure::Cause::status, 502)));
  // Stops here if nothing was shown, since first() needs a non-empty list.
  ASSERT_EQ(shown.size(), 1);
  const QString text = shown.first();
  EXPECT_EQ(text, QStringLiteral("无法连接 Navidrome：服务器暂时不可用 (HTTP 502)"));
  // The match is case-sensitive, so "http" finds an address but not the "HTTP 502" that the notice
  // is meant to have.
  for (const char* secret : {"?", "alice", "0123abcd", "t=", "deadbeef", "http"})
    EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret << " in " << text.toStdString();
}

TEST_F(ServerNoticeTest, OncePerRunAndPerServer) {
  const auto refused = error(Http::HttpError::failed(failure::Cause::refused));
  const auto unknownHost = error(Http::HttpError::failed(failure::Cause::hostNotFound));
  source_toast::serverFailed(PluginType::subsonic, refused);
  // The same server failing again without an answer in between adds no second notice.
  source_toast::serverFailed(PluginType::subsonic, refused);
  source_toast::serverFailed(PluginType::navidrome, unknownHost);
  EXPECT_EQ(shown, (QStringList{QStringLiteral("无法连接 Subsonic：服务器拒绝连接"),
                                QStringLiteral("无法连接 Navidrome：找不到服务器")}));
  // An answer ends Subsonic's run of failures, so its next failure is shown again. Navidrome has
  // not answered and stays silent, which makes three notices in total.
  source_toast::serverAnswered(PluginType::subsonic);
  source_toast::serverFailed(PluginType::subsonic, error(Http::HttpError::failed(failure::Cause::timeout)));
  source_toast::serverFailed(PluginType::navidrome, unknownHost);
  EXPECT_EQ(shown.size(), 3);
  EXPECT_EQ(shown.last(), QStringLiteral("无法连接 Subsonic：连接超时"));
}

}  // namespace
