// The notice of a media server that cannot be reached: its wording, and no
// secret of the account in it whatever the error text carries.

#include "sources/source_toast.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

class ServerNoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = source_toast::setHandler([this](const QString& text) { shown.append(text); });
    source_toast::serverAnswered(PluginType::navidrome);
    source_toast::serverAnswered(PluginType::subsonic);
  }
  void TearDown() override { source_toast::setHandler(previous); }

  source_toast::Handler previous;
  QStringList shown;
};

TEST_F(ServerNoticeTest, NamesTheKindAsTheCatalogueDoesAndKeepsNoQueryTokenOrCookie) {
  source_toast::serverFailed(
      PluginType::navidrome,
      QStringLiteral("getSongs failed: Error transferring "
                     "http://music.example:4533/rest/search3.view?u=alice&t=0123abcd&s=99&c=lumo - server replied: "
                     "Bad Gateway; Cookie: session=deadbeef"));
  ASSERT_EQ(shown.size(), 1);
  const QString text = shown.first();
  EXPECT_TRUE(text.startsWith(QStringLiteral("无法连接 Navidrome：getSongs failed: Error transferring "
                                             "http://music.example:4533/rest/search3.view")))
      << text.toStdString();
  for (const char* secret : {"?", "alice", "0123abcd", "t=", "deadbeef"})
    EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret << " in " << text.toStdString();
}

TEST_F(ServerNoticeTest, OncePerRunAndPerServer) {
  source_toast::serverFailed(PluginType::subsonic, QStringLiteral("Connection refused"));
  source_toast::serverFailed(PluginType::subsonic, QStringLiteral("Connection refused"));
  source_toast::serverFailed(PluginType::navidrome, QStringLiteral("Host not found"));
  EXPECT_EQ(shown, (QStringList{QStringLiteral("无法连接 Subsonic：Connection refused"),
                                QStringLiteral("无法连接 Navidrome：Host not found")}));
  source_toast::serverAnswered(PluginType::subsonic);
  source_toast::serverFailed(PluginType::subsonic, QStringLiteral("timed out"));
  source_toast::serverFailed(PluginType::navidrome, QStringLiteral("Host not found"));
  EXPECT_EQ(shown.size(), 3);
  EXPECT_EQ(shown.last(), QStringLiteral("无法连接 Subsonic：timed out"));
}

}  // namespace
