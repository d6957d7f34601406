// The Aliyun drive's commands and models: the bodies byte for byte, the
// conversions of durations, enums and token expiry, and the answers a
// model refuses.

#include "api/aliyun/aliyun_models.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace aliyun;

namespace {

// The bare file entry that the tests start from. It parses as it stands, so a refusal after one
// insert or removal comes from that one change.
QJsonObject fileJson() {
  return QJsonObject{{"drive_id", "d1"},   {"file_id", "f1"},      {"parent_file_id", "root"},
                     {"name", "a.mp3"},    {"type", "file"},       {"created_at", "2024-05-01T10:00:00.000Z"},
                     {"updated_at", "2024-05-01T10:00:00.000Z"},   {"starred", false}};
}

// Bodies are compared as raw bytes because a comparison of parsed objects would not notice key
// order. Unset members are written as null instead of being left out: the first page sends a null
// marker and the next one "m2". GetFiles sends "*" for fields where GetFile sends null.
TEST(AliyunModelsTest, CommandBodiesKeepTheApiKeyOrderWithNulls) {
  GetFiles first;
  first.driveId = "d1";
  first.parentFileId = "root";
  first.orderBy = FileOrder::updatedAt;
  // Copied from the first page, so only the marker and the order differ between the two expected
  // bodies.
  GetFiles next = first;
  next.marker = "m2";
  next.orderBy = FileOrder::name;
  GetFile one;
  one.driveId = "d1";
  one.fileId = "f1";
  GetDownloadUrl link{"d1", "f1", 900};
  const struct {
    std::optional<QByteArray> body;
    QByteArray expected;
  } cases[] = {
      {first.body(),
       R"({"drive_id":"d1","limit":50,"marker":null,"order_by":"updated_at","order_direction":"ASC",)"
       R"("parent_file_id":"root","category":null,"type":null,"video_thumbnail_time":120000,)"
       R"("video_thumbnail_width":480,"image_thumbnail_width":480,"fields":"*"})"},
      {next.body(),
       R"({"drive_id":"d1","limit":50,"marker":"m2","order_by":"name","order_direction":"ASC",)"
       R"("parent_file_id":"root","category":null,"type":null,"video_thumbnail_time":120000,)"
       R"("video_thumbnail_width":480,"image_thumbnail_width":480,"fields":"*"})"},
      {one.body(),
       R"({"drive_id":"d1","file_id":"f1","video_thumbnail_time":120000,"video_thumbnail_width":480,)"
       R"("image_thumbnail_width":480,"fields":null})"},
      {link.body(), R"({"drive_id":"d1","file_id":"f1","expire_sec":900})"},
  };
  for (const auto& c : cases) {
    // The body is optional, so it has to be checked before it is dereferenced.
    ASSERT_TRUE(c.body);
    EXPECT_EQ(*c.body, c.expected);
  }
  // No body at all, as opposed to an empty JSON object; the client sends this command as a
  // bodiless POST.
  EXPECT_FALSE(GetDrive{}.body());
  EXPECT_EQ(GetDrive::path(), "/adrive/v1.0/user/getDriveInfo");
  EXPECT_EQ(GetFiles::path(), "/adrive/v1.0/openFile/list");
  EXPECT_EQ(GetFile::path(), "/adrive/v1.0/openFile/get");
  EXPECT_EQ(GetDownloadUrl::path(), "/adrive/v1.0/openFile/getDownloadUrl");
}

// Text and plain numbers are both read as seconds. "12.3456" is 12345.6 ms and becomes 12345, and
// "0.0009" is 0.9 ms and becomes 0, which is a value and not an absence. Empty text, text that is
// no number and a bool give no duration.
TEST(AliyunModelsTest, DurationsAreDecimalSecondsTruncatedToMilliseconds) {
  const struct {
    QJsonValue in;
    std::optional<qint64> ms;
  } cases[] = {{"12.3456", 12345}, {"0.0009", 0}, {"215.5", 215500}, {3, 3000}, {"", std::nullopt},
               {"abc", std::nullopt}, {true, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(durationMs(c.in), c.ms) << c.in.toVariant().toString().toStdString();

  // The same conversion has to reach the members of a file, both at the top level and inside the
  // nested preview metadata.
  QJsonObject f = fileJson();
  f.insert("play_cursor", "12.3456");
  f.insert("video_preview_metadata", QJsonObject{{"duration", "0.0009"}});
  const FileInfo info = FileInfo::fromJson(f);
  EXPECT_EQ(info.playCursorMs, 12345);
  EXPECT_EQ(info.videoPreviewMetadata->durationMs, 0);
}

// Numbers past what a whole number can hold are refused, never cast.
TEST(AliyunModelsTest, HostileNumbersAreRefusedNotCast) {
  // The largest qint64 is about 9.22e18, so 9.3e18 lies just past it, while the other two are far
  // out on either side. Casting such a double to an integer is undefined behaviour in C++.
  for (const double hostile : {1e300, -1e300, 9.3e18}) {
    SCOPED_TRACE(hostile);
    // A duration out of range is merely absent, whereas a size or a token lifetime out of range
    // refuses the whole model.
    EXPECT_EQ(durationMs(QJsonValue(hostile)), std::nullopt);
    QJsonObject f = fileJson();
    f.insert("size", hostile);
    EXPECT_THROW(FileInfo::fromJson(f), ModelError);
    EXPECT_THROW(Token::fromJson(QJsonObject{{"token_type", "Bearer"}, {"access_token", "a"}, {"expires_in", hostile}}),
                 ModelError);
  }
  EXPECT_EQ(durationMs(QJsonValue(QStringLiteral("1e300"))), std::nullopt);
  QJsonObject f = fileJson();
  // A fraction within range is accepted and cut off, so 12.9 becomes 12.
  f.insert("size", 12.9);
  EXPECT_EQ(FileInfo::fromJson(f).size, 12);
}

// An unknown category falls back to others, but an unknown type refuses the file. A bad entry deep
// inside the preview metadata refuses it as well, rather than being dropped on its own.
TEST(AliyunModelsTest, EnumsReadTheirWireTextsAndAnUnknownCategoryIsOthers) {
  const struct {
    QString key;
    QJsonValue value;
    bool parses;
    std::optional<FileCategory> category;
  } cases[] = {
      {"category", "audio", true, FileCategory::audio},
      {"category", "livestream", true, FileCategory::others},
      {"type", "folder", true, std::nullopt},
      {"type", "symlink", false, std::nullopt},
      {"name", QJsonValue(), false, std::nullopt},  // a required key missing
      {"starred", "no", false, std::nullopt},       // of another type
      {"video_preview_metadata", QJsonObject{{"template_list", QJsonArray{QJsonObject{{"template_id", "8K"}}}}},
       false, std::nullopt},
  };
  for (const auto& c : cases) {
    QJsonObject f = fileJson();
    // A null value in the table means that the key is taken out, which is how the missing name is
    // tested.
    if (c.value.isUndefined() || c.value.isNull())
      f.remove(c.key);
    else
      f.insert(c.key, c.value);
    if (!c.parses) {
      EXPECT_THROW(FileInfo::fromJson(f), ModelError) << c.key.toStdString();
      continue;
    }
    const FileInfo info = FileInfo::fromJson(f);
    // The folder case sets no category, so for it the test only proves that parsing succeeds.
    if (c.category) {
      EXPECT_EQ(info.category, c.category);
    }
  }
  // One bad entry refuses the whole page.
  QJsonObject bad = fileJson();
  bad.insert("type", "symlink");
  EXPECT_THROW(FileInfos::fromJson(QJsonObject{{"items", QJsonArray{fileJson(), bad}}}), ModelError);
  // The good entry passes without its bad neighbour, which shows that the neighbour caused the
  // refusal above. An empty next_marker is accepted too.
  EXPECT_EQ(FileInfos::fromJson(QJsonObject{{"items", QJsonArray{fileJson()}}, {"next_marker", ""}}).items.size(), 1);

  // textOf gives the enum's type and member name, while wireName gives the text the API uses; the
  // two must not be swapped in a request body.
  EXPECT_EQ(textOf(FileType::folder), "FileType.folder");
  EXPECT_EQ(textOf(FileOrder::nameEnhanced), "FileOrder.nameEnhanced");
  EXPECT_EQ(wireName(FileOrder::nameEnhanced), "name_enhanced");
  EXPECT_EQ(wireName(FileOrderDirection::desc), "DESC");
}

TEST(AliyunModelsTest, DriveNeedsItsDefaultDriveIdOnly) {
  const QJsonObject drive{{"user_id", "u"}, {"name", "n"}, {"avatar", ""}, {"default_drive_id", "d"}};
  EXPECT_EQ(Drive::fromJson(drive).defaultDriveId, "d");
  // The album drive is optional, and a missing key leaves it unset rather than empty.
  EXPECT_FALSE(Drive::fromJson(drive).albumDriveId);
  QJsonObject without = drive;
  without.remove("default_drive_id");
  EXPECT_THROW(Drive::fromJson(without), ModelError);
}

TEST(AliyunModelsTest, TokenExpiryIsTheAnswersOrNowPlusItsLifetime) {
  const QDateTime before = QDateTime::currentDateTime();
  const Token fresh = Token::fromJson(
      QJsonObject{{"token_type", "Bearer"}, {"access_token", "a"}, {"refresh_token", "r"}, {"expires_in", 2592000}});
  EXPECT_EQ(fresh.expiresInSeconds, 2592000);
  // 2592000 seconds are 30 days of 86400. The expiry is counted from the clock at parsing time, so
  // it can only be bounded by readings taken before and after.
  EXPECT_GE(fresh.expiresAt, before.addDays(30));
  EXPECT_LE(fresh.expiresAt, QDateTime::currentDateTime().addDays(30));

  const Token given = Token::fromJson(QJsonObject{{"token_type", "Bearer"}, {"access_token", "a"}, {"expires_in", 7200},
                                                  {"expires_at", "2030-01-02T03:04:05Z"}});
  // A given expires_at wins over the lifetime: now plus 7200 seconds would not match this fixed
  // date.
  EXPECT_EQ(given.expiresAt, QDateTime::fromString("2030-01-02T03:04:05Z", Qt::ISODate));
  EXPECT_FALSE(given.refreshToken);
  EXPECT_EQ(given.toJson().value("expires_in").toInt(), 7200);
  // The lifetime is required, so a token with neither expires_in nor expires_at is refused.
  EXPECT_THROW(Token::fromJson(QJsonObject{{"token_type", "Bearer"}, {"access_token", "a"}}), ModelError);
}

TEST(AliyunModelsTest, ExceptionsReadAsTheirTypeAndMessage) {
  // what() returns a C string, so STREQ compares the characters where EQ would compare pointers.
  EXPECT_STREQ(ApiException(QStringLiteral("boom")).what(), "ApiException: boom");
  EXPECT_STREQ(AuthorizeException(QStringLiteral("unauthorized")).what(), "AuthorizeException: unauthorized");
  EXPECT_STREQ(FileAlreadyExistsException(QStringLiteral("x")).what(), "FileAlreadyExistsException: x");
  // A missing message stays absent instead of turning into empty text.
  EXPECT_FALSE(ApiException(std::nullopt).message());
}

}  // namespace

namespace {

// QJsonObject keeps its keys sorted, so equal objects give equal text whatever order they were
// filled in. Comparing text also makes a failed check print both documents.
QByteArray text(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// An answer with every member the models know, in the form the models write.
QJsonObject fullFileJson() {
  // Durations here need exactly three decimals, because they are held as whole milliseconds.
  // "215.040" is read as 215040 and written back alike, while "215.04" would read as the same
  // number and come back as "215.040", failing the comparison.
  const QJsonObject stream{{"duration", "215.040"}, {"channels", 2},          {"channel_layout", "stereo"},
                           {"bitrate", "320000"},   {"code_name", "mp3"},     {"sample_rate", "44100"}};
  const QJsonObject video{{"duration", "1.500"}, {"clarity", "720"}, {"fps", "25"}, {"bitrate", "900"},
                          {"code_name", "h264"}};
  // Used for both the image and the video metadata below, so one object exercises both members.
  const QJsonObject media{{"duration", "215.040"}, {"width", 1280},   {"height", 720},     {"time", "2024"},
                          {"location", "东京"},    {"country", "日本"}, {"province", "p"}, {"city", "c"},
                          {"district", "d"},       {"township", "t"}, {"exif", "{}"},
                          {"video_media_video_stream", QJsonArray{video}},
                          {"video_media_audio_stream", QJsonArray{stream}}};
  const QJsonObject preview{
      {"duration", "0.001"},
      {"bitrate", "128"},
      {"audio_format", "mp3"},
      {"audio_sample_rate", "44100"},
      {"audio_channels", 2},
      {"audio_meta", QJsonObject{{"duration", "3.000"}, {"bitrate", "1"}, {"sample_rate", "2"}, {"channels", 1}}},
      {"audio_music_meta",
       QJsonObject{{"title", "晴天"}, {"artist", "周杰伦"}, {"album", "叶惠美"}, {"cover_url", "https://x/c.jpg"}}},
      {"template_list", QJsonArray{QJsonObject{{"template_id", "HD"}, {"status", "finished"}, {"url", "u"},
                                               {"preview_url", "p"}}}}};
  // Starts from the bare entry, so the full one differs from it only by the optional members added
  // in the loop.
  QJsonObject f = fileJson();
  for (auto [key, value] : std::initializer_list<std::pair<const char*, QJsonValue>>{
           {"size", 123456789},
           {"file_extension", "mp3"},
           {"content_hash", "ABC"},
           {"category", "audio"},
           {"mime_type", "audio/mpeg"},
           {"thumbnail", "https://x/t.jpg"},
           {"url", "https://x/u"},
           {"download_url", "https://x/d"},
           {"play_cursor", "61.250"},
           {"image_media_metadata", media},
           {"video_media_metadata", media},
           {"video_preview_metadata", preview},
           {"id_path", "root:/a"},
           {"name_path", "root:/音乐"}})
    f.insert(QLatin1String(key), value);
  return f;
}

TEST(AliyunModelsTest, EveryAnswerModelWritesItselfBackInTheFormItReads) {
  // Full and bare: what is read is written back unchanged, optional members
  // only when present.
  for (const QJsonObject& file : {fullFileJson(), fileJson()}) {
    const FileInfo info = FileInfo::fromJson(file);
    // The first check compares the written form with the input; the second reads that output again
    // and shows that the form is stable.
    EXPECT_EQ(text(info.toJson()), text(file));
    EXPECT_EQ(text(FileInfo::fromJson(info.toJson()).toJson()), text(file));
  }
  const QJsonObject page{
      {"items", QJsonArray{fullFileJson(), fileJson()}}, {"next_marker", "m2"}, {"total_count", 2}};
  EXPECT_EQ(text(FileInfos::fromJson(page).toJson()), text(page));
  // A page with no items, marker or count has to come back just as short, with no null or 0 filled
  // in for the missing keys.
  const QJsonObject last{{"items", QJsonArray{}}};
  EXPECT_EQ(text(FileInfos::fromJson(last).toJson()), text(last));

  const QJsonObject link{{"url", "https://x/d?sign=1"}, {"expiration", "2030-01-02T03:04:05.000Z"}, {"method", "GET"}};
  const DownloadUrl url = DownloadUrl::fromJson(link);
  EXPECT_EQ(text(url.toJson()), text(link));
  // Compares the parsed times as well, since matching text alone would not show that the
  // expiration was read as the same moment.
  EXPECT_EQ(DownloadUrl::fromJson(url.toJson()).expiration, url.expiration);
}

}  // namespace
