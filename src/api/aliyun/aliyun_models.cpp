/*
 * Converts the JSON answers of the Aliyun API into the structs of the header and back, and builds
 * the JSON bodies of the commands. Reading goes through a Reader that names the model and the key
 * in its ModelError; nested objects are read by small functions handed to optObject and optList,
 * so an error deep inside fails the outermost model too. Writing mirrors this with the put
 * helpers, which must use the same keys as the readers. One table per enum serves both directions.
 * Nothing is shared between calls except these constant tables.
 */
#include "api/aliyun/aliyun_models.h"

#include "api/online/ordered_json.h"
#include "foundation/whole_number.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <array>
#include <cmath>
#include <functional>

namespace aliyun {
namespace {

// The longest token lifetime taken as told: a century.
constexpr qint64 kLongestTokenSeconds = qint64(100) * 365 * 24 * 3600;

// Both arrays are indexed by the enumerator's numeric value, so their entries must stand in the
// order in which the enum declares its values. Reordering an enum without its table still compiles
// but swaps the names. FileOrder::nameEnhanced is 4, so its wire text is wire[4], "name_enhanced".
// E is not stored; it ties a table to its enum, so that a table cannot be used with the wrong
// type.
template <typename E, std::size_t N>
struct EnumNames {
  const char* type;
  std::array<const char*, N> wire;
  std::array<const char*, N> value;
};

constexpr EnumNames<FileType, 2> kFileType{"FileType", {"file", "folder"}, {"file", "folder"}};
constexpr EnumNames<FileCategory, 7> kFileCategory{
    "FileCategory", {"app", "video", "doc", "audio", "zip", "others", "image"},
    {"app", "video", "doc", "audio", "zip", "others", "image"}};
constexpr EnumNames<FileOrder, 5> kFileOrder{"FileOrder",
                                             {"created_at", "updated_at", "name", "size", "name_enhanced"},
                                             {"createdAt", "updatedAt", "name", "size", "nameEnhanced"}};
constexpr EnumNames<FileOrderDirection, 2> kDirection{"FileOrderDirection", {"ASC", "DESC"}, {"asc", "desc"}};
constexpr EnumNames<VideoTemplate, 5> kTemplate{
    "VideoTemplate", {"LD", "SD", "HD", "FDH", "QHD"}, {"ld", "sd", "hd", "fdh", "qhd"}};
constexpr EnumNames<VideoTranscodingStatus, 3> kStatus{
    "VideoTranscodingStatus", {"finished", "running", "failed"}, {"finished", "running", "failed"}};

// The index is not range-checked: v must be a declared enumerator, never a number cast from
// outside.
template <typename E, std::size_t N>
QString wireOf(const EnumNames<E, N>& names, E v) {
  return QLatin1String(names.wire[std::size_t(v)]);
}
// Uses the value names, not the wire names: FileOrder::createdAt gives "FileOrder.createdAt" here
// and "created_at" from wireOf.
template <typename E, std::size_t N>
QString textOfEnum(const EnumNames<E, N>& names, E v) {
  return QStringLiteral("%1.%2").arg(QLatin1String(names.type), QLatin1String(names.value[std::size_t(v)]));
}
// The match is exact and case-sensitive: "HD" is found in kTemplate at index 2 and becomes
// VideoTemplate::hd, while "hd" finds nothing. An unknown text is no error here, because the
// callers differ: requiredEnum and optEnum fail on it, and FileInfo::fromJson falls back for its
// category.
template <typename E, std::size_t N>
std::optional<E> parseEnum(const EnumNames<E, N>& names, const QString& text) {
  for (std::size_t i = 0; i < N; ++i)
    if (text == QLatin1String(names.wire[i])) return E(i);
  return std::nullopt;
}

// Reads one model, naming it in every error.
class Reader {
 public:
  // Keeps a reference to the object, so the object must outlive the Reader.
  Reader(const QJsonObject& o, const char* model) : o_(o), model_(model) {}

  // `why` continues the sentence begun by the key, as in: Aliyun Drive: "user_id" is missing or
  // not text. Being [[noreturn]], it lets callers use the checked value right after the test
  // without a return of their own.
  [[noreturn]] void fail(const QString& key, const char* why) const {
    throw ModelError(QStringLiteral("Aliyun %1: \"%2\" %3").arg(QLatin1String(model_), key, QLatin1String(why)));
  }
  // Does not check presence: a missing key comes back as an undefined value, which the callers
  // test.
  QJsonValue present(const char* key) const { return o_.value(QLatin1String(key)); }
  // A JSON null counts the same as a missing key for every optional member.
  static bool absent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

  // An empty text passes; a null fails like a missing key, since neither is a string.
  QString text(const char* key) const {
    const QJsonValue v = present(key);
    if (!v.isString()) fail(QLatin1String(key), "is missing or not text");
    return v.toString();
  }
  // Only absence gives nullopt. A value of another type still fails, so a number sent where text
  // is expected is not quietly dropped.
  std::optional<QString> optText(const char* key) const {
    const QJsonValue v = present(key);
    if (absent(v)) return std::nullopt;
    if (!v.isString()) fail(QLatin1String(key), "is not text");
    return v.toString();
  }
  // Numerals sent as text, such as "12", fail here. The value passes through a double, which is
  // exact for whole numbers up to 2^53.
  std::optional<qint64> optInt(const char* key) const {
    const QJsonValue v = present(key);
    if (absent(v)) return std::nullopt;
    if (!v.isDouble()) fail(QLatin1String(key), "is not a number");
    const std::optional<qint64> n = lumo::truncatedNumber(v.toDouble());
    if (!n) fail(QLatin1String(key), "is not a number in range");
    return n;
  }
  // There is no default and no conversion: a missing key, 0 or "true" fails.
  bool boolean(const char* key) const {
    const QJsonValue v = present(key);
    if (!v.isBool()) fail(QLatin1String(key), "is missing or not true/false");
    return v.toBool();
  }
  // Takes a JSON number or decimal text, as durationMs does. An empty text is present but
  // unreadable, so it fails instead of counting as absent.
  std::optional<qint64> duration(const char* key) const {
    const QJsonValue v = present(key);
    if (absent(v)) return std::nullopt;
    const std::optional<qint64> ms = durationMs(v);
    if (!ms) fail(QLatin1String(key), "is not a number of seconds");
    return ms;
  }
  // With `local` the same instant is converted to the system's time zone; without it the value
  // stays in the form in which it was parsed. An empty or malformed text yields an invalid
  // QDateTime, which must be caught here, before it reaches a model.
  QDateTime dateTime(const char* key, bool local) const {
    const QString t = text(key);
    QDateTime when = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!when.isValid()) fail(QLatin1String(key), "is not an ISO 8601 time");
    return local ? when.toLocalTime() : when;
  }
  // Two errors are kept apart: text() fails when the key is missing or not text, and the check
  // below when the text is unknown.
  template <typename E, std::size_t N>
  E requiredEnum(const char* key, const EnumNames<E, N>& names) const {
    const auto e = parseEnum(names, text(key));
    if (!e) fail(QLatin1String(key), "is outside its list");
    return *e;
  }
  // Optional means that the key may be absent, not that its value may be unknown: a new text from
  // the API fails the model.
  template <typename E, std::size_t N>
  std::optional<E> optEnum(const char* key, const EnumNames<E, N>& names) const {
    const std::optional<QString> t = optText(key);
    if (!t) return std::nullopt;
    const auto e = parseEnum(names, *t);
    if (!e) fail(QLatin1String(key), "is outside its list");
    return e;
  }
  // Callers must spell out T, as in optObject<AudioMeta>, because it cannot be deduced from a
  // plain function turned into a std::function. An error inside the nested object is thrown by
  // `read` and names the nested model, not this one.
  template <typename T>
  std::optional<T> optObject(const char* key, const std::function<T(const QJsonObject&)>& read) const {
    const QJsonValue v = present(key);
    if (absent(v)) return std::nullopt;
    if (!v.isObject()) fail(QLatin1String(key), "is not an object");
    return read(v.toObject());
  }
  // Absent and empty stay distinct: no key gives nullopt, [] gives an empty list. One bad item
  // throws, and the items read before it are dropped.
  template <typename T>
  std::optional<QList<T>> optList(const char* key, const std::function<T(const QJsonObject&)>& read) const {
    const QJsonValue v = present(key);
    if (absent(v)) return std::nullopt;
    if (!v.isArray()) fail(QLatin1String(key), "is not a list");
    QList<T> out;
    for (const QJsonValue& item : v.toArray()) {
      if (!item.isObject()) fail(QLatin1String(key), "holds a value that is not an object");
      out.append(read(item.toObject()));
    }
    return out;
  }

 private:
  // A reference, not a copy; each Reader here lives only as long as the call that was given the
  // object.
  const QJsonObject& o_;
  const char* model_;
};

// The braces fill MusicMeta by position. All four members have the same type, so a changed order
// here or in the struct would compile and mix up the texts.
MusicMeta musicMeta(const QJsonObject& o) {
  const Reader r(o, "MusicMeta");
  return {r.optText("title"), r.optText("artist"), r.optText("album"), r.optText("cover_url")};
}
AudioMeta audioMeta(const QJsonObject& o) {
  const Reader r(o, "AudioMeta");
  return {r.duration("duration"), r.optText("bitrate"), r.optText("sample_rate"), r.optInt("channels")};
}
// Only template_id is required, yet a template without it fails the whole file: the error passes
// through optList, audioMetaData and FileInfo::fromJson.
Template templateOf(const QJsonObject& o) {
  const Reader r(o, "Template");
  return {r.requiredEnum("template_id", kTemplate), r.optEnum("status", kStatus), r.optText("url"),
          r.optText("preview_url")};
}
AudioMetaData audioMetaData(const QJsonObject& o) {
  const Reader r(o, "AudioMetaData");
  AudioMetaData m;
  m.durationMs = r.duration("duration");
  m.bitrate = r.optText("bitrate");
  m.audioFormat = r.optText("audio_format");
  m.audioSampleRate = r.optText("audio_sample_rate");
  m.audioChannels = r.optInt("audio_channels");
  m.audioMeta = r.optObject<AudioMeta>("audio_meta", audioMeta);
  m.audioMusicMeta = r.optObject<MusicMeta>("audio_music_meta", musicMeta);
  m.templateList = r.optList<Template>("template_list", templateOf);
  return m;
}
// Positions follow the declaration of AudioStream, which puts both numbers before the texts;
// braces evaluate left to right, so the first bad key in this order is the one reported.
AudioStream audioStream(const QJsonObject& o) {
  const Reader r(o, "AudioStream");
  return {r.duration("duration"),   r.optInt("channels"),  r.optText("channel_layout"),
          r.optText("bitrate"),     r.optText("code_name"), r.optText("sample_rate")};
}
VideoStream videoStream(const QJsonObject& o) {
  const Reader r(o, "VideoStream");
  return {r.duration("duration"), r.optText("clarity"), r.optText("fps"), r.optText("bitrate"),
          r.optText("code_name")};
}
// Every member is optional, so an empty object is accepted and gives a MediaMetadata with nothing
// set. FileInfo reads both its image and its video metadata through this function.
MediaMetadata mediaMetadata(const QJsonObject& o) {
  const Reader r(o, "MediaMetadata");
  MediaMetadata m;
  m.durationMs = r.duration("duration");
  m.width = r.optInt("width");
  m.height = r.optInt("height");
  m.time = r.optText("time");
  m.location = r.optText("location");
  m.country = r.optText("country");
  m.province = r.optText("province");
  m.city = r.optText("city");
  m.district = r.optText("district");
  m.township = r.optText("township");
  m.exif = r.optText("exif");
  m.videoStreams = r.optList<VideoStream>("video_media_video_stream", videoStream);
  m.audioStreams = r.optList<AudioStream>("video_media_audio_stream", audioStream);
  return m;
}

// Writes the models back in the answer's own form, so that fromJson reads
// them again: optional members only when present, durations as decimal
// seconds, times in UTC.
void put(QJsonObject& o, const char* key, const std::optional<QString>& v) {
  if (v) o.insert(QLatin1String(key), *v);
}
// Written as a JSON number, which optInt requires on the way back.
void put(QJsonObject& o, const char* key, const std::optional<qint64>& v) {
  if (v) o.insert(QLatin1String(key), double(*v));
}
// Writes text, not a number: 215500 becomes "215.500", and durationMs turns that back into 215500.
void putSeconds(QJsonObject& o, const char* key, const std::optional<qint64>& ms) {
  if (!ms) return;
  // Division truncates toward zero and the remainder takes the sign of *ms, hence the abs: -1500
  // gives whole -1 and part 500.
  const qint64 whole = *ms / 1000, part = std::abs(*ms % 1000);
  // A whole part of 0 cannot carry a minus sign, so it is added by hand: -500 gives "-0.500". For
  // -1500 the "-1" already has it, and a second one would spoil the number.
  const QString sign = *ms < 0 && whole == 0 ? QStringLiteral("-") : QString();
  // The fraction is padded to three digits. Without that, 5 ms would be written as "0.5" and read
  // back as 500 instead of "0.005".
  o.insert(QLatin1String(key), QStringLiteral("%1%2.%3").arg(sign).arg(whole).arg(part, 3, 10, QLatin1Char('0')));
}
// The UTC text ends in "Z" and keeps the milliseconds, so reading it back gives the same instant
// in whatever time zone the system is then.
QString timeText(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }
// An empty list is written as [] and an absent one leaves the key out, which keeps the distinction
// made by optList.
template <typename T, typename F>
void putList(QJsonObject& o, const char* key, const std::optional<QList<T>>& items, F write) {
  if (!items) return;
  QJsonArray a;
  for (const T& item : *items) a.append(write(item));
  o.insert(QLatin1String(key), a);
}

QJsonObject musicMetaJson(const MusicMeta& m) {
  QJsonObject o;
  put(o, "title", m.title);
  put(o, "artist", m.artist);
  put(o, "album", m.album);
  put(o, "cover_url", m.coverUrl);
  return o;
}
QJsonObject audioMetaJson(const AudioMeta& m) {
  QJsonObject o;
  putSeconds(o, "duration", m.durationMs);
  put(o, "bitrate", m.bitrate);
  put(o, "sample_rate", m.sampleRate);
  put(o, "channels", m.channels);
  return o;
}
// template_id is always written, since templateOf fails without it.
QJsonObject templateJson(const Template& t) {
  QJsonObject o{{"template_id", wireOf(kTemplate, t.templateId)}};
  if (t.status) o.insert(QStringLiteral("status"), wireOf(kStatus, *t.status));
  put(o, "url", t.url);
  put(o, "preview_url", t.previewUrl);
  return o;
}
QJsonObject audioMetaDataJson(const AudioMetaData& m) {
  QJsonObject o;
  putSeconds(o, "duration", m.durationMs);
  put(o, "bitrate", m.bitrate);
  put(o, "audio_format", m.audioFormat);
  put(o, "audio_sample_rate", m.audioSampleRate);
  put(o, "audio_channels", m.audioChannels);
  if (m.audioMeta) o.insert(QStringLiteral("audio_meta"), audioMetaJson(*m.audioMeta));
  if (m.audioMusicMeta) o.insert(QStringLiteral("audio_music_meta"), musicMetaJson(*m.audioMusicMeta));
  putList(o, "template_list", m.templateList, templateJson);
  return o;
}
QJsonObject audioStreamJson(const AudioStream& s) {
  QJsonObject o;
  putSeconds(o, "duration", s.durationMs);
  put(o, "channels", s.channels);
  put(o, "channel_layout", s.channelLayout);
  put(o, "bitrate", s.bitrate);
  put(o, "code_name", s.codeName);
  put(o, "sample_rate", s.sampleRate);
  return o;
}
QJsonObject videoStreamJson(const VideoStream& s) {
  QJsonObject o;
  putSeconds(o, "duration", s.durationMs);
  put(o, "clarity", s.clarity);
  put(o, "fps", s.fps);
  put(o, "bitrate", s.bitrate);
  put(o, "code_name", s.codeName);
  return o;
}
// The stream keys begin with "video_media" even when the metadata belongs to an image, because
// mediaMetadata reads the same keys for both.
QJsonObject mediaMetadataJson(const MediaMetadata& m) {
  QJsonObject o;
  putSeconds(o, "duration", m.durationMs);
  put(o, "width", m.width);
  put(o, "height", m.height);
  put(o, "time", m.time);
  put(o, "location", m.location);
  put(o, "country", m.country);
  put(o, "province", m.province);
  put(o, "city", m.city);
  put(o, "district", m.district);
  put(o, "township", m.township);
  put(o, "exif", m.exif);
  putList(o, "video_media_video_stream", m.videoStreams, videoStreamJson);
  putList(o, "video_media_audio_stream", m.audioStreams, audioStreamJson);
  return o;
}

// For command bodies, where an unset value is sent as null; put() instead leaves the key out of
// the object.
QVariant orNull(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }

// Bodies go through OrderedObject because QJsonObject sorts its keys and would lose the order in
// which they are listed.
QByteArray ordered(const music_api::OrderedObject& object) { return music_api::orderedJsonText(object).toUtf8(); }

}  // namespace

// These overloads are the way to the tables from outside, as the tables are local to this source.
QString wireName(FileType v) { return wireOf(kFileType, v); }
QString wireName(FileCategory v) { return wireOf(kFileCategory, v); }
QString wireName(FileOrder v) { return wireOf(kFileOrder, v); }
QString wireName(FileOrderDirection v) { return wireOf(kDirection, v); }
QString wireName(VideoTemplate v) { return wireOf(kTemplate, v); }
QString wireName(VideoTranscodingStatus v) { return wireOf(kStatus, v); }
QString textOf(FileType v) { return textOfEnum(kFileType, v); }
QString textOf(FileCategory v) { return textOfEnum(kFileCategory, v); }
QString textOf(FileOrder v) { return textOfEnum(kFileOrder, v); }
QString textOf(FileOrderDirection v) { return textOfEnum(kDirection, v); }

std::optional<ErrorAnswer> errorAnswerOf(const QByteArray& body) {
  // Broken or empty JSON gives a null document, which isObject() rejects together with arrays, so
  // a plain-text error body ends as nullopt and not as an exception.
  const QJsonDocument doc = QJsonDocument::fromJson(body);
  if (!doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  const QJsonValue code = o.value(QLatin1String("code"));
  if (code.isUndefined() || code.isNull()) return std::nullopt;
  const QJsonValue message = o.value(QLatin1String("message"));
  return ErrorAnswer{code.toString(), message.isString() ? std::optional<QString>(message.toString()) : std::nullopt};
}

// The small term added before truncation points away from zero and absorbs binary error. 1.005 *
// 1000 comes out as 1004.9999999999999; adding 0.000001 lifts it past 1005, and truncation gives
// 1005 instead of 1004. It is too small to round up a real fraction: "0.0009" gives 0.900001 and
// so 0.
std::optional<qint64> durationMs(const QJsonValue& value) {
  double seconds = 0;
  if (value.isDouble()) {
    seconds = value.toDouble();
  } else if (value.isString()) {
    bool ok = false;
    seconds = value.toString().trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
  } else {
    return std::nullopt;
  }
  if (!std::isfinite(seconds)) return std::nullopt;
  // Whole milliseconds, truncated: the decimal digits decide, not the
  // binary fraction ("12.3456" must give 12345, never 12345.599...). A
  // number of seconds past the range of milliseconds is no duration.
  return lumo::truncatedNumber(seconds * 1000.0 + (seconds >= 0 ? 1e-6 : -1e-6));
}

// The first four keys are required, and the other three drive ids may be absent or null.
// Initializers follow the member order of Drive.
Drive Drive::fromJson(const QJsonObject& o) {
  const Reader r(o, "Drive");
  return {r.text("user_id"),           r.text("name"),
          r.text("avatar"),            r.text("default_drive_id"),
          r.optText("resource_drive_id"), r.optText("backup_drive_id"),
          r.optText("album_drive_id")};
}

QJsonObject Drive::toJson() const {
  QJsonObject o{{"user_id", userId}, {"name", name}, {"avatar", avatar}, {"default_drive_id", defaultDriveId}};
  if (resourceDriveId) o.insert(QStringLiteral("resource_drive_id"), *resourceDriveId);
  if (backupDriveId) o.insert(QStringLiteral("backup_drive_id"), *backupDriveId);
  if (albumDriveId) o.insert(QStringLiteral("album_drive_id"), *albumDriveId);
  return o;
}

// Required are the three ids, name, type, both times and starred; if one is missing the file
// fails, and with it the page it came in. Everything else may be absent.
FileInfo FileInfo::fromJson(const QJsonObject& o) {
  const Reader r(o, "FileInfo");
  FileInfo f;
  f.driveId = r.text("drive_id");
  f.fileId = r.text("file_id");
  f.parentFileId = r.text("parent_file_id");
  f.name = r.text("name");
  f.size = r.optInt("size");
  f.fileExtension = r.optText("file_extension");
  f.contentHash = r.optText("content_hash");
  // A category the API adds later is just "others".
  if (const std::optional<QString> c = r.optText("category"))
    f.category = parseEnum(kFileCategory, *c).value_or(FileCategory::others);
  // Unlike the category, the type has no fallback: a text other than "file" or "folder" fails the
  // file.
  f.type = r.requiredEnum("type", kFileType);
  f.mimeType = r.optText("mime_type");
  f.thumbnail = r.optText("thumbnail");
  f.url = r.optText("url");
  f.downloadUrl = r.optText("download_url");
  // Both times are turned into local time here; toJson turns them back into UTC, so the instant
  // survives the round trip.
  f.createdAt = r.dateTime("created_at", true);
  f.updatedAt = r.dateTime("updated_at", true);
  f.starred = r.boolean("starred");
  f.playCursorMs = r.duration("play_cursor");
  f.imageMediaMetadata = r.optObject<MediaMetadata>("image_media_metadata", mediaMetadata);
  f.videoMediaMetadata = r.optObject<MediaMetadata>("video_media_metadata", mediaMetadata);
  // Read as AudioMetaData and not as MediaMetadata, despite the neighbouring keys.
  f.videoPreviewMetadata = r.optObject<AudioMetaData>("video_preview_metadata", audioMetaData);
  f.idPath = r.optText("id_path");
  f.namePath = r.optText("name_path");
  return f;
}

QJsonObject FileInfo::toJson() const {
  QJsonObject o{{"drive_id", driveId},
                {"file_id", fileId},
                {"parent_file_id", parentFileId},
                {"name", name},
                {"type", wireOf(kFileType, type)},
                {"created_at", timeText(createdAt)},
                {"updated_at", timeText(updatedAt)},
                {"starred", starred}};
  put(o, "size", size);
  put(o, "file_extension", fileExtension);
  put(o, "content_hash", contentHash);
  // A category that was unknown when read is written as "others"; its first text is not kept.
  if (category) o.insert(QStringLiteral("category"), wireOf(kFileCategory, *category));
  put(o, "mime_type", mimeType);
  put(o, "thumbnail", thumbnail);
  put(o, "url", url);
  put(o, "download_url", downloadUrl);
  putSeconds(o, "play_cursor", playCursorMs);
  if (imageMediaMetadata) o.insert(QStringLiteral("image_media_metadata"), mediaMetadataJson(*imageMediaMetadata));
  if (videoMediaMetadata) o.insert(QStringLiteral("video_media_metadata"), mediaMetadataJson(*videoMediaMetadata));
  if (videoPreviewMetadata)
    o.insert(QStringLiteral("video_preview_metadata"), audioMetaDataJson(*videoPreviewMetadata));
  put(o, "id_path", idPath);
  put(o, "name_path", namePath);
  return o;
}

FileInfos FileInfos::fromJson(const QJsonObject& o) {
  const Reader r(o, "FileInfos");
  const QJsonValue items = o.value(QLatin1String("items"));
  // Checked by hand because optList would take a missing list as none. An empty array is a valid
  // page.
  if (!items.isArray()) r.fail(QStringLiteral("items"), "is missing or not a list");
  FileInfos page;
  for (const QJsonValue& v : items.toArray()) {
    if (!v.isObject()) r.fail(QStringLiteral("items"), "holds a value that is not an object");
    // A bad entry throws out of the loop, so a page is read whole or not at all.
    page.items.append(FileInfo::fromJson(v.toObject()));
  }
  // Has the same optional type as GetFiles::marker, so it can be handed to the next request as it
  // is. An empty text stays an empty text and does not become absent.
  page.nextMarker = r.optText("next_marker");
  page.totalCount = r.optInt("total_count");
  return page;
}

// "items" is written even when empty, because fromJson fails without it.
QJsonObject FileInfos::toJson() const {
  QJsonArray list;
  for (const FileInfo& item : items) list.append(item.toJson());
  QJsonObject o{{"items", list}};
  put(o, "next_marker", nextMarker);
  put(o, "total_count", totalCount);
  return o;
}

// All three keys are required, and the expiry is converted to local time.
DownloadUrl DownloadUrl::fromJson(const QJsonObject& o) {
  const Reader r(o, "DownloadUrl");
  return {r.text("url"), r.dateTime("expiration", true), r.text("method")};
}

QJsonObject DownloadUrl::toJson() const {
  return {{"url", url}, {"expiration", timeText(expiration)}, {"method", method}};
}

// Reads both a fresh answer and the output of toJson. toJson always writes "expires_at", so a
// token read back keeps its expiry instead of starting a new lifetime at the moment of parsing.
Token Token::fromJson(const QJsonObject& o) {
  const Reader r(o, "Token");
  Token t;
  t.tokenType = r.text("token_type");
  t.accessToken = r.text("access_token");
  t.refreshToken = r.optText("refresh_token");
  // Read by hand because it is required, while optInt would accept a missing key.
  const QJsonValue expiresIn = o.value(QLatin1String("expires_in"));
  if (!expiresIn.isDouble()) r.fail(QStringLiteral("expires_in"), "is missing or not a number");
  // A lifetime past a century is no lifetime (and addSecs would overflow).
  const std::optional<qint64> seconds = lumo::truncatedNumber(expiresIn.toDouble());
  // The bound is 3153600000 seconds either way, itself included. A negative lifetime within it is
  // accepted and gives an expiry in the past.
  if (!seconds || *seconds > kLongestTokenSeconds || *seconds < -kLongestTokenSeconds)
    r.fail(QStringLiteral("expires_in"), "is not a number of seconds in range");
  t.expiresInSeconds = *seconds;
  // A null "expires_at" counts as missing here as well.
  if (Reader::absent(o.value(QLatin1String("expires_at"))))
    t.expiresAt = QDateTime::currentDateTime().addSecs(t.expiresInSeconds);
  else
    t.expiresAt = r.dateTime("expires_at", false);
  return t;
}

QJsonObject Token::toJson() const {
  QJsonObject o{{"token_type", tokenType},
                {"access_token", accessToken},
                {"expires_in", expiresInSeconds},
                {"expires_at", expiresAt.toString(Qt::ISODateWithMs)}};
  // Left out when not held, so that reading back gives nullopt and not an empty text.
  if (refreshToken) o.insert(QStringLiteral("refresh_token"), *refreshToken);
  return o;
}

// The order of this list is the order of the keys sent. "category" and "type" have no member
// behind them and always go as null; an unset marker goes as null too. The enums go as wire names,
// so the defaults send "name" and "ASC".
std::optional<QByteArray> GetFiles::body() const {
  return ordered({{"drive_id", driveId},
                  {"limit", limit},
                  {"marker", orNull(marker)},
                  {"order_by", wireName(orderBy)},
                  {"order_direction", wireName(orderDirection)},
                  {"parent_file_id", parentFileId},
                  {"category", QVariant()},
                  {"type", QVariant()},
                  {"video_thumbnail_time", videoThumbnailTimeMs},
                  {"video_thumbnail_width", videoThumbnailWidth},
                  {"image_thumbnail_width", imageThumbnailWidth},
                  {"fields", fields}});
}

// Unset `fields` go as null here, while GetFiles sends "*" by default.
std::optional<QByteArray> GetFile::body() const {
  return ordered({{"drive_id", driveId},
                  {"file_id", fileId},
                  {"video_thumbnail_time", videoThumbnailTimeMs},
                  {"video_thumbnail_width", videoThumbnailWidth},
                  {"image_thumbnail_width", imageThumbnailWidth},
                  {"fields", orNull(fields)}});
}

// All three values are always sent; with the default, expire_sec is 900.
std::optional<QByteArray> GetDownloadUrl::body() const {
  return ordered({{"drive_id", driveId}, {"file_id", fileId}, {"expire_sec", expireSec}});
}

}  // namespace aliyun
