#pragma once

// The QQ music client: song search, song and album details through the
// unified endpoint ("/cgi-bin/musicu.fcg?data=<compact JSON>") and the
// word-timed lyric of a song from the lyric download endpoint, whose XML carries the QRC lyric
// and its translation as enciphered hex text.
//
// Unlike the Kugou and Netease clients, a bad reply fails the call with an
// `AnswerError` whose answer says why: "服务异常" for an accepted status
// other than 200, "QQ对象转换异常" for a body that cannot be read. A
// transport failure or an invalid status throws `Http::HttpError`.
//
// The hosts are settings (tests point them at 127.0.0.1). The QRC
// decoding lives with the lyric parsers, so the caller hands it in.
// UI thread only; the client holds no state between calls.

#include "api/online/answer.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace music_api {

struct QqConfig {
  QString unifiedHost = QStringLiteral("https://u.y.qq.com");
  QString lyricHost = QStringLiteral("https://c.y.qq.com");
  QString siteHost = QStringLiteral("y.qq.com");  // the Referer's host
  qint64 gTk = 5381;                              // the anonymous token

  // Empty when usable; else why not (Chinese, names the setting, never its value).
  QString fault() const;
};

// The configuration the settings hold ("qqUnifiedHost", "qqLyricHost",
// "qqSiteHost", "qqGTk").
QqConfig qqConfigFromSettings();

class QQ {
 public:
  // Hex text to lyric text; the empty text when it cannot be decoded.
  using QrcDecode = std::function<QString(const QString&)>;

  QQ(QqConfig config, QrcDecode decode);

  // data: the service's JSON; the songs are at "req"."data"."body"."item_song".
  QCoro::Task<Answer> search(QString keyword, int page = 1, int size = 4);
  // data: the service's JSON; the detail is at "songInfo"."data".
  QCoro::Task<Answer> songInfo(qint64 songId);
  // data: the service's JSON; the album at "albumInfo"."data", its songs
  // at "albumSong"."data"."songList" (the first `size` of page `page`).
  QCoro::Task<Answer> albumInfo(QString albumMid, int page = 1, int size = 60);
  // data: {"lyric": text or null, "trans": text or null}.
  QCoro::Task<Answer> songLyric3(qint64 songId, QString songMid);

  QString searchData(const QString& keyword, int page, int size) const;
  QString songInfoData(qint64 songId) const;
  QString albumInfoData(const QString& albumMid, int page, int size) const;
  QString lyricUrl(qint64 songId) const;

  static Answer templateAnswer();
  static Answer badStatusAnswer();
  static Answer unreadableAnswer();

 private:
  QCoro::Task<Answer> get(QString url, QString data);
  QCoro::Task<Answer> getString(QString url);

  QqConfig config_;
  QrcDecode decode_;
};

}  // namespace music_api
