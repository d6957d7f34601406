#pragma once

// A loopback stand-in for the video site, shaped like its API: the device
// identifiers, the video search, the video detail and the play-URL answer,
// and the stream files those answers point at (served from the same
// server, with byte ranges). Each answer can be replaced per test; every request is recorded
// by the underlying HttpFixture. Answers may go out compressed
// (`packing`), as the site's do.

#include "support/compress.h"
#include "support/http_fixture.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace lumo::test {

class BilibiliSite {
 public:
  using Response = HttpFixture::Response;

  BilibiliSite() {
    route("/x/frontend/finger/spi", [this] { return deviceAnswer; });
    route("/x/web-interface/search/type", [this] { return searchAnswer; });
    route("/x/web-interface/view", [this] { return viewAnswer; });
    route("/x/player/playurl", [this] { return playAnswer(); });
    server.fallback([this](const HttpFixture::Request& r) {
      if (files.contains(r.path)) {
        if (auto status = fileStatus.value(r.path); status) return Response::error(status);
        Response answer = ranged(files.value(r.path), r.header("range"));
        if (auto cut = truncateFiles.value(r.path); cut) answer.truncateAt = cut;
        answer.delayMs = fileDelayMs.value(r.path);
        return answer;
      }
      return Response::error(404);
    });
  }

  QString host() const { return server.url(); }
  QString streamUrl(const QString& path) const { return server.url(path); }

  // The device request's answer body; a search answer's "result" list; the
  // detail's "data"; the play-URL's "data".
  QByteArray deviceAnswer = R"({"code":0,"data":{"b_3":"B3-ID","b_4":"B4-ID"}})";
  QByteArray searchAnswer = R"({"code":0,"data":{"result":[]}})";
  QByteArray viewAnswer = R"({"code":0,"data":{"cid":1,"pic":"https://127.0.0.1:1/p.jpg","pages":[]}})";
  std::optional<QByteArray> playData;  // none: a dash answer over the served files
  std::optional<Packing> packing;       // answers compressed this way

  // Files served for any other path (the streams).
  QHash<QString, QByteArray> files;
  QHash<QString, int> fileStatus;        // answer this status instead
  QHash<QString, qsizetype> truncateFiles;  // send only this many bytes
  QHash<QString, int> fileDelayMs;       // answer only after this long
  int hangDevice = 0;                    // the next so many device requests never answer

  // {"dash":{"audio":[one entry at /audio.wav],"video":[one entry at /video.mp4]}}
  QByteArray defaultPlayData() const {
    return QStringLiteral(R"({"dash":{"audio":[{"bandwidth":128000,"baseUrl":"%1"}],)"
                          R"("video":[{"bandwidth":300000,"baseUrl":"%2"}]}})")
        .arg(streamUrl(QStringLiteral("/audio.wav")), streamUrl(QStringLiteral("/video.mp4")))
        .toUtf8();
  }

  HttpFixture server;

 private:
  // The site's stream servers answer byte ranges ("bytes=a-" or "bytes=a-b")
  // with 206, which is how the player seeks in a stream.
  static Response ranged(const QByteArray& body, const QByteArray& range) {
    Response r = Response::bytes(body, "application/octet-stream");
    r.headers.append(qMakePair(QByteArray("Accept-Ranges"), QByteArray("bytes")));
    if (!range.startsWith("bytes=") || range.contains(',')) return r;
    const QList<QByteArray> ends = range.mid(6).split('-');
    bool ok = false;
    const qsizetype first = ends.value(0).toLongLong(&ok);
    if (!ok || first >= body.size()) return Response::error(416);
    bool lastOk = false;
    qsizetype last = ends.value(1).toLongLong(&lastOk);
    if (!lastOk || last >= body.size()) last = body.size() - 1;
    r.status = 206;
    r.reason = "Partial Content";
    r.body = body.mid(first, last - first + 1);
    r.headers.append(qMakePair(QByteArray("Content-Range"),
                               "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/' +
                                   QByteArray::number(body.size())));
    return r;
  }

  Response playAnswer() const {
    return Response::json("{\"code\":0,\"data\":" + playData.value_or(defaultPlayData()) + "}");
  }

  template <typename F>
  void route(const char* path, F body) {
    server.route(QString::fromLatin1(path), [this, body, path](const HttpFixture::Request&) {
      if (QByteArrayView(path) == "/x/frontend/finger/spi" && hangDevice > 0) {
        --hangDevice;
        Response r;
        r.hang = true;
        return r;
      }
      Response r;
      if constexpr (std::is_same_v<decltype(body()), Response>) r = body();
      else r = Response::json(body());
      if (packing && r.status == 200) {
        r.body = pack(r.body, *packing);
        const char* name = *packing == Packing::gzip ? "gzip" : *packing == Packing::brotli ? "br" : "deflate";
        r.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray(name)));
      }
      return r;
    });
  }
};

}  // namespace lumo::test
