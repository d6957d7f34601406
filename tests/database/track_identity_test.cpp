/*
 * Pins the pure functions that derive a track's hashes, title and index letter from its texts and
 * numbers. The expected values are fixed by hand, so a change to a formula shows up here even if
 * the new one is just as good. The hashes stay within 30 bits, and missing input has a defined
 * answer instead of an error.
 */
#include "database/track_identity.h"

#include <gtest/gtest.h>

namespace {

TEST(TrackIdentity, StringHashMatchesTheFixedCheckValues) {
  // A null and an empty text are the same input and give 1; only an absent one gives 2011.
  const struct {
    std::optional<QString> text;
    qint64 hash;
  } cases[] = {
      {QStringLiteral("abc"), 756227931},
      {QStringLiteral("中"), 77853423},
      {QString(), 1},
      {QString(""), 1},
      {std::nullopt, 2011},
  };
  for (const auto& c : cases) EXPECT_EQ(stringHash(c.text), c.hash) << (c.text ? c.text->toStdString() : "absent");
}

TEST(TrackIdentity, StringHashStaysWithinThirtyBitsAndNeverZero) {
  for (int i = 0; i < 5000; ++i) {
    const qint64 h = stringHash(QString::number(i * 7919) + QStringLiteral("/音乐/"));
    EXPECT_GE(h, 1);
    EXPECT_LE(h, 0x3FFFFFFF);
  }
}

TEST(TrackIdentity, IntHashMatchesTheFixedCheckValues) {
  const struct {
    qint64 value;
    qint64 hash;
  } cases[] = {{1, 11601}, {0, 0}, {123456789, 924358120}};
  // Unlike the text hash, this one may be zero: 0 maps to 0.
  for (const auto& c : cases) EXPECT_EQ(intHash(c.value), c.hash) << c.value;
  // Negative ids are taken as unsigned 64-bit numbers; the result still fits 30 bits.
  EXPECT_LE(intHash(-1), 0x3FFFFFFF);
  EXPECT_GE(intHash(-1), 0);
}

TEST(TrackIdentity, FileNameRuleKeepsTheLastSegmentWithoutItsExtension) {
  // Only the last dot cuts, so x.tar.gz keeps x.tar, and a leading dot does not count. Titles with
  // a slash or dot are cut as well.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"a/b/Song.mp3", "Song"},     {"Mr. Brightside", "Mr"},   {".hidden", ".hidden"},
      {"dir/", "dir"},              {"a/b.c/d", "d"},           {"x.tar.gz", "x.tar"},
      {"/Music/歌曲.flac", "歌曲"}, {"AC/DC Live", "DC Live"}, {"Vol. 2", "Vol"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(titleFromFileName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(TrackIdentity, IndexLetterFollowsTheFirstCharacter) {
  // Chinese titles go by their pinyin, a leading space gives no letter, and upper-casing may yield
  // two characters, as ß does.
  const struct {
    std::optional<QString> title;
    const char* letter;
  } cases[] = {
      {QStringLiteral("hello"), "H"}, {QStringLiteral("Zoo"), "Z"},     {QStringLiteral("9 lives"), "9"},
      {QStringLiteral(" lead"), ""},  {QString(), ""},                  {std::nullopt, ""},
      {QStringLiteral("周杰伦"), "Z"}, {QStringLiteral("重庆"), "C"},     {QStringLiteral("爱"), "A"},
      {QStringLiteral("#1"), "#"},    {QStringLiteral("émile"), "É"},   {QStringLiteral("ß"), "SS"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(getLetterFromTitle(c.title), QString::fromUtf8(c.letter)) << (c.title ? c.title->toStdString() : "absent");
}

}  // namespace
