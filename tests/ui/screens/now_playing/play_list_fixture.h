/*
 * Puts process-wide state back to a known start before each test, because the player, the database
 * and the providers outlive a single test. The player is configured once per suite; SetUp then
 * points the settings into a new temporary directory, deletes stored tracks and leaves nothing
 * playing, no queue and the panel closed. Derived fixtures run SetUp first and TearDown last, so
 * their widgets start from this state and are gone before the player stops.
 */
#pragma once

// The now-playing panel and queue over a real player (null output), the real
// library database in the test's home, fresh settings, and the gesture and
// Debouncer clocks in the test's hand.

#include "playback/play_link.h"
#include "foundation/storage.h"
#include "database/database_service.h"
#include "library/library_state.h"
#include "playback/play_service.h"
#include "library/audio_files.h"

#include "support/manual_clock.h"
#include "support/run_task.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include "support/snapshot.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumo::test {

class PlayListFixture : public ::testing::Test {
 public:
  static void SetUpTestSuite() { play_service::configurePlayer({QStringLiteral("null")}); }

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    Shared::init(dir.filePath(QStringLiteral("settings.ini")));
    sAnimateSpeed().set(0);
    runTask(Database::instance().customStatement(QStringLiteral("DELETE FROM \"audios\""), {}, {QStringLiteral("audios")}));
    // Categories with an id below 100 survive; only those from 100 up are removed between tests.
    runTask(Database::instance().customStatement(QStringLiteral("DELETE FROM \"categorys\" WHERE \"id\" >= 100"), {},
                                                 {QStringLiteral("categorys")}));
    play_service::player().stop();
    playProvider().set(Audio::empty());
    playListProvider().notifier().set({}, false);
    library::openListProvider().set(false);
    library::selectedProvider(MusicType::playlist).set(std::nullopt);
    playWidthProvider().set(248);
  }
  void TearDown() override { play_service::player().stop(); }

  // A queued track named by `name`; `playable` gives it a one-second tone.
  Audio track(const QString& name, bool playable = false) {
    const QString file = dir.filePath(name + QStringLiteral(".wav"));
    if (playable && !QFileInfo::exists(file)) {
      // EXPECT, because ASSERT can return only from a void function.
      EXPECT_TRUE(makeSine(file, 1.0));
    }
    Audio a = Audio::empty();
    // Id and hash depend on the first letter alone: "A" is 65, so it gets id 66 and hash 1065.
    // Names with the same first letter therefore share a hash.
    a.id = 1 + name.at(0).unicode();
    a.title = name;
    a.artist = QStringLiteral("歌手 ") + name;
    a.file = file;
    a.hash = 1000 + name.at(0).unicode();
    // 2 stands for a queue row here; tests that drop a track from elsewhere set 0 instead.
    a.category = 2;
    return a;
  }
  QList<Audio> tracks(const QString& names, bool playable = false) {
    QList<Audio> list;
    for (const QChar c : names) list << track(QString(c), playable);
    return list;
  }
  static QString titles(const QList<Audio>& list) {
    QString s;
    for (const Audio& a : list) s += a.title.value_or(QStringLiteral("?"));
    return s;
  }

  static QImage snapshot(QWidget* w, const QString& name) { return lumo::test::snapshot(w, name); }

  QTemporaryDir dir;
};

}  // namespace lumo::test
