/*
 * Checks how a lyric beside an audio file is moved out of the way and brought back. Hiding renames
 * song.lrc to song.vrc, restoring undoes one such move from the value that hide returned, and the
 * restore at program start relies on a journal to undo moves left over from an earlier run. The
 * tests work on real files in a temporary folder, and the journal path must be set before the
 * first hide.
 */
#include "playback/sidecar_lyric.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SidecarLyricTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The "state" folder is not created here, so writing the journal has to create it.
    sidecar_lyric::setJournalPath(dir.filePath(QStringLiteral("state/hidden_lyrics")));
  }
  QString path(const QString& name) const { return dir.filePath(name); }
  void write(const QString& name, const QByteArray& text) {
    QFile f(path(name));
    // A failed ASSERT leaves only this helper, not the calling test. The file is closed when f
    // goes out of scope, so the text is on disk before the next step.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  // A missing file reads as empty, the same as an empty one; use exists where the difference
  // matters.
  QByteArray read(const QString& name) const {
    QFile f(path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  bool exists(const QString& name) const { return QFileInfo::exists(path(name)); }
  QTemporaryDir dir;
};

TEST_F(SidecarLyricTest, SidecarIsTheAudioPathWithoutItsLastExtension) {
  EXPECT_EQ(sidecar_lyric::sidecarPath(QStringLiteral("/m/a.b.mp3"), QStringLiteral(".lrc")), QStringLiteral("/m/a.b.lrc"));
  EXPECT_EQ(sidecar_lyric::sidecarPath(QStringLiteral("/m/歌曲.flac"), QStringLiteral(".vrc")), QStringLiteral("/m/歌曲.vrc"));
}

TEST_F(SidecarLyricTest, HideMovesTheLyricAndRestoreBringsItBack) {
  write(QStringLiteral("song.lrc"), "[00:01.00]line");
  // No song.mp3 was ever written: the audio path serves only to derive the names.
  const auto hidden = sidecar_lyric::hide(path(QStringLiteral("song.mp3")));
  ASSERT_TRUE(hidden.has_value());
  EXPECT_FALSE(exists(QStringLiteral("song.lrc")));
  EXPECT_EQ(read(QStringLiteral("song.vrc")), "[00:01.00]line");
  sidecar_lyric::restore(*hidden);
  EXPECT_EQ(read(QStringLiteral("song.lrc")), "[00:01.00]line");
  EXPECT_FALSE(exists(QStringLiteral("song.vrc")));
  // With its last move undone, the journal must be gone as well.
  EXPECT_FALSE(QFileInfo::exists(sidecar_lyric::journalPath()));
}

TEST_F(SidecarLyricTest, AnExistingVrcIsNeverOverwritten) {
  write(QStringLiteral("song.lrc"), "lyric");
  write(QStringLiteral("song.vrc"), "someone else's file");
  EXPECT_FALSE(sidecar_lyric::hide(path(QStringLiteral("song.mp3"))).has_value());
  EXPECT_EQ(read(QStringLiteral("song.lrc")), "lyric");
  EXPECT_EQ(read(QStringLiteral("song.vrc")), "someone else's file");
}

TEST_F(SidecarLyricTest, ALyricThatAppearedMeanwhileIsNotOverwrittenOnRestore) {
  write(QStringLiteral("song.lrc"), "old");
  const auto hidden = sidecar_lyric::hide(path(QStringLiteral("song.mp3")));
  ASSERT_TRUE(hidden.has_value());
  write(QStringLiteral("song.lrc"), "new");
  // The way back is taken by a newer lyric, so the old one stays in song.vrc and neither text is
  // lost.
  sidecar_lyric::restore(*hidden);
  EXPECT_EQ(read(QStringLiteral("song.lrc")), "new");
  EXPECT_EQ(read(QStringLiteral("song.vrc")), "old");
}

TEST_F(SidecarLyricTest, NoSidecarMeansNothingToDo) {
  EXPECT_FALSE(sidecar_lyric::hide(path(QStringLiteral("song.mp3"))).has_value());
  EXPECT_FALSE(QFileInfo::exists(sidecar_lyric::journalPath()));
}

TEST_F(SidecarLyricTest, StrayVrcOfOursIsRestoredAtStartButForeignOnesAreLeftAlone) {
  write(QStringLiteral("ours.lrc"), "ours");
  write(QStringLiteral("foreign.vrc"), "not ours");
  // The returned value is dropped, so only the journal still knows about this move.
  ASSERT_TRUE(sidecar_lyric::hide(path(QStringLiteral("ours.mp3"))).has_value());
  // The program ends without undoing the move (a crash); the next start:
  sidecar_lyric::restoreStray();
  EXPECT_EQ(read(QStringLiteral("ours.lrc")), "ours");
  EXPECT_FALSE(exists(QStringLiteral("ours.vrc")));
  EXPECT_EQ(read(QStringLiteral("foreign.vrc")), "not ours");
  // A .vrc file without a journal entry is not ours, whatever its extension suggests.
  EXPECT_FALSE(exists(QStringLiteral("foreign.lrc")));
}

}  // namespace
