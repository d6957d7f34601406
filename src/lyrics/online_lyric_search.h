#pragma once

// The online searches of QQ music, Kugou and Netease cloud music: the lyric
// search and the scrape search (`OnlineLyricSearch`, which fills the seam
// `lyricSearch`) and the album matching (`QAlbumMatch`, the seam
// `albumMatch`).
//
//   watchLyrics   QQ (QRC), Kugou (KRC), Netease (LRC with translation)
//   watchScrapes  the same songs with their metadata and lyric
//   searchQAlbum  QQ albums of the songs found for a name, fitted onto the
//                 given tracks whose titles contain one of their song names
//
// The sources of one search run side by side; within a source the songs are
// handled one after another, so each source's results keep the service's
// song order, and the list is QQ's, then Kugou's, then Netease's. A source
// takes part while its remote switch ("qqPermission", "kugouPermission",
// "netePermission") is empty and its client is usable.
//
// Failure scopes: a source whose song search fails (the request, or an
// answer without the song list) fails the whole search, which reports the
// failure that came first. One song's lyric that cannot be fetched stands as
// the empty lyric of its kind; a scrape song whose metadata cannot be read
// is logged and left out; an album that cannot be read is logged and passed
// over, and what it matched before stays matched.
//
// UI thread only.

#include "api/online/answer.h"
#include "lyrics/album_match.h"
#include "lyrics/krc.h"
#include "lyrics/lrc.h"
#include "lyrics/lyric_search.h"
#include "lyrics/qrc.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace music_api {
class QQ;
class KuGou;
class Netease;
}  // namespace music_api

namespace lyric_service {

// What the searches ask of each service: calls that complete with the
// service's answer, or fail. A service without its calls takes no part.
struct OnlineCalls {
  template <typename... Args>
  using Call = std::function<QCoro::Task<music_api::Answer>(Args...)>;

  struct Qq {
    Call<QString> search;
    Call<qint64> songInfo;
    Call<QString> albumInfo;
    Call<qint64, QString> songLyric3;
  };
  struct Kugou {
    Call<QString> searchSong;
    Call<QString> krc;
    Call<QString> albumInfo;
  };
  struct Netease {
    Call<QString> search;
    Call<QString> lyric;  // the song id in decimal
  };

  std::optional<Qq> qq;
  std::optional<Kugou> kugou;
  std::optional<Netease> netease;
  // The host (with its scheme) of QQ music's album pictures.
  QString qqCoverHost = QStringLiteral("http://imgcache.qq.com");
};

// The calls of music_api's clients; a null client takes no part.
OnlineCalls onlineCalls(std::shared_ptr<music_api::QQ> qq, std::shared_ptr<music_api::KuGou> kugou,
                        std::shared_ptr<music_api::Netease> netease, QString qqCoverHost);

// The QQ album picture of `albumId`:
// host + "/music/photo/album/" + id % 100 + "/albumpic_" + id + "_0.jpg".
QString qqAlbumCover(const QString& host, qint64 albumId);

class OnlineLyricSearch final : public LyricSearch {
 public:
  explicit OnlineLyricSearch(OnlineCalls calls);

  lumo::Stream<QList<lumo::Lyric>> watchLyrics(const QString& query) override;
  lumo::Stream<QList<ScrapeItem>> watchScrapes(const QString& query) override;

  // One source's results; each fails when its song search fails.
  QCoro::Task<QList<lumo::Lyric>> searchQrcs(QString query);
  QCoro::Task<QList<lumo::Lyric>> searchKrcs(QString query);
  QCoro::Task<QList<lumo::Lyric>> searchNrcs(QString query);
  QCoro::Task<QList<ScrapeItem>> searchQs(QString query);
  QCoro::Task<QList<ScrapeItem>> searchKs(QString query);
  QCoro::Task<QList<ScrapeItem>> searchNs(QString query);

  // One song's lyric; never fails (the empty lyric instead, logged).
  QCoro::Task<lumo::Qrc> getQrc(qint64 songId, QString songMid);
  QCoro::Task<lumo::Krc> getKrc(QString hash);
  QCoro::Task<lumo::Lrc> getNrc(qint64 songId) override;
  // The Netease lyric's text (translation joined): "" when the song has
  // none, nullopt when the request failed or Netease is not configured, so
  // a caller that caches it can ask again later.
  QCoro::Task<std::optional<QString>> nrcText(qint64 songId);

 private:
  // Shared with the running searches, which outlive a replaced search.
  std::shared_ptr<const OnlineCalls> calls_;
};

class QAlbumMatch final : public AlbumMatch {
 public:
  // Writes the fitted tracks back (audio_service::updateAudio in the
  // program); started without waiting for it.
  using Update = std::function<void(QList<Audio>)>;

  QAlbumMatch(OnlineCalls calls, Update update);

  QCoro::Task<> searchQAlbum(QString name, QList<Audio> audios) override;

 private:
  std::shared_ptr<const OnlineCalls> calls_;
  Update update_;
};

}  // namespace lyric_service
