/*
 * Copies a server song into the record the track converters take, holds the service singletons,
 * and turns a refused ping into an error the login form can show.
 */
#include "sources/media_server/subsonic_family_service.h"

AudioEx::ServerSong source_detail::serverSong(const subsonic::Song& s) {
  AudioEx::ServerSong song;
  song.id = s.id;
  song.title = s.title;
  song.album = s.album;
  song.artist = s.artist;
  song.albumId = s.albumId;
  song.artistId = s.artistId;
  // Navidrome reads a song without art as cover id "", Subsonic as none; an
  // empty id has no cover link either way.
  if (s.coverArt && !s.coverArt->isEmpty()) song.coverArt = s.coverArt;
  song.duration = s.duration;
  song.bitRate = s.bitRate;
  song.size = s.size;
  song.samplingRate = s.samplingRate;
  song.genre = s.genre;
  return song;
}

NavidromeService& navidromeService() {
  static NavidromeService service;
  return service;
}

SubsonicService& subsonicService() {
  static SubsonicService service;
  return service;
}

failure::Error source_detail::refusedLogin(const QString& name, const QJsonObject& envelope) {
  // The server's own message goes into the log and into the error's detail; the told errors below
  // add a translated text.
  const QString detail = QStringLiteral("%1 login refused: %2")
                             .arg(name, subsonic::serverError(envelope).value_or(QStringLiteral("no error given")));
  Log::e(detail);
  // A missing or non-numeric code becomes -1 and falls to the default: 40 is wrong credentials,
  // while -1 is a plain rejection that still carries the detail.
  const int code = envelope.value(QLatin1String("error")).toObject().value(QLatin1String("code")).toInt(-1);
  switch (code) {
    case 40: return failure::Error(failure::Cause::wrongCredentials, detail);
    case 20:
    case 30: return failure::Error::told(QCoreApplication::translate("Sources", "服务器与本程序的版本不兼容"), detail);
    case 41:
      return failure::Error::told(QCoreApplication::translate("Sources", "服务器不支持此登录方式"), detail);
    default: return failure::Error(failure::Cause::rejected, detail);
  }
}
