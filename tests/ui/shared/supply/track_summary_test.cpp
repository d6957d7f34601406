// The minute clock, the track-list summaries, the corner
// radius and the named text styles.

#include "ui/shared/supply/radius.h"
#include "ui/kit/text_styles.h"
#include "ui/shared/supply/track_summary.h"

#include "ui/kit/control_kit/typography.h"


#include <gtest/gtest.h>

namespace {

// The fields the summaries read, shaped like the database's track row.
struct Row {
  // An unset field and a set but empty one are different inputs: getGenres keeps the empty text,
  // while getArtists skips it.
  std::optional<QDateTime> year;
  std::optional<QString> genre;
  std::optional<int> duration;
  std::optional<QString> language, artist, album, cover;
};

// The middle of the month at noon, so that no time zone shift can move the date into another
// month.
QDateTime date(int y, int m) { return QDateTime(QDate(y, m, 15), QTime(12, 0)); }

Row dated(std::optional<QDateTime> year) {
  Row r;
  r.year = year;
  return r;
}

// Two digits are the minimum width, not a limit: 125 is 2 x 60 + 5 and gives 02:05, while 6000
// runs on to 100:00 instead of turning into hours. A negative count gives 00:00.
TEST(MinuteString, PadsBothPartsAndDoesNotWrapMinutes) {
  const struct {
    int seconds;
    const char* text;
  } cases[] = {{0, "00:00"}, {5, "00:05"}, {59, "00:59"}, {60, "01:00"}, {125, "02:05"},
               {3599, "59:59"}, {3600, "60:00"}, {6000, "100:00"}, {-3, "00:00"}};
  for (const auto& c : cases) EXPECT_EQ(minuteString(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST(GetYear, FirstTrackDatedFrom1601GivesYearAndMonth) {
  EXPECT_EQ(getYear(QList<Row>{}), QStringLiteral("未知年份"));
  EXPECT_EQ(getYear(QList<Row>{Row{}, dated(date(1500, 1))}), QStringLiteral("未知年份"));
  // The list is walked in order: the undated row and the one from 1600 are passed over, 2003-07 is
  // taken, and 1999 does not matter though it is earlier.
  EXPECT_EQ(getYear(QList<Row>{Row{}, dated(date(1600, 12)), dated(date(2003, 7)), dated(date(1999, 1))}),
            QStringLiteral("2003-07"));
  EXPECT_EQ(getYear(QList<Row>{dated(date(1601, 2))}), QStringLiteral("1601-02"));
}

TEST(GetGenres, StartsWithUnknownAndKeepsFirstOccurrences) {
  EXPECT_EQ(getGenres(QList<Row>{}), QStringList{QStringLiteral("未知流派")});
  // Row 3 keeps its genre unset and adds nothing. The repeat in row 2 is dropped, so five rows
  // give three genres after the leading 未知流派.
  QList<Row> rows(5);
  rows[0].genre = QStringLiteral("摇滚");
  rows[1].genre = QString();  // set but empty: kept
  rows[2].genre = QStringLiteral("摇滚");
  rows[4].genre = QStringLiteral("流行");
  EXPECT_EQ(getGenres(rows), (QStringList{QStringLiteral("未知流派"), QStringLiteral("摇滚"), QString(), QStringLiteral("流行")}));
}

TEST(GetDuration, SumsSetDurationsAsHoursAndMinutes) {
  EXPECT_EQ(getDuration(QList<Row>{}), QStringLiteral("0h 00m"));
  EXPECT_EQ(getDuration(QList<Row>(2)), QStringLiteral("0h 00m"));
  QList<Row> rows(3);
  rows[0].duration = 3600;
  rows[1].duration = 125;
  // 3600 + 125 = 3725 seconds is 1 hour and 125 seconds over, that is 2 whole minutes; the last 5
  // seconds are cut off. The unset third row counts as zero, and once it holds 36000 the sum of
  // 39725 gives 11h 02m.
  EXPECT_EQ(getDuration(rows), QStringLiteral("1h 02m"));
  rows[2].duration = 36000;
  EXPECT_EQ(getDuration(rows), QStringLiteral("11h 02m"));
}

TEST(Distinct, LanguagesAndArtistsSkipEmptyAndRepeats) {
  QList<Row> rows(4);
  rows[0].artist = QStringLiteral("周杰伦");
  rows[1].artist = QString();
  rows[2].artist = QStringLiteral("陈奕迅");
  rows[3].artist = QStringLiteral("周杰伦");
  rows[1].language = QStringLiteral("国语");
  rows[2].language = QStringLiteral("粤语");
  rows[3].language = QStringLiteral("国语");
  // Row 1 has an empty artist and row 0 no language at all; both are skipped, and the values keep
  // the order of their first appearance.
  EXPECT_EQ(getArtists(rows), (QStringList{QStringLiteral("周杰伦"), QStringLiteral("陈奕迅")}));
  EXPECT_EQ(getLanguage(rows), (QStringList{QStringLiteral("国语"), QStringLiteral("粤语")}));
}

TEST(GetCovers, FirstCoverOfEachAlbumWithoutRepeats) {
  QList<Row> rows(6);
  rows[0].album = QStringLiteral("A");                     // no cover yet
  rows[1].album = QStringLiteral("A");
  rows[1].cover = QStringLiteral("a.jpg");
  rows[2].album = QStringLiteral("A");
  rows[2].cover = QStringLiteral("a2.jpg");                // A already has one
  rows[3].album = QStringLiteral("B");                     // never a cover
  rows[4].album = QStringLiteral("C");
  rows[4].cover = QStringLiteral("a.jpg");                 // same picture again
  rows[5].album = QString();
  rows[5].cover = QStringLiteral("x.jpg");                 // empty album: skipped
  // Repeats are removed twice: album A is settled by its first row with a picture, so a2.jpg is
  // ignored, and album C then brings a.jpg again, which is already listed. B has no picture and
  // adds nothing.
  EXPECT_EQ(getCovers(rows), QStringList{QStringLiteral("a.jpg")});
}

TEST(Radius, StartsAtTwelve) {
  // The default is checked before the provider is changed, since luRadius() follows the shared
  // value.
  EXPECT_EQ(luRadius(), 12.0);
  radiusWidtProvider().set(24);
  EXPECT_EQ(luRadius(), 24.0);
}

TEST(TextStyles, NamedStylesDeriveFromTheKitScale) {
  const struct {
    const char* name;
    const TextStyle& style;
    double size;
    int weight;
  } cases[] = {
      {"audioTitle", TextStyles::audioTitle(), 14, 400},     {"audioSubtitle", TextStyles::audioSubtitle(), 10, 300},
      {"audioCounter", TextStyles::audioCounter(), 16, 500}, {"audioTrailing", TextStyles::audioTrailing(), 12, 400},
      {"musicBar", TextStyles::musicBar(), 14, 400},         {"pluginTitle", TextStyles::pluginTitle(), 18, 500},
      {"collectTitle", TextStyles::collectTitle(), 14, 500}, {"collectSubTitle", TextStyles::collectSubTitle(), 10, 400},
      {"collectDetailTitle", TextStyles::collectDetailTitle(), 36, 400},
      {"collectDetailSubTitle", TextStyles::collectDetailSubTitle(), 16, 400},
      {"desktopTitle", TextStyles::desktopTitle(), 20, 700}, {"playviewSubtitle", TextStyles::playviewSubtitle(), 12, 300},
      {"playlistCounter", TextStyles::playlistCounter(), 14, 900}, {"userTitle", TextStyles::userTitle(), 20, 400},
      {"userInOutTitle", TextStyles::userInOutTitle(), 16, 400},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(*c.style.size, c.size) << c.name;
    EXPECT_EQ(*c.style.weight, c.weight) << c.name;
  }
  // These two pairs must be the same object, hence the compared addresses; bannerTitle and
  // pluginTitle need only have equal values.
  EXPECT_EQ(&TextStyles::lyricTitle(), &TextStyles::pluginTitle());
  EXPECT_EQ(&TextStyles::settingSubTitle(), &TextStyles::userSubTitle());
  EXPECT_EQ(TextStyles::bannerTitle(), TextStyles::pluginTitle());
  EXPECT_EQ(TextStyles::collectTitle().color, QColor(Qt::white));
  EXPECT_EQ(TextStyles::pluginItemTitle().color, QColor(0xFF9E9E9E));
  EXPECT_EQ(TextStyles::pluginSubTitle().color, QColor(0xFFBDBDBD));
  EXPECT_EQ(TextStyles::userSubTitle().color, QColor(0xFF9E9E9E));
  EXPECT_EQ(*TextStyles::pluginTitle().letterSpacing, 0.15);  // kept from titleMedium
}

}  // namespace
