// Reading real audio files made by the tests: tags per format, cover files,
// side-car precedence, the lyric cache, and bad input that must be logged
// and skipped while the rest of the scan goes on.

#include "library/scan/folder_scan.h"
#include "lyrics/lyric_service.h"
#include "library/scan/scan_files.h"
#include "database/track_identity.h"

#include "foundation/log.h"
#include "library/audio_files.h"
#include "support/tagged_audio.h"

#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace lumo::test;
using folder_scan::ScannedFile;

namespace {

// Fills a music folder with real and broken files, scans it and checks the returned tracks, the
// cover and lyric files on disk and the error log. FolderScan holds what the tests share: the
// temporary folders and the options, which a test must change before it scans. scan() lists the
// music folder and reads that listing, scanOne() picks one path from the result, and lyricFile()
// works out a track's cache name with the hash the options carry. Tests that need a file to change
// between listing and reading call those two steps themselves. An ErrorLog has to exist before the
// scan whose messages are wanted.
QStringList filesIn(const QString& folder) {
  // Hidden files count too, so a dot-named leftover would show up in the comparisons. A folder
  // that does not exist gives an empty list, not an error.
  return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Collects the error log while alive.
class ErrorLog {
 public:
  // setSink() hands back the sink it replaces, kept for the destructor. While this object lives,
  // messages are not passed on to that older sink, and levels other than error are dropped.
  ErrorLog() {
    previous_ = Log::setSink([this](Log::Level level, const QString& text) {
      if (level != Log::Level::error) return;
      // The scan may read on several threads, so lines can arrive at the same time; mentions()
      // takes the same lock.
      QMutexLocker lock(&mutex_);
      lines_ << text;
    });
  }
  // The old sink is put back before mutex_ and lines_ are destroyed, as the lambda uses both
  // through this.
  ~ErrorLog() { Log::setSink(previous_); }
  // Matches a part of a line, so a test can look for a path alone without fixing the wording
  // around it.
  bool mentions(const QString& text) const {
    QMutexLocker lock(&mutex_);
    for (const auto& l : lines_)
      if (l.contains(text)) return true;
    return false;
  }

 private:
  Log::Sink previous_;
  mutable QMutex mutex_;
  QStringList lines_;
};

class FolderScan : public ::testing::Test {
 protected:
  // Only the music folder is made here. The cover and lyric folders are just named, so a test that
  // finds a file in them also shows that the scan creates them.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    music_ = dir_.path() + "/music";
    options_.imageFolder = dir_.path() + "/covers";
    options_.lyricFolder = dir_.path() + "/lyrics";
    // Cover names and lyric cache names both come from this hash. lyricFile() and the expected
    // cover name below call stringHash() directly, so another function here would make them look
    // for files the scan does not write.
    options_.hashOf = [](const QString& t) { return stringHash(t); };
    QDir().mkpath(music_);
  }

  std::vector<ScannedFile> scan() {
    return folder_scan::readFiles(scan_files::listAudioFiles(music_), options_);
  }
  // Scans the whole folder on each call, with its effects on the cover and lyric folders, and
  // returns a copy of the matching entry. No value means the scan left the file out.
  std::optional<ScannedFile> scanOne(const QString& path) {
    for (auto& s : scan())
      if (s.path == path) return s;
    return std::nullopt;
  }
  // The hash is taken of the full audio path and not of the file name, so the same name in two
  // folders gives two cache files.
  QString lyricFile(const QString& audioPath, const QString& ext) const {
    return options_.lyricFolder + "/" + QString::number(stringHash(audioPath)) + ext;
  }

  // Made anew for each test and removed with its content, so no cover or cached lyric carries over
  // from one test to the next.
  QTemporaryDir dir_;
  QString music_;
  folder_scan::Options options_;
};

// What differs between the formats: the lowest bit rate accepted and the sample rate expected,
// 44100 unless a case says otherwise.
struct FormatCase {
  AudioKind kind;
  int bitrateAtLeast;
  int samplerate = 44100;
};

class TagsPerFormat : public FolderScan, public ::testing::WithParamInterface<FormatCase> {};

// Writes one set of tags in each format and reads it back through the scan. The picture must land
// byte for byte in the cover file and the embedded lyric as UTF-8 in the .lrc cache file.
TEST_P(TagsPerFormat, TextsPropertiesPictureAndLyricsAreRead) {
  const AudioKind kind = GetParam().kind;
  const QString path = music_ + "/track." + extensionOf(kind);
  FixtureTags tags;
  tags.title = QStringLiteral("晴天");
  tags.artist = QStringLiteral("周杰伦");
  tags.album = QStringLiteral("叶惠美");
  tags.genre = QStringLiteral("Pop");
  tags.year = 2003;
  tags.track = 7;
  tags.lyrics = QStringLiteral("[00:01.00]故事的小黄花");
  tags.pictures = {{jpegImage(1), "image/jpeg", 3}};
  ASSERT_TRUE(makeTrack(path, kind, tags));

  const auto s = scanOne(path);
  ASSERT_TRUE(s.has_value());
  const auto& m = s->metadata;
  EXPECT_EQ(m.title, tags.title);
  EXPECT_EQ(m.artist, tags.artist);
  EXPECT_EQ(m.album, tags.album);
  EXPECT_EQ(m.genres, QStringList{"Pop"});
  EXPECT_EQ(m.year, 2003);
  EXPECT_EQ(m.trackNumber, 7);
  EXPECT_EQ(m.lyrics, tags.lyrics);
  EXPECT_EQ(m.duration, 0);  // half a second: whole seconds, fraction dropped
  EXPECT_EQ(m.samplerate, GetParam().samplerate);
  // A missing bit rate counts as 0 and fails, since the lowest bound in the cases is 1.
  EXPECT_GE(m.bitrate.value_or(0), GetParam().bitrateAtLeast);
  EXPECT_EQ(s->size, QFileInfo(path).size());
  ASSERT_FALSE(s->cover.isEmpty());
  EXPECT_EQ(readAll(s->cover), jpegImage(1));
  EXPECT_EQ(readAll(lyricFile(path, ".lrc")), tags.lyrics.toUtf8());
}

// A longer track whose picture and lyric are far larger than one read of the
// tag reader: every byte of both comes back, and the length is found (for
// Ogg and MP3 at the far end of the file).
TEST_P(TagsPerFormat, LargePictureAndLyricOfALongTrackAreReadWhole) {
  const AudioKind kind = GetParam().kind;
  const QString path = music_ + "/long." + extensionOf(kind);
  // Encoding and tagging are two steps here because the tone has to last 30 seconds.
  ASSERT_TRUE(encodeTone(path, kind, 30));
  FixtureTags tags;
  tags.title = QStringLiteral("长曲");
  // Makes 2000 timed lines with minutes and seconds from the counter: i = 61 gives [01:01.00] and
  // the last one, i = 1999, gives [33:19.00].
  for (int i = 0; i < 2000; ++i) tags.lyrics += QStringLiteral("[%1:%2.00]第%3行\n").arg(i / 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')).arg(i);
  tags.lyrics.chop(1);
  QByteArray picture = jpegImage(3);
  // The real JPEG start stays in front, so the bytes still pass as an image. The padding runs 0,
  // 131, 11 and so on and repeats after 251 bytes; as 251 does not divide a power of two, a block
  // of such a size lost or read twice would shift the pattern and show in the comparison.
  for (int i = 0; picture.size() < 300 * 1024; ++i) picture.append(char(i * 131 % 251));
  tags.pictures = {{picture, "image/jpeg", 3}};
  ASSERT_TRUE(writeTags(path, kind, tags));

  const auto s = scanOne(path);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->metadata.title, tags.title);
  EXPECT_EQ(s->metadata.lyrics, tags.lyrics);
  // Whole seconds with the fraction dropped: a tone that comes out slightly short of 30 seconds
  // reads as 29.
  EXPECT_GE(s->metadata.duration, 29);
  EXPECT_LE(s->metadata.duration, 30);
  ASSERT_FALSE(s->cover.isEmpty());
  EXPECT_EQ(readAll(s->cover), picture);
}

// Opus expects 48000 because its decoder works at that rate whatever went in. WAV is uncompressed
// and gets a far higher floor than the others, which only have to report some bit rate. The
// extension becomes the case's name in the test output.
INSTANTIATE_TEST_SUITE_P(Formats, TagsPerFormat,
                         ::testing::Values(FormatCase{AudioKind::mp3, 1}, FormatCase{AudioKind::flac, 1},
                                           FormatCase{AudioKind::ogg, 1}, FormatCase{AudioKind::m4a, 1},
                                           FormatCase{AudioKind::opus, 1, 48000}, FormatCase{AudioKind::wav, 700}),
                         [](const auto& info) { return extensionOf(info.param.kind).toStdString(); });

TEST(AudioFileRules, ExtensionTestTitleRuleAndCoverPriority) {
  struct Case {
    const char* path;
    bool audio;
  };
  // The text after the last dot decides, in either case. A name without a dot is no audio file,
  // even when it reads "mp3".
  for (const Case& c : {Case{"/m/Song.MP3", true}, Case{"/m/a.b.flac", true}, Case{"/m/x.opus", true},
                        Case{"/m/x.wavpack", true}, Case{"/m/readme", false}, Case{"/m/cover.jpg", false},
                        Case{"/m/song.lrc", false}, Case{"/m/mp3", false}}) {
    EXPECT_EQ(audio_service::isAudioFile(c.path), c.audio) << c.path;
  }
  // The listing tests the bytes of a name's extension; it answers as the
  // text rule does, case and non-ASCII letters included.
  for (const char* ext : {"mp3", "MP3", "Flac", "TRUE-AUDIO", "true-audio", "wavpack2", "", "jpg", "mp3 ",
                          "m\xC3\xA4", "\xE2\x84\xAA", "MP\xC3\x97" "3", "averyveryverylongextension"}) {
    // One overload gets the bare extension as bytes, the other a whole path as text. This only
    // demands that they agree.
    EXPECT_EQ(audio_service::hasAudioExtension(std::string_view(ext)),
              audio_service::hasAudioExtension(QStringLiteral("/m/a.") + QString::fromUtf8(ext)))
        << ext;
  }
  // Fixed answers for the byte overload, since two rules that both said false throughout would
  // also agree above.
  EXPECT_TRUE(audio_service::hasAudioExtension(std::string_view("M4A")));
  EXPECT_FALSE(audio_service::hasAudioExtension(std::string_view("txt")));
  struct Strip {
    const char* in;
    const char* out;
  };
  // Only the last dot starts an extension, so a.b.flac keeps a.b. A dot at the very start or end
  // does not count, and such names come back whole.
  for (const Strip& c : {Strip{"Song.mp3", "Song"}, Strip{"a.b.flac", "a.b"}, Strip{".hidden", ".hidden"},
                         Strip{"trailing.", "trailing."}, Strip{"plain", "plain"}}) {
    EXPECT_EQ(audio_service::removeFileExtension(c.in), QString(c.out)) << c.in;
  }
  // 0 is still the rank of a cover name; a name that is none gives -1. A check for "not zero"
  // would mix the two up.
  EXPECT_EQ(audio_service::getPriority("Cover"), 2);
  EXPECT_EQ(audio_service::getPriority("AlbumCover"), 1);
  EXPECT_EQ(audio_service::getPriority("artistcover"), 0);
  EXPECT_EQ(audio_service::getPriority("folder"), -1);
}

TEST_F(FolderScan, CoverFileIsNamedByPictureTextAndSharedByEqualPictures) {
  const QByteArray a = jpegImage(3);
  // Another picture of the same size, mime type and type: by the naming rule
  // it is the same picture.
  QByteArray b = a;
  // Flips the lowest bit of the third byte from the end: the content differs, the length does not.
  b[b.size() - 3] = b[b.size() - 3] ^ 0x01;
  ASSERT_TRUE(makeTrack(music_ + "/1.mp3", AudioKind::mp3, {.title = "one", .pictures = {{a, "image/jpeg", 3}}}));
  ASSERT_TRUE(makeTrack(music_ + "/2.flac", AudioKind::flac, {.title = "two", .pictures = {{b, "image/jpeg", 3}}}));
  // Same bytes as the first picture but type 4 in place of 3, which changes the text the name is
  // hashed from.
  ASSERT_TRUE(makeTrack(music_ + "/3.ogg", AudioKind::ogg, {.title = "three", .pictures = {{a, "image/jpeg", 4}}}));

  const auto scanned = scan();
  ASSERT_EQ(scanned.size(), 3u);
  // The name is the hash of this description, not of the picture's bytes. A changed space or word
  // here would give existing pictures new file names.
  const QString text = "Picture{bytes: " + QString::number(a.size()) +
                       " bytes, mimetype: image/jpeg, pictureType: PictureType.coverFront}";
  const QString expected = options_.imageFolder + "/" + QString::number(stringHash(text)) + ".jpg";
  EXPECT_EQ(scanned[0].cover, expected);
  EXPECT_EQ(scanned[1].cover, expected);
  EXPECT_NE(scanned[2].cover, expected);  // cover back: another name
  // Three tracks but two files, as the first two tracks share one.
  EXPECT_EQ(filesIn(options_.imageFolder).size(), 2);
}

TEST_F(FolderScan, ExistingCoverFileIsNeverRewritten) {
  ASSERT_TRUE(makeTrack(music_ + "/1.mp3", AudioKind::mp3, {.title = "one", .pictures = {{jpegImage(4)}}}));
  const QString cover = scan().at(0).cover;
  // Stands in for a cover already on disk. Its content differs from the picture, so a rewrite
  // would show, and it is not empty, since an empty file is treated as no cover.
  ASSERT_TRUE(writeFile(cover, "kept"));
  scan();
  EXPECT_EQ(readAll(cover), QByteArray("kept"));
}

// An empty file is what a cover write cut short by a full disk left before
// such writes were checked: it is no cover, and is written again.
TEST_F(FolderScan, AnEmptyCoverFileIsWrittenAgain) {
  const QByteArray picture = jpegImage(4);
  ASSERT_TRUE(makeTrack(music_ + "/1.mp3", AudioKind::mp3, {.title = "one", .pictures = {{picture}}}));
  const QString cover = scan().at(0).cover;
  ASSERT_TRUE(writeFile(cover, ""));
  // The path comes out the same because it depends on the picture in the tag and not on what lies
  // on disk.
  EXPECT_EQ(scan().at(0).cover, cover);
  EXPECT_EQ(readAll(cover), picture);
}

// One mix of side-car files beside a track that also has an embedded picture; jpg and png say
// which of them are written.
struct SideCarCase {
  const char* name;
  bool jpg;
  bool png;
  const char* mime;  // of the cover that wins; "" for the embedded one
};

class SideCarCover : public FolderScan, public ::testing::WithParamInterface<SideCarCase> {};

TEST_P(SideCarCover, JpgBeatsPngBeatsEmbeddedPictures) {
  const auto c = GetParam();
  const QString path = music_ + "/Song.mp3";
  ASSERT_TRUE(makeTrack(path, AudioKind::mp3, {.title = "s", .pictures = {{jpegImage(5), "image/jpeg", 3}}}));
  if (c.jpg) writeFile(music_ + "/Song.jpg", jpegImage(6));
  if (c.png) writeFile(music_ + "/Song.png", pngImage(7));
  const auto s = scanOne(path);
  ASSERT_TRUE(s.has_value());
  QByteArray expected = jpegImage(5);
  tag_reader::Picture picture{expected, "image/jpeg", 3};
  // A side-car picture counts as type 4 while the embedded one is type 3. The type is part of the
  // hashed text, so with 3 here the expected path would be wrong even for the right bytes. The
  // mime texts are compared as QString because == on two char pointers would compare addresses.
  if (QString(c.mime) == "image/jpeg") picture = {jpegImage(6), "image/jpeg", 4};
  if (QString(c.mime) == "image/png") picture = {pngImage(7), "image/png", 4};
  EXPECT_EQ(s->cover, folder_scan::coverPath(options_.imageFolder, picture, options_.hashOf));
  EXPECT_EQ(readAll(s->cover), picture.bytes);
  // The user's folder is only read.
  QStringList expectedFiles{"Song.mp3"};
  if (c.jpg) expectedFiles << "Song.jpg";
  if (c.png) expectedFiles << "Song.png";
  expectedFiles.sort();
  EXPECT_EQ(filesIn(music_), expectedFiles);
}

INSTANTIATE_TEST_SUITE_P(Cases, SideCarCover,
                         ::testing::Values(SideCarCase{"both", true, true, "image/jpeg"},
                                           SideCarCase{"pngOnly", false, true, "image/png"},
                                           SideCarCase{"none", false, false, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// The lyrics a track has, in its tag and beside it. An empty text means there is none of that
// kind, and an empty expectedExt means the cache must stay empty.
struct LyricCase {
  const char* name;
  const char* embedded;
  const char* lrc;
  const char* krc;
  const char* qrc;
  const char* expectedExt;
  const char* expectedText;
};

class LyricCache : public FolderScan, public ::testing::WithParamInterface<LyricCase> {};

// The kinds are handed over in turn, embedded first and then the side-car files, and each replaces
// the one before. In krcAfterLrc the tag holds "x" and both an .lrc and a .krc lie beside the
// track; what remains is the .krc alone.
TEST_P(LyricCache, LastLyricHandedOverIsTheTracksOnlyCacheFile) {
  const auto c = GetParam();
  const QString path = music_ + "/Song.flac";
  ASSERT_TRUE(makeTrack(path, AudioKind::flac, {.title = "s", .lyrics = QString::fromUtf8(c.embedded)}));
  // Looks at the first character, so an empty text writes no file at all instead of an empty
  // side-car.
  if (*c.lrc) writeFile(music_ + "/Song.lrc", c.lrc);
  if (*c.krc) writeFile(music_ + "/Song.krc", c.krc);
  if (*c.qrc) writeFile(music_ + "/Song.qrc", c.qrc);
  ASSERT_TRUE(scanOne(path).has_value());
  QStringList expected;
  if (*c.expectedExt) expected << QString::number(stringHash(path)) + c.expectedExt;
  // Compares the whole folder, so a leftover of another extension fails the test even when the
  // right file is there. For the case without lyrics a folder that was not created passes as
  // empty.
  EXPECT_EQ(filesIn(options_.lyricFolder), expected);
  if (*c.expectedExt) {
    EXPECT_EQ(readAll(lyricFile(path, c.expectedExt)), QByteArray(c.expectedText));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LyricCache,
    ::testing::Values(LyricCase{"embeddedOnly", "[00:01.00]tag", "", "", "", ".lrc", "[00:01.00]tag"},
                      LyricCase{"sideCarLrcReplacesEmbedded", "[00:01.00]tag", "[00:02.00]file", "", "", ".lrc",
                                "[00:02.00]file"},
                      LyricCase{"qrcAfterLrc", "", "[00:02.00]file", "", "<qrc/>", ".qrc", "<qrc/>"},
                      LyricCase{"krcAfterLrc", "x", "[00:02.00]file", "[0,1]<0,1,0>k", "", ".krc", "[0,1]<0,1,0>k"},
                      LyricCase{"none", "", "", "", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FolderScan, Gb18030SideCarLyricIsDecoded) {
  const QString path = music_ + "/Song.mp3";
  ASSERT_TRUE(makeTrack(path, AudioKind::mp3, {.title = "s"}));
  QStringEncoder gb("GB18030");
  const QString text = QStringLiteral("[00:01.00]故事的小黄花");
  const QByteArray bytes = gb.encode(text);
  // Makes sure the side-car really differs from UTF-8; otherwise the test would pass without any
  // decoding.
  ASSERT_NE(bytes, text.toUtf8());
  writeFile(music_ + "/Song.lrc", bytes);
  ASSERT_TRUE(scanOne(path).has_value());
  // The cache holds UTF-8 whatever the side-car's encoding was.
  EXPECT_EQ(QString::fromUtf8(readAll(lyricFile(path, ".lrc"))), text);
}

TEST_F(FolderScan, SideCarLyricInEveryEncodingThePlayerReadsIsTaken) {
  const QString text = QStringLiteral("[00:01.00]故事的小黄花\n[00:02.00]line two");
  struct Case {
    const char* what;
    QByteArray bytes;
  };
  // The flag makes the encoder put a byte order mark in front of its output, which is how the two
  // UTF-16 byte orders can be told apart.
  QStringEncoder utf16le(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
  QStringEncoder utf16be(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
  QStringEncoder utf8bom(QStringConverter::Utf8, QStringConverter::Flag::WriteBom);
  for (const Case& c : {Case{"UTF-16LE with BOM", utf16le.encode(text)}, Case{"UTF-16BE with BOM", utf16be.encode(text)},
                        Case{"UTF-8 with BOM", utf8bom.encode(text)}}) {
    SCOPED_TRACE(c.what);
    const QString path = music_ + "/Song.mp3";
    ASSERT_TRUE(makeTrack(path, AudioKind::mp3, {.title = "s"}));
    writeFile(music_ + "/Song.lrc", c.bytes);
    ASSERT_TRUE(scanOne(path).has_value());
    EXPECT_EQ(QString::fromUtf8(readAll(lyricFile(path, ".lrc"))), text);
    // The cases share one track and thus one cache file. Without the removal a later case could
    // pass on the text an earlier one left.
    QFile::remove(lyricFile(path, ".lrc"));
  }
}

TEST_F(FolderScan, SideCarLyricOverTheLyricSizeLimitIsSkipped) {
  ErrorLog log;
  const QString path = music_ + "/Song.mp3";
  ASSERT_TRUE(makeTrack(path, AudioKind::mp3, {.title = "s", .lyrics = "[00:01.00]tag"}));
  const QByteArray line = "[00:01.00]la la la la la la la la la la la la la la la la la la la\n";
  // The division rounds down, so two more lines take the size past the limit by more than one
  // line. With a limit of 1000 and lines of 70 bytes: 14 + 2 = 16 lines, 1120 bytes.
  writeFile(music_ + "/Song.lrc", line.repeated(int(lyric_service::kMaxLyricFileBytes / line.size()) + 2));
  ASSERT_TRUE(scanOne(path).has_value());
  // The refused side-car does not take the embedded lyric with it.
  EXPECT_EQ(readAll(lyricFile(path, ".lrc")), QByteArray("[00:01.00]tag"));
  EXPECT_TRUE(log.mentions(music_ + "/Song.lrc"));
}

TEST_F(FolderScan, UnchangedLyricCacheIsNotRewritten) {
  const QString path = music_ + "/Song.mp3";
  ASSERT_TRUE(makeTrack(path, AudioKind::mp3, {.title = "s", .lyrics = "[00:01.00]a"}));
  scan();
  const QString cache = lyricFile(path, ".lrc");
  const QDateTime first = QFileInfo(cache).lastModified();
  QFile f(cache);
  // ReadWrite leaves the content as it is, where WriteOnly alone would empty the file and give the
  // next scan a reason to write it.
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  // Puts the file 100 seconds into the past, so a rewrite would show even on a file system with
  // coarse times.
  f.setFileTime(first.addSecs(-100), QFileDevice::FileModificationTime);
  f.close();
  scan();
  EXPECT_EQ(QFileInfo(cache).lastModified(), first.addSecs(-100));
}

// What a scan leaves in the lyric cache for a track whose cache already holds
// something: always the one file with the track's lyric.
TEST_F(FolderScan, TheScanLeavesATrackOneCacheFileHoldingItsLyric) {
  struct Case {
    const char* what;
    // Changes the cache between the two scans of a case; it gets the track's path to work out the
    // cache names.
    std::function<void(const QString& song)> before;
  };
  const QString lyric = QStringLiteral("[00:01.00]a");
  const QList<Case> cases = {
      {"the same lyric beside an older word-timed one",
       [&](const QString& song) {
         writeFile(lyricFile(song, ".lrc"), lyric.toUtf8());
         writeFile(lyricFile(song, ".krc"), "[0,1]<0,1,0>k");
       }},
      {"another lyric", [&](const QString& song) { writeFile(lyricFile(song, ".lrc"), "[00:01.00]old"); }},
      {"an older lyric of another kind only", [&](const QString& song) { writeFile(lyricFile(song, ".qrc"), "<qrc/>"); }},
      {"the lyric folder removed", [&](const QString&) { QDir(options_.lyricFolder).removeRecursively(); }},
  };
  const QString path = music_ + "/Song.mp3";
  ASSERT_TRUE(makeTrack(path, AudioKind::mp3, {.title = "s", .lyrics = lyric}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first scan caches the track's lyric, before() disturbs the cache, and the second scan
    // has to bring it back to one .lrc file. No isKnown is set, so the second scan reads the tags
    // again.
    scan();
    c.before(path);
    scan();
    EXPECT_EQ(filesIn(options_.lyricFolder), QStringList{QFileInfo(lyricFile(path, ".lrc")).fileName()});
    EXPECT_EQ(readAll(lyricFile(path, ".lrc")), lyric.toUtf8());
  }
}

TEST_F(FolderScan, KnownUnchangedFileIsNotReadAgainButItsSideCarLyricIsTaken) {
  const QString path = music_ + "/Song.mp3";
  ASSERT_TRUE(makeTrack(path, AudioKind::mp3, {.title = "s", .lyrics = "[00:01.00]a"}));
  const qint64 size = QFileInfo(path).size();
  // A file is known only by path and size together, which is what lets the scan pass over its
  // tags.
  options_.isKnown = [&](const QString& p, qint64 s) { return p == path && s == size; };
  writeFile(music_ + "/Song.lrc", "[00:03.00]side");
  const auto s = scanOne(path);
  ASSERT_TRUE(s.has_value());
  EXPECT_TRUE(s->known);
  EXPECT_TRUE(s->metadata.title.isEmpty());  // tags not read
  // The embedded lyric differs from the side-car, so this text can only have come from the file
  // beside the track.
  EXPECT_EQ(readAll(lyricFile(path, ".lrc")), QByteArray("[00:03.00]side"));
}

// Only a file the library holds at its listed size and with no side-car
// lyric beside it may be left out of a rescan's reads.
TEST_F(FolderScan, OnlyAKnownFileWithoutSideCarLyricLeavesNothingToDo) {
  // One state of a track: what the library knows of it, what lies beside it, whether lyrics are
  // written, and the answer expected from these.
  struct Case {
    const char* name;
    const char* sideCar;  // written beside the track, or null
    bool known;
    bool sameSize;
    bool writeLyrics;
    bool nothingToDo;
  };
  const Case cases[] = {
      {"known", nullptr, true, true, true, true},
      {"known with lrc", ".lrc", true, true, true, false},
      {"known with krc", ".krc", true, true, true, false},
      {"known with qrc", ".qrc", true, true, true, false},
      {"known with a cover beside it", ".jpg", true, true, true, true},
      {"known with lrc, lyrics not written", ".lrc", true, true, false, true},
      {"size changed", nullptr, true, false, true, false},
      {"new", nullptr, false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the last case's side-car, which would otherwise still lie beside the track and change
    // the answer.
    QDir(music_).removeRecursively();
    const QString path = music_ + "/Song.mp3";
    ASSERT_TRUE(makeTrack(path, AudioKind::mp3, {.title = "s"}));
    if (c.sideCar) writeFile(music_ + "/Song" + c.sideCar, c.sideCar == QStringLiteral(".jpg") ? jpegImage(1) : "[00:01.00]x");
    // The library's size is moved off by one byte while the listed file keeps its true size; that
    // stands for a file changed since it was last read.
    const qint64 size = QFileInfo(path).size() + (c.sameSize ? 0 : 1);
    options_.isKnown = [&](const QString& p, qint64 s) { return c.known && p == path && s == size; };
    // With lyrics not written a side-car lyric gives the scan no work, so the same file then
    // leaves nothing to do.
    options_.writeLyrics = c.writeLyrics;
    const auto listed = scan_files::listAudioFiles(music_);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(folder_scan::leavesNothingToDo(listed[0], options_), c.nothingToDo);
  }
}

// ---- bad input: each is logged and skipped, the rest goes on ----

TEST_F(FolderScan, BrokenAndTruncatedFilesAreSkippedAndTheRestImports) {
  ErrorLog log;
  ASSERT_TRUE(makeTrack(music_ + "/good.mp3", AudioKind::mp3, {.title = "good"}));
  writeFile(music_ + "/garbage.flac", QByteArray(4096, '\x5a'));
  const QByteArray flac = readAll(seedFile(AudioKind::flac));
  writeFile(music_ + "/truncated.flac", flac.left(30));
  const QByteArray m4a = readAll(seedFile(AudioKind::m4a));
  writeFile(music_ + "/truncated.m4a", m4a.left(20));
  writeFile(music_ + "/empty.ogg", {});
  writeFile(music_ + "/garbage.mp3", QByteArray(4096, '\x5a'));
  const QByteArray mp3 = readAll(seedFile(AudioKind::mp3));
  writeFile(music_ + "/truncated.mp3", mp3.left(100));

  // Seven files go in: one good track and six that are empty, garbage or cut off. One result means
  // that no bad file became a track and none of them stopped the scan.
  const auto scanned = scan();
  ASSERT_EQ(scanned.size(), 1u);
  EXPECT_EQ(scanned[0].metadata.title, "good");
  EXPECT_TRUE(log.mentions(music_ + "/garbage.flac"));
  EXPECT_TRUE(log.mentions(music_ + "/truncated.flac"));
  EXPECT_TRUE(log.mentions(music_ + "/truncated.m4a"));
  EXPECT_TRUE(log.mentions(music_ + "/empty.ogg"));
  EXPECT_TRUE(log.mentions(music_ + "/garbage.mp3"));
  EXPECT_TRUE(log.mentions(music_ + "/truncated.mp3"));
}

TEST_F(FolderScan, FormatWithoutTagReaderBecomesATrackNamedAfterTheFile) {
  ASSERT_TRUE(makeSine(music_ + "/Live Set.ac3", 0.5));
  ASSERT_TRUE(makeSine(music_ + "/Raw.aac", 0.5));
  const auto s = scanOne(music_ + "/Live Set.ac3");
  ASSERT_TRUE(s.has_value());
  // With no tags to read, the title is the file name without its extension, and artist and cover
  // stay empty.
  EXPECT_EQ(s->metadata.title, "Live Set");
  EXPECT_TRUE(s->metadata.artist.isEmpty());
  EXPECT_TRUE(s->cover.isEmpty());
  const auto raw = scanOne(music_ + "/Raw.aac");
  ASSERT_TRUE(raw.has_value());
  EXPECT_EQ(raw->metadata.title, "Raw");
}

// ---- what counts as audio: the bytes, not the name ----

// Files are left out, and told one by one, when they are empty, garbage or
// cut inside their header, whatever their extension promises.
TEST_F(FolderScan, FilesThatAreNotAudioAreSkippedAndToldWhateverTheirName) {
  ErrorLog log;
  ASSERT_TRUE(makeTrack(music_ + "/good.mp3", AudioKind::mp3, {.title = "good"}));
  writeFile(music_ + "/empty.mp3", {});
  writeFile(music_ + "/empty.aac", {});
  writeFile(music_ + "/ones.ac3", QByteArray(2048, '\x0b'));
  // Starts like a WAV file, but bytes 8 to 11, where WAVE belongs, hold " not". The first four
  // bytes alone must not decide.
  writeFile(music_ + "/text.wav", "RIFF but not really");
  writeFile(music_ + "/cut.m4a", readAll(seedFile(AudioKind::m4a)).left(200));
  // onSkipped can be called from the scan's reader threads, so the list it fills needs a lock.
  QMutex mutex;
  QStringList skipped;
  options_.onSkipped = [&](const scan_files::ListedFile& file) {
    QMutexLocker lock(&mutex);
    // Cuts off the music folder and the slash after it, which leaves "cut.m4a" and the like.
    skipped << file.path.mid(music_.size() + 1);
  };
  const auto scanned = scan();
  ASSERT_EQ(scanned.size(), 1u);
  EXPECT_EQ(scanned[0].metadata.title, "good");
  // With several readers the order of the calls is not fixed, so the list is sorted before it is
  // compared.
  skipped.sort();
  EXPECT_EQ(skipped, (QStringList{"cut.m4a", "empty.aac", "empty.mp3", "ones.ac3", "text.wav"}));
  EXPECT_TRUE(log.mentions(music_ + "/ones.ac3"));
}

// A file listed and then moved away before its read is no unreadable file:
// the user is not told of it and the library does not remember it as one
// (a folder's first scan racing a move out of it left a row behind).
TEST_F(FolderScan, AFileGoneBeforeItsReadIsNeitherATrackNorSkipped) {
  const QString path = music_ + "/moved away.mp3";
  ASSERT_TRUE(makeTrack(path, AudioKind::mp3, {.title = "moved"}));
  // The entry is built by hand while the file still exists, because a listing made after the
  // removal would not contain it.
  const scan_files::ListedFile listed{path, QFileInfo(path).size()};
  ASSERT_TRUE(QFile::remove(path));
  int skipped = 0;
  options_.onSkipped = [&](const scan_files::ListedFile&) { ++skipped; };
  folder_scan::CoverWriter covers;
  // readFile() gives no value for skipped files as well, so it is the counter below that tells a
  // vanished file from an unreadable one.
  EXPECT_FALSE(folder_scan::readFile(listed, options_, covers).has_value());
  EXPECT_EQ(skipped, 0);
}

// A playable file whose extension is another format's is read by its bytes,
// tags and all.
TEST_F(FolderScan, FileWithAnotherFormatsExtensionIsReadByItsBytes) {
  const struct {
    AudioKind kind;
    const char* name;
  } cases[] = {{AudioKind::mp3, "mp3 inside.flac"}, {AudioKind::flac, "flac inside.mp3"},
               {AudioKind::ogg, "vorbis inside.m4a"}, {AudioKind::m4a, "aac inside.ogg"},
               {AudioKind::wav, "wave inside.opus"}};
  for (const auto& c : cases) {
    // The track is made under its true extension outside the scanned folder and then renamed into
    // it, so its name is wrong but its content is whole.
    const QString staged = dir_.path() + "/staged." + extensionOf(c.kind);
    ASSERT_TRUE(makeTrack(staged, c.kind, {.title = QString::fromUtf8(c.name) + " title", .artist = "Who"}));
    ASSERT_TRUE(QFile::rename(staged, music_ + "/" + QString::fromUtf8(c.name)));
  }
  const auto scanned = scan();
  ASSERT_EQ(scanned.size(), std::size(cases));
  for (const auto& s : scanned) {
    // The title tag is the full file name plus " title". "mp3 inside.flac" must therefore give
    // "mp3 inside.flac title"; had its tags not been read, the title would be "mp3 inside".
    EXPECT_EQ(s.metadata.title, s.path.mid(music_.size() + 1) + " title") << s.path.toStdString();
    EXPECT_EQ(s.metadata.artist, "Who") << s.path.toStdString();
    EXPECT_GT(s.metadata.samplerate.value_or(0), 0) << s.path.toStdString();
  }
}

// Audio by its header, but its reader fails on the rest (cut inside its
// tags): a track all the same, named after its file.
TEST_F(FolderScan, AudioWhoseTagsCannotBeReadBecomesATrackNamedAfterItsFile) {
  const QString whole = dir_.path() + "/whole.flac";
  ASSERT_TRUE(makeTrack(whole, AudioKind::flac, {.title = "lost", .pictures = {{jpegImage(3)}}}));
  // 600 bytes hold FLAC's first 42, the marker and STREAMINFO, so the file still passes as audio
  // although the tags after them are cut.
  writeFile(music_ + "/Cut Short.flac", readAll(whole).left(600));
  int skipped = 0;
  options_.onSkipped = [&](const scan_files::ListedFile&) { ++skipped; };
  const auto s = scanOne(music_ + "/Cut Short.flac");
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->metadata.title, "Cut Short");
  // Tags that fail to read do not make the file unreadable, so onSkipped must not be called for
  // it.
  EXPECT_EQ(skipped, 0);
}

TEST_F(FolderScan, PictureThatIsNotAnImageIsSkipped) {
  ErrorLog log;
  const QString path = music_ + "/a.mp3";
  // The first picture claims to be a JPEG but its bytes are text. The scan has to go by the bytes
  // and move on to the second picture.
  ASSERT_TRUE(makeTrack(path, AudioKind::mp3,
                        {.title = "a", .pictures = {{"not an image at all", "image/jpeg", 3}, {pngImage(2), "image/png", 3}}}));
  writeFile(music_ + "/b.jpg", "garbage");  // a side-car of nothing: ignored
  ASSERT_TRUE(makeTrack(music_ + "/b.mp3", AudioKind::mp3, {.title = "b"}));
  writeFile(music_ + "/b.jpg", "garbage side-car");
  const auto scanned = scan();
  ASSERT_EQ(scanned.size(), 2u);
  EXPECT_EQ(readAll(scanned[0].cover), pngImage(2));  // the first picture that is an image
  EXPECT_TRUE(scanned[1].cover.isEmpty());
  EXPECT_TRUE(log.mentions("not an image"));
  // Just the PNG was written: neither the false picture nor the garbage side-car left a file.
  EXPECT_EQ(filesIn(options_.imageFolder).size(), 1);
}

TEST_F(FolderScan, BinaryGarbageLyricIsSkippedAndTheEmbeddedLyricStays) {
  ErrorLog log;
  const QString path = music_ + "/Song.ogg";
  ASSERT_TRUE(makeTrack(path, AudioKind::ogg, {.title = "s", .lyrics = "[00:01.00]tag"}));
  QByteArray garbage;
  // A fixed pattern, so each run sees the same bytes: 11, 48, 85 and so on. As 37 is odd, 256
  // steps pass through every byte value once, zero bytes and invalid UTF-8 included.
  for (int i = 0; i < 512; ++i) garbage.append(char((i * 37 + 11) % 256));
  writeFile(music_ + "/Song.lrc", garbage);
  ASSERT_TRUE(scanOne(path).has_value());
  // A side-car that cannot be decoded must leave the lyric from the tag in the cache.
  EXPECT_EQ(readAll(lyricFile(path, ".lrc")), QByteArray("[00:01.00]tag"));
  EXPECT_TRUE(log.mentions(music_ + "/Song.lrc"));
}

TEST_F(FolderScan, SymlinkLoopIsListedOnce) {
  ErrorLog log;
  ASSERT_TRUE(makeTrack(music_ + "/sub/a.mp3", AudioKind::mp3, {.title = "a"}));
  // This link leads from sub back to the root; a listing that did not remember the folders it had
  // entered would go round in it.
  ASSERT_TRUE(QFile::link(music_, music_ + "/sub/loop"));
  ASSERT_TRUE(QFile::link(music_ + "/sub", music_ + "/alias"));  // the same folder twice
  const auto files = scan_files::listAudioFiles(music_);
  // Checks the number and not the path, since the track can be reached through alias as well as
  // through sub.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(log.mentions("link loop"));
}

TEST_F(FolderScan, FolderThatVanishesDuringTheListingIsSkipped) {
  ErrorLog log;
  ASSERT_TRUE(makeTrack(music_ + "/1.mp3", AudioKind::mp3, {.title = "1"}));
  ASSERT_TRUE(makeTrack(music_ + "/a/2.mp3", AudioKind::mp3, {.title = "2"}));
  ASSERT_TRUE(makeTrack(music_ + "/b/3.mp3", AudioKind::mp3, {.title = "3"}));
  bool removed = false;
  // The root's first file is counted before "a" is entered: take "b" away then.
  const auto files = scan_files::listAudioFiles(music_, [&](int) {
    // The callback runs on each count, but the folder is to be removed once, in the middle of the
    // walk.
    if (!removed) removed = QDir(music_ + "/b").removeRecursively();
  });
  ASSERT_TRUE(removed);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].path, music_ + "/1.mp3");
  EXPECT_EQ(files[1].path, music_ + "/a/2.mp3");
  // b was still there when the root was read and is gone when its turn comes, so it has to be
  // logged and passed over.
  EXPECT_TRUE(log.mentions(music_ + "/b"));
}

TEST_F(FolderScan, FileThatVanishesBeforeItsTagsAreReadIsSkipped) {
  ASSERT_TRUE(makeTrack(music_ + "/1.mp3", AudioKind::mp3, {.title = "1"}));
  ASSERT_TRUE(makeTrack(music_ + "/2.mp3", AudioKind::mp3, {.title = "2"}));
  // Listing and reading are called apart so that a file can disappear between the two.
  const auto files = scan_files::listAudioFiles(music_);
  QFile::remove(music_ + "/1.mp3");
  const auto scanned = folder_scan::readFiles(files, options_);
  ASSERT_EQ(scanned.size(), 1u);
  EXPECT_EQ(scanned[0].metadata.title, "2");
}

TEST_F(FolderScan, ListingIsDepthFirstInNameOrder) {
  for (const char* p : {"b.mp3", "a/z.mp3", "a/b/c.mp3", "A.flac", "c.txt", "a/a.ogg"}) {
    // One byte is enough here, as the listing goes by the extension and does not look at the
    // content.
    writeFile(music_ + "/" + p, "x");
  }
  QStringList got;
  for (const auto& f : scan_files::listAudioFiles(music_)) got << f.path.mid(music_.size() + 1);
  // A folder is entered at its own place among the names, so a/b/c.mp3 stands between a/a.ogg and
  // a/z.mp3. Capitals sort before small letters, which puts A.flac first.
  EXPECT_EQ(got, (QStringList{"A.flac", "a/a.ogg", "a/b/c.mp3", "a/z.mp3", "b.mp3"}));
}

TEST_F(FolderScan, FileNameThatIsNotUtf8IsSkippedAndNamedWithItsBytes) {
  ErrorLog log;
  writeFile(music_ + "/ok.mp3", "x");
  const QByteArray bad = QFile::encodeName(music_) + "/caf\xe9.mp3";
  // Created with the system call because the name is not valid UTF-8 and would not survive a trip
  // through QString.
  const int fd = ::open(bad.constData(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ::close(fd);
  QStringList got;
  for (const auto& f : scan_files::listAudioFiles(music_)) got << f.path.mid(music_.size() + 1);
  EXPECT_EQ(got, QStringList{"ok.mp3"});
  // The byte is expected as the four characters \xe9, so the user can tell which file is meant.
  EXPECT_TRUE(log.mentions("not valid UTF-8, skipped: " + music_ + "/caf\\xe9.mp3"));
}

// Unreadable files and folders: root reads everything, so the scan runs in a
// child process that has given up root.
TEST_F(FolderScan, UnreadableFolderAndFileAreSkippedAndTheRestImports) {
  QTemporaryDir open(QDir::tempPath() + "/lumo-perm-XXXXXX");
  const QString root = open.path() + "/m";
  ASSERT_TRUE(makeTrack(root + "/ok.mp3", AudioKind::mp3, {.title = "ok"}));
  ASSERT_TRUE(makeTrack(root + "/locked.mp3", AudioKind::mp3, {.title = "locked"}));
  ASSERT_TRUE(makeTrack(root + "/closed/in.mp3", AudioKind::mp3, {.title = "in"}));
  QDir().mkpath(open.path() + "/covers");
  QDir().mkpath(open.path() + "/lyrics");
  for (const QString& d : {open.path(), root, open.path() + "/covers", open.path() + "/lyrics"}) {
    // Qt's flags have one hex digit each for owner, user, group and other, so 0x7777 gives
    // everyone full access. A QTemporaryDir is open to its owner alone, and the child may run as
    // another user.
    QFile::setPermissions(d, QFileDevice::Permissions(0x7777));
  }
  QFile::setPermissions(root + "/ok.mp3", QFileDevice::ReadOwner | QFileDevice::ReadOther | QFileDevice::WriteOwner);
  // No read permission for anyone, the owner included, so the test also holds when it is not run
  // as root.
  QFile::setPermissions(root + "/locked.mp3", QFileDevice::WriteOwner);
  // Without read and execute permission the folder can be neither listed nor entered.
  QFile::setPermissions(root + "/closed", QFileDevice::WriteOwner);

  options_.imageFolder = open.path() + "/covers";
  options_.lyricFolder = open.path() + "/lyrics";
  // The scan runs after fork(), which carries only the calling thread into the child, so it is
  // kept to one reader.
  options_.threads = 1;
  const bool isRoot = geteuid() == 0;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first: once the user id has changed, the process no longer has the right to
    // change its group. Exit code 90 tells a failure here from a wrong scan result.
    if (isRoot && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
    const auto scanned = folder_scan::readFiles(scan_files::listAudioFiles(root), options_);
    const bool ok = scanned.size() == 1 && scanned[0].metadata.title == "ok";
    // _exit() skips destructors and exit handlers, so the child does not delete the temporary
    // folders the parent still uses. Other codes are 10 plus the number of tracks: 13 would mean
    // that all three files were read.
    _exit(ok ? 0 : 10 + int(scanned.size()));
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Gives the owner access again; without it the temporary folder could not be emptied and
  // removed.
  QFile::setPermissions(root + "/closed", QFileDevice::Permissions(0x7700));
}

}  // namespace

namespace {

TEST_F(FolderScan, ChunksArriveInFileOrderAndCoverEveryFile) {
  std::vector<scan_files::ListedFile> files;
  for (int i = 0; i < 23; ++i) {
    // Two digits with a leading zero, so that the order of names is also the order of numbers.
    const QString path = music_ + QStringLiteral("/%1.mp3").arg(i, 2, 10, QLatin1Char('0'));
    ASSERT_TRUE(makeTrack(path, AudioKind::mp3, {.title = QString::number(i)}));
    files.push_back({path, QFileInfo(path).size()});
  }
  files.push_back({music_ + "/missing.mp3", 0});  // fails: left out, order kept
  options_.threads = 4;
  std::vector<int> sizes;
  QStringList titles;
  // The callback fills both lists without a lock, so this needs calls that do not overlap.
  folder_scan::readFilesInChunks(files, options_, 5, [&](std::vector<ScannedFile>&& chunk) {
    sizes.push_back(int(chunk.size()));
    for (const auto& s : chunk) titles << s.metadata.title;
  });
  QStringList expected;
  for (int i = 0; i < 23; ++i) expected << QString::number(i);
  EXPECT_EQ(titles, expected);
  // 5 is the least size of a chunk, not its exact size, and the last one may be smaller. Writing i
  // + 1 on the left avoids size() - 1, which would wrap around on an empty list.
  for (size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_GE(sizes[i], 5);
}

// The lyric cache is written apart from the tag reads; a track goes out only
// once its lyric is in the cache, embedded or side-car, and the rest keep
// their order.
TEST_F(FolderScan, ATrackGoesOutOnlyOnceItsLyricIsCached) {
  std::vector<scan_files::ListedFile> files;
  QHash<QString, QByteArray> lyrics;  // path -> the cached text expected
  for (int i = 0; i < 30; ++i) {
    const QString path = music_ + QStringLiteral("/%1.mp3").arg(i, 2, 10, QLatin1Char('0'));
    FixtureTags tags{.title = QString::number(i)};
    // By i % 3 a track has an embedded lyric, a side-car or none, ten tracks of each. Each text
    // carries its number, so a lyric cached for the wrong track would show.
    if (i % 3 == 0) tags.lyrics = QStringLiteral("[00:01.00]embedded %1").arg(i);
    ASSERT_TRUE(makeTrack(path, AudioKind::mp3, tags));
    if (i % 3 == 0) lyrics.insert(path, tags.lyrics.toUtf8());
    if (i % 3 == 1) {
      const QByteArray text = QStringLiteral("[00:02.00]side-car %1").arg(i).toUtf8();
      // Closed at the end of this block, which puts the text on disk before the scan reads it.
      QFile lrc(music_ + QStringLiteral("/%1.lrc").arg(i, 2, 10, QLatin1Char('0')));
      ASSERT_TRUE(lrc.open(QIODevice::WriteOnly));
      lrc.write(text);
      lyrics.insert(path, text);
    }
  }
  options_.threads = 4;
  QStringList titles;
  QStringList uncached;
  folder_scan::readFilesInChunks(scan_files::listAudioFiles(music_), options_, 3, [&](std::vector<ScannedFile>&& chunk) {
    for (const auto& s : chunk) {
      titles << s.metadata.title;
      // Checked inside the callback, at the moment the track goes out. After the whole run the
      // cache would be complete, and a lyric written too late would go unnoticed.
      if (lyrics.contains(s.path) && readAll(lyricFile(s.path, ".lrc")) != lyrics.value(s.path)) uncached << s.path;
    }
  });
  EXPECT_TRUE(uncached.isEmpty()) << uncached.join(QLatin1Char(' ')).toStdString();
  QStringList expected;
  for (int i = 0; i < 30; ++i) expected << QString::number(i);
  EXPECT_EQ(titles, expected);
  // Twenty files for the twenty tracks with a lyric; the ten without one must leave nothing in the
  // cache.
  EXPECT_EQ(filesIn(options_.lyricFolder).size(), lyrics.size());
}

}  // namespace
