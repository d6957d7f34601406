// Rename, delete and drop on the banner's shown track list: by list number,
// never by name, over a real library database.

#include "library_fixture.h"
#include "lyrics/album_match.h"
#include "library/tracklist_actions.h"

namespace {

using namespace lumo::test;

class TracklistActionsTest : public LibraryTest {
 protected:
  // A user list as the banner holds it.
  Playlist userList(const QString& name) {
    for (const Category& c : runTask(db->getCategorys()))
      if (c.name == name) return Playlist{QString::number(c.id), name, QString(), 0};
    ADD_FAILURE() << "no list " << name.toStdString();
    return {};
  }
  QStringList listNames() {
    QStringList out;
    for (const Category& c : runTask(db->getCategorys())) out.append(c.name.value_or(QString()));
    return out;
  }
  QStringList listTitles(const QString& name) {
    return titles(runTask(db->getAudios(MusicType::tracklist, {.keyword = userList(name).id})));
  }
};

TEST_F(TracklistActionsTest, OnlyLocalUserListsHaveANumber) {
  struct Case {
    Playlist list;
    std::optional<qint64> id;
  };
  const Case cases[] = {
      {{QStringLiteral("100"), QStringLiteral("A"), {}, 0}, 100},
      {{QStringLiteral("7"), QStringLiteral("A"), {}, 0}, std::nullopt},    // a built-in list
      {{QStringLiteral("x1"), QStringLiteral("A"), {}, 0}, std::nullopt},   // not a number
      {{QStringLiteral("100"), QStringLiteral("A"), {}, toIndex(SourceType::subsonic)}, std::nullopt},  // a server's
  };
  for (const Case& c : cases) EXPECT_EQ(library::userListId(c.list), c.id) << c.list.id.toStdString();
}

TEST_F(TracklistActionsTest, RenameTouchesOnlyTheUserListOfThatNumber) {
  runTask(db->insertCategory(QStringLiteral("Road"), {track(QStringLiteral("T1"), 1)}));
  runTask(db->insertCategory(QStringLiteral("Night"), {track(QStringLiteral("T2"), 2)}));
  const Playlist road = userList(QStringLiteral("Road"));
  const Playlist night = userList(QStringLiteral("Night"));
  // A server playlist whose id is the local list's number and whose name is the same.
  const Playlist server{road.id, QStringLiteral("Road"), {}, toIndex(SourceType::navidrome)};
  const QList<Playlist> all{road, night, server};

  struct Case {
    Playlist list;
    QString newName;
    library::RenameResult result;
    QStringList names;
  };
  const Case cases[] = {
      {server, QStringLiteral("Server"), library::RenameResult::notUserList, {"Road", "Night"}},
      {road, QStringLiteral("Night"), library::RenameResult::nameTaken, {"Road", "Night"}},
      {night, QStringLiteral("Road"), library::RenameResult::nameTaken, {"Road", "Night"}},
      {road, QStringLiteral("<b>Day</b> '; DROP TABLE audios;--"), library::RenameResult::renamed,
       {"<b>Day</b> '; DROP TABLE audios;--", "Night"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runTask(library::renameTracklist(c.list, c.newName, all)), c.result) << c.newName.toStdString();
    EXPECT_EQ(listNames(), c.names) << c.newName.toStdString();
  }
  // A name only the library knows (a list the banner has not seen yet) is refused too.
  runTask(db->insertCategory(QStringLiteral("Fresh"), {track(QStringLiteral("T3"), 3)}));
  EXPECT_EQ(runTask(library::renameTracklist(night, QStringLiteral("Fresh"), {night})), library::RenameResult::nameTaken);
}

TEST_F(TracklistActionsTest, DeletingAServerPlaylistNamedLikeALocalListLeavesTheLocalList) {
  runTask(db->insertCategory(QStringLiteral("Mix"), {track(QStringLiteral("T1"), 1), track(QStringLiteral("T2"), 2)}));
  const Playlist local = userList(QStringLiteral("Mix"));
  const Playlist server{QStringLiteral("pl-9"), QStringLiteral("Mix"), {}, toIndex(SourceType::subsonic)};
  const Playlist numericServer{local.id, QStringLiteral("Mix"), {}, toIndex(SourceType::emby)};

  EXPECT_FALSE(runTask(library::deleteTracklist(server)));
  EXPECT_FALSE(runTask(library::deleteTracklist(numericServer)));
  EXPECT_EQ(listNames(), QStringList{"Mix"});
  EXPECT_EQ(listTitles(QStringLiteral("Mix")), (QStringList{"T1", "T2"}));

  EXPECT_TRUE(runTask(library::deleteTracklist(local)));
  EXPECT_TRUE(listNames().isEmpty());
  EXPECT_TRUE(runTask(db->getAudios(MusicType::tracklist)).isEmpty());
  // Gone already: nothing more to delete.
  EXPECT_FALSE(runTask(library::deleteTracklist(local)));
}

TEST_F(TracklistActionsTest, DeleteByNumberKeepsOtherListsOfTheSameName) {
  runTask(db->insertCategory(QStringLiteral("Twin"), {track(QStringLiteral("T1"), 1)}));
  // An older version could leave two lists of one name.
  runTask(db->customStatement(QStringLiteral("INSERT INTO categorys (id, name) VALUES (?, ?)"), {qint64(150), QStringLiteral("Twin")}, {}));
  runTask(db->insertItem(150, track(QStringLiteral("T9"), 9)));
  runTask(db->deleteCategoryById(150));
  EXPECT_EQ(listNames(), QStringList{"Twin"});
  EXPECT_TRUE(fails(db->deleteCategoryById(150)));
  EXPECT_TRUE(fails(db->deleteCategoryById(0)));  // the library is no user list
}

TEST_F(TracklistActionsTest, DropsAddOnlyWhenATrackIsNew) {
  const Audio t1 = track(QStringLiteral("T1"), 1), t2 = track(QStringLiteral("T2"), 2), t3 = track(QStringLiteral("T3"), 3);
  runTask(db->insertCategory(QStringLiteral("Mine"), {t1, t2}));
  const Playlist mine = userList(QStringLiteral("Mine"));
  const QList<Audio> shown = runTask(db->getAudios(MusicType::tracklist, {.keyword = mine.id}));

  struct Case {
    QList<Audio> dropped;
    bool added;
    QStringList after;
  };
  const Case cases[] = {
      {{}, false, {"T1", "T2"}},
      {{t2, t1}, false, {"T1", "T2"}},
      {{t1, t3}, true, {"T2", "T1", "T3"}},  // a known one moves to the end with the new one
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runTask(library::addToTracklist(mine, c.dropped, shown)), c.added);
    EXPECT_EQ(listTitles(QStringLiteral("Mine")), c.after);
  }
}

// The album matching the screens call: nothing installed changes nothing; an
// installed one is handed the name and tracks, and its failure stays inside.
TEST_F(TracklistActionsTest, AlbumMatchingGoesThroughTheInstalledMatcher) {
  struct Fake : lyric_service::AlbumMatch {
    QCoro::Task<> searchQAlbum(QString name, QList<Audio> audios) override {
      names.append(name);
      counts.append(int(audios.size()));
      if (fail) throw std::runtime_error("offline");
      co_return;
    }
    QStringList names;
    QList<int> counts;
    bool fail = false;
  };
  seams.fill(lyric_service::albumMatch(), nullptr);
  lyric_service::searchQAlbum(QStringLiteral("Mine"), {track(QStringLiteral("T1"), 1)});
  auto fake = std::make_shared<Fake>();
  seams.fill(lyric_service::albumMatch(), fake);
  lyric_service::searchQAlbum(QStringLiteral("Mine"), {track(QStringLiteral("T1"), 1)});
  fake->fail = true;
  lyric_service::searchQAlbum(QStringLiteral("Other"), {});
  EXPECT_EQ(fake->names, (QStringList{"Mine", "Other"}));
  EXPECT_EQ(fake->counts, (QList<int>{1, 0}));
  // One line says nothing is installed, one that the installed matcher failed.
  EXPECT_EQ(errorLog.size(), 2);
}

}  // namespace
