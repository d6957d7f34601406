#pragma once

// The vocabulary of the Aliyun drive open API: the four commands the client
// sends, the models of their answers, the OAuth token, and the exceptions
// of the client. Plain data with JSON conversion; no input or output.
//
//   aliyun::GetFiles page{driveId, "root", aliyun::FileOrder::updatedAt, marker};
//   page.body()                              // {"drive_id":...,"marker":null,...} in the API's order
//   aliyun::FileInfos::fromJson(answer)      // throws aliyun::ModelError on a bad answer
//
// Durations arrive as decimal seconds ("215.5") and are held as whole
// milliseconds, truncated. A required key that is missing or of another
// type, or an enum text outside its list (FileCategory excepted: it becomes
// `others`), fails the whole model with ModelError.

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace aliyun {

class ModelError : public std::runtime_error {
 public:
  explicit ModelError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Errors the client raises. Their text is the type name, ": ", the message.
class AliyunpanException : public std::runtime_error {
 public:
  AliyunpanException(const char* typeName, std::optional<QString> message)
      : std::runtime_error(QStringLiteral("%1: %2")
                               .arg(QLatin1String(typeName), message.value_or(QStringLiteral("null")))
                               .toStdString()),
        message_(std::move(message)) {}
  const std::optional<QString>& message() const { return message_; }

 private:
  std::optional<QString> message_;
};
class ApiException : public AliyunpanException {
 public:
  explicit ApiException(std::optional<QString> message) : AliyunpanException("ApiException", std::move(message)) {}
};
class AuthorizeException : public AliyunpanException {
 public:
  explicit AuthorizeException(std::optional<QString> message)
      : AliyunpanException("AuthorizeException", std::move(message)) {}
};
class FileException : public AliyunpanException {
 protected:
  using AliyunpanException::AliyunpanException;
};
class FileAlreadyExistsException : public FileException {
 public:
  explicit FileAlreadyExistsException(std::optional<QString> message)
      : FileException("FileAlreadyExistsException", std::move(message)) {}
};

// The API's own error in the body of an error answer: its "code" (as text;
// "AlreadyExist.File" when the file exists) and its "message" when that is
// text. None when the body is no JSON object or has no "code".
struct ErrorAnswer {
  QString code;
  std::optional<QString> message;
};
std::optional<ErrorAnswer> errorAnswerOf(const QByteArray& body);

enum class FileType { file, folder };
enum class FileCategory { app, video, doc, audio, zip, others, image };
enum class FileOrder { createdAt, updatedAt, name, size, nameEnhanced };
enum class FileOrderDirection { asc, desc };
enum class VideoTemplate { ld, sd, hd, fdh, qhd };
enum class VideoTranscodingStatus { finished, running, failed };

QString wireName(FileType v);
QString wireName(FileCategory v);
QString wireName(FileOrder v);
QString wireName(FileOrderDirection v);
QString wireName(VideoTemplate v);
QString wireName(VideoTranscodingStatus v);
// "FileType.folder": the type name, a point and the value name.
QString textOf(FileType v);
QString textOf(FileCategory v);
QString textOf(FileOrder v);
QString textOf(FileOrderDirection v);

// Decimal seconds as whole milliseconds: "12.3456" -> 12345, "0.0009" -> 0.
std::optional<qint64> durationMs(const QJsonValue& value);

struct Drive {
  QString userId;
  QString name;
  QString avatar;
  QString defaultDriveId;
  std::optional<QString> resourceDriveId;
  std::optional<QString> backupDriveId;
  std::optional<QString> albumDriveId;
  static Drive fromJson(const QJsonObject& o);
  QJsonObject toJson() const;
};

struct MusicMeta {
  std::optional<QString> title, artist, album, coverUrl;
};
struct AudioMeta {
  std::optional<qint64> durationMs;
  std::optional<QString> bitrate, sampleRate;
  std::optional<qint64> channels;
};
struct Template {
  VideoTemplate templateId = VideoTemplate::ld;
  std::optional<VideoTranscodingStatus> status;
  std::optional<QString> url, previewUrl;
};
struct AudioMetaData {
  std::optional<qint64> durationMs;
  std::optional<QString> bitrate, audioFormat, audioSampleRate;
  std::optional<qint64> audioChannels;
  std::optional<AudioMeta> audioMeta;
  std::optional<MusicMeta> audioMusicMeta;
  std::optional<QList<Template>> templateList;
};
struct AudioStream {
  std::optional<qint64> durationMs, channels;
  std::optional<QString> channelLayout, bitrate, codeName, sampleRate;
};
struct VideoStream {
  std::optional<qint64> durationMs;
  std::optional<QString> clarity, fps, bitrate, codeName;
};
struct MediaMetadata {
  std::optional<qint64> durationMs, width, height;
  std::optional<QString> time, location, country, province, city, district, township, exif;
  std::optional<QList<VideoStream>> videoStreams;
  std::optional<QList<AudioStream>> audioStreams;
};

struct FileInfo {
  QString driveId;
  QString fileId;
  QString parentFileId;
  QString name;
  std::optional<qint64> size;
  std::optional<QString> fileExtension;
  std::optional<QString> contentHash;
  std::optional<FileCategory> category;
  FileType type = FileType::file;
  std::optional<QString> mimeType, thumbnail, url, downloadUrl;
  QDateTime createdAt;
  QDateTime updatedAt;
  bool starred = false;
  std::optional<qint64> playCursorMs;
  std::optional<MediaMetadata> imageMediaMetadata, videoMediaMetadata;
  std::optional<AudioMetaData> videoPreviewMetadata;
  std::optional<QString> idPath, namePath;
  static FileInfo fromJson(const QJsonObject& o);
  QJsonObject toJson() const;
};

struct FileInfos {
  QList<FileInfo> items;
  std::optional<QString> nextMarker;
  std::optional<qint64> totalCount;
  static FileInfos fromJson(const QJsonObject& o);
  QJsonObject toJson() const;
};

struct DownloadUrl {
  QString url;
  QDateTime expiration;
  QString method;
  static DownloadUrl fromJson(const QJsonObject& o);
  QJsonObject toJson() const;
};

struct Token {
  QString tokenType;
  QString accessToken;
  std::optional<QString> refreshToken;
  qint64 expiresInSeconds = 0;
  QDateTime expiresAt;
  // Without "expires_at" the expiry is the time of parsing plus "expires_in".
  static Token fromJson(const QJsonObject& o);
  QJsonObject toJson() const;
};

// The commands: a path on the open-API host, a JSON body (keys in the API's
// order, unset filters as null) and the model of the answer.
struct GetDrive {
  using Result = Drive;
  static QString path() { return QStringLiteral("/adrive/v1.0/user/getDriveInfo"); }
  std::optional<QByteArray> body() const { return std::nullopt; }
};

struct GetFiles {
  using Result = FileInfos;
  QString driveId;
  QString parentFileId;
  FileOrder orderBy = FileOrder::name;
  std::optional<QString> marker;
  int limit = 50;
  FileOrderDirection orderDirection = FileOrderDirection::asc;
  qint64 videoThumbnailTimeMs = 120000;
  int videoThumbnailWidth = 480;
  int imageThumbnailWidth = 480;
  QString fields = QStringLiteral("*");
  static QString path() { return QStringLiteral("/adrive/v1.0/openFile/list"); }
  std::optional<QByteArray> body() const;
};

struct GetFile {
  using Result = FileInfo;
  QString driveId;
  QString fileId;
  qint64 videoThumbnailTimeMs = 120000;
  int videoThumbnailWidth = 480;
  int imageThumbnailWidth = 480;
  std::optional<QString> fields;
  static QString path() { return QStringLiteral("/adrive/v1.0/openFile/get"); }
  std::optional<QByteArray> body() const;
};

struct GetDownloadUrl {
  using Result = DownloadUrl;
  QString driveId;
  QString fileId;
  int expireSec = 900;
  static QString path() { return QStringLiteral("/adrive/v1.0/openFile/getDownloadUrl"); }
  std::optional<QByteArray> body() const;
};

}  // namespace aliyun
