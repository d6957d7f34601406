// A media server that stops answering, seen through the library views, the
// real Subsonic service and a loopback server: the views show the local
// tracks, and the user is told once per failure run which server could not
// be reached and why, without any secret of the account.

#include "library/library_views.h"

#include "library/library_fixture.h"
#include "sources/media_server/subsonic_family_service.h"
#include "sources/source_toast.h"
#include "support/subsonic_fixture.h"

using namespace lumo::test;

namespace {

constexpr int kWait = 30000;  // generous: nothing here is timed

class ServerDownTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    previousToast = source_toast::setHandler([this](const QString& text) { toasts.append(text); });
    addTracks(0, {track(QStringLiteral("Apple"), 1), track(QStringLiteral("Banana"), 2)});
    server = std::make_unique<SubsonicFixture>();
    server->setAccount(QStringLiteral("alice"), QStringLiteral("secret"));
    server->addGeneratedSongs(3);
    sSubsonicUsed().set(true);
    // The real service in its slot, as start-up puts it there.
    servers.fill(source_service::serviceOf(SourceType::subsonic), static_cast<SourceService*>(&subsonicService()));
    runTask(subsonicService().login({{QStringLiteral("url"), server->url()},
                                     {QStringLiteral("username"), QStringLiteral("alice")},
                                     {QStringLiteral("password"), QStringLiteral("secret")}}));
    ASSERT_TRUE(subsonicService().hasClient());
  }
  void TearDown() override {
    runTask(subsonicService().logout());
    sSubsonicUsed().set(false);
    source_toast::setHandler(previousToast);
    LibraryTest::TearDown();
  }

  // Opens a view, waits for its end and leaves it; the next one asks afresh.
  template <typename T>
  static QList<T> lastOf(lumo::Stream<QList<T>> stream) {
    QList<T> last;
    {
      Recorder<QList<T>> view(stream);
      EXPECT_TRUE(view.waitForDone(kWait));
      if (!view.values.isEmpty()) last = view.values.last();
    }
    // A view left is dropped after the current event.
    QCoreApplication::processEvents();
    return last;
  }
  QList<Audio> allTracks() { return lastOf(library::watchAudiosProvider(MusicType::all)); }
  QList<Album> albums() { return lastOf(library::watchAlbumItemsProvider()); }

  std::unique_ptr<SubsonicFixture> server;
  QStringList toasts;
  source_toast::Handler previousToast;
};

TEST_F(ServerDownTest, AServerThatIsDownIsNamedOnceWhileTheViewsShowTheLocalTracks) {
  server.reset();  // nothing listens on its port any more

  EXPECT_EQ(titles(allTracks()), (QStringList{"Apple", "Banana"}));
  ASSERT_EQ(toasts.size(), 1);
  EXPECT_TRUE(toasts.first().startsWith(QStringLiteral("无法连接 Subsonic："))) << toasts.first().toStdString();
  EXPECT_GT(toasts.first().size(), QStringLiteral("无法连接 Subsonic：").size()) << "a reason is given";
  for (const QString& secret : {QStringLiteral("alice"), QStringLiteral("secret"), QStringLiteral("t="),
                                QStringLiteral("s="), QStringLiteral("?")})
    EXPECT_FALSE(toasts.first().contains(secret)) << toasts.first().toStdString();

  // Other views, and the same one again, fail in the same run: nothing more.
  EXPECT_TRUE(albums().isEmpty());
  EXPECT_EQ(titles(allTracks()), (QStringList{"Apple", "Banana"}));
  EXPECT_EQ(toasts.size(), 1);
}

TEST_F(ServerDownTest, AnAnswerEndsTheRunAndTheNextFailureIsToldAgain) {
  const auto unavailable = [](const HttpFixture::Request&) { return HttpFixture::Response::error(503); };
  server->override(QStringLiteral("search3"), unavailable);
  EXPECT_EQ(titles(allTracks()), (QStringList{"Apple", "Banana"}));
  EXPECT_EQ(allTracks().size(), 2);
  ASSERT_EQ(toasts.size(), 1);
  EXPECT_TRUE(toasts.first().startsWith(QStringLiteral("无法连接 Subsonic：")));

  server->override(QStringLiteral("search3"), {});
  EXPECT_EQ(allTracks().size(), 5) << "the server answers again";
  EXPECT_EQ(toasts.size(), 1);

  server->override(QStringLiteral("search3"), unavailable);
  EXPECT_EQ(allTracks().size(), 2);
  EXPECT_EQ(allTracks().size(), 2);
  ASSERT_EQ(toasts.size(), 2) << "a new run, told once";
  EXPECT_TRUE(toasts.last().startsWith(QStringLiteral("无法连接 Subsonic：")));
}

}  // namespace
