// The header test of "readable audio" on real files made with ffmpeg: each
// format is known by its bytes, and the same files cut inside their header,
// emptied or replaced by garbage are not audio.

#include "library/scan/audio_header.h"

#include "library/audio_files.h"
#include "support/tagged_audio.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumo::test;
using audio_header::Format;

namespace {

// Hands whole, tagged, cut and made-up files to formatOf() and compares the format it names with
// the one the bytes hold. write() puts given bytes under a given name in a temporary folder and
// returns the path, so one line can both make a file and ask about it. The first test gives whole
// files misleading or plain names; the second expects none for empty, absent, uniform and cut-off
// content.
class AudioHeader : public ::testing::Test {
 protected:
  // EXPECT and not ASSERT, since ASSERT needs a function returning void; a failed write is
  // reported and the path still returned.
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.path() + "/" + name;
    EXPECT_TRUE(writeFile(path, bytes));
    return path;
  }
  QTemporaryDir dir_;
};

TEST_F(AudioHeader, EachFormatIsKnownByItsBytesWhateverItsName) {
  const struct {
    AudioKind kind;
    Format format;
  } seeds[] = {{AudioKind::mp3, Format::mpeg}, {AudioKind::flac, Format::flac}, {AudioKind::ogg, Format::ogg},
               {AudioKind::opus, Format::ogg},  {AudioKind::m4a, Format::mp4},   {AudioKind::wav, Format::wav}};
  // The shared name has no audio extension, so only the bytes can decide. Opus answers ogg because
  // its stream lies in an Ogg container.
  for (const auto& s : seeds) {
    const QByteArray bytes = readAll(seedFile(s.kind));
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(audio_header::formatOf(write("named.wrongly", bytes)), s.format) << extensionOf(s.kind).toStdString();
  }
  // Tagged copies start with their tags (ID3v2 before an MP3's first frame).
  const QString tagged = dir_.path() + "/tagged.mp3";
  ASSERT_TRUE(makeTrack(tagged, AudioKind::mp3, {.title = "t", .pictures = {{jpegImage(1)}}}));
  EXPECT_EQ(audio_header::formatOf(tagged), Format::mpeg);
  for (const char* name : {"tone.ac3", "tone.aac", "tone.aiff", "tone.wma", "tone.mp2"}) {
    const QString path = dir_.path() + "/" + name;
    ASSERT_TRUE(makeSine(path, 0.5)) << name;
  }
  EXPECT_EQ(audio_header::formatOf(dir_.path() + "/tone.ac3"), Format::ac3);
  EXPECT_EQ(audio_header::formatOf(dir_.path() + "/tone.aac"), Format::adts);
  EXPECT_EQ(audio_header::formatOf(dir_.path() + "/tone.aiff"), Format::aiff);
  EXPECT_EQ(audio_header::formatOf(dir_.path() + "/tone.wma"), Format::asf);
  EXPECT_EQ(audio_header::formatOf(dir_.path() + "/tone.mp2"), Format::mpeg);
}

TEST_F(AudioHeader, EmptyGarbageAndFilesCutInsideTheirHeaderAreNotAudio) {
  EXPECT_EQ(audio_header::formatOf(write("empty.mp3", {})), Format::none);
  EXPECT_EQ(audio_header::formatOf(dir_.path() + "/missing.mp3"), Format::none);
  EXPECT_EQ(audio_header::formatOf(write("z.mp3", QByteArray(4096, 'z'))), Format::none);
  EXPECT_EQ(audio_header::formatOf(write("ff.mp3", QByteArray(4096, '\xff'))), Format::none);
  // The first byte of an AC-3 sync word, repeated: one matching byte must not be enough.
  EXPECT_EQ(audio_header::formatOf(write("ones.ac3", QByteArray(4096, '\x0b'))), Format::none);
  // FLAC's marker, block header and STREAMINFO take 4 + 4 + 34 = 42 bytes and an Ogg page header
  // at least 27, so 30 and 20 bytes end inside them.
  const struct {
    AudioKind kind;
    int keep;
  } cuts[] = {{AudioKind::flac, 30}, {AudioKind::m4a, 200}, {AudioKind::ogg, 20}, {AudioKind::wav, 16}};
  for (const auto& c : cuts) {
    const QByteArray bytes = readAll(seedFile(c.kind));
    EXPECT_EQ(audio_header::formatOf(write("cut", bytes.left(c.keep))), Format::none) << extensionOf(c.kind).toStdString();
  }
  // Tags and nothing after them.
  const QString tagged = dir_.path() + "/only-tags.mp3";
  ASSERT_TRUE(makeTrack(tagged, AudioKind::mp3, {.title = "t", .pictures = {{jpegImage(2)}}}));
  const QByteArray bytes = readAll(tagged);
  // An ID3v2 size has seven bits per byte and leaves out the 10-byte tag header: size bytes 0, 0,
  // 2, 1 give 2 * 128 + 1 = 257, so tagSize is 267.
  const qint64 tagSize = 10 + ((qint64(bytes[6]) & 0x7f) << 21 | (qint64(bytes[7]) & 0x7f) << 14 |
                               (qint64(bytes[8]) & 0x7f) << 7 | (qint64(bytes[9]) & 0x7f));
  // Two bytes after the tag are fewer than the four of an MPEG frame header.
  EXPECT_EQ(audio_header::formatOf(write("tags.mp3", bytes.left(tagSize + 2))), Format::none);
}

}  // namespace
