/*
 * Builds and sends the GET requests to the video site and passes each answer to its reader in
 * bilibili_answers.h. The device identifiers come first: cookieOf makes the cookie text from them,
 * which search and streamHeaders take as a parameter. A video's detail comes from view, its
 * streams from playUrl, whose "data" pickStreams reads; streamHeaders then gives the headers for
 * fetching the chosen audio address. No state is kept between calls, so callers pass hosts and
 * cookie each time.
 */
#include "api/bilibili/bilibili_api.h"

namespace bilibili_api {
namespace {

const QByteArray kLanguages = "zh-CN,zh;q=0.9,en;q=0.8,en-GB;q=0.7,en-US;q=0.6";
const QByteArray kDetailAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/89.0.4389.90 "
    "Safari/537.36 Edg/89.0.774.63";

// `path` must begin with "/" because the host has no trailing one. The coroutines call this inside
// their bodies, so the BadAnswer for an empty host comes out when the task is awaited, not at the
// call.
QString endpoint(const QString& apiHost, const char* path) {
  if (apiHost.isEmpty()) throw BadAnswer(QStringLiteral("no Bilibili API host is set"));
  return apiHost + QLatin1String(path);
}

}  // namespace

// None means the site sent no "data"; the caller has to decide whether to go on without a cookie.
QCoro::Task<std::optional<QVariantMap>> fetchDeviceIds(QString apiHost) {
  Http::Options options;
  options.headers = {{"User-Agent",
                      "Mozilla/5.0 (iPhone; CPU iPhone OS 13_2_3 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like "
                      "Gecko) Version/13.0.3 Mobile/15E148 Safari/604.1 Edg/114.0.0.0"}};
  const QString url = endpoint(apiHost, "/x/frontend/finger/spi");
  auto request = Http::get<QVariantMap>(url, options);
  const QVariantMap answer = co_await std::move(request);
  co_return deviceIdsOf(answer);
}

// Page and page size are fixed, so a search returns at most the 36 results asked for on page 1;
// further pages would need a new parameter here.
Http::Params searchParams(const QString& keyword) {
  return {{QStringLiteral("page"), 1},
          {QStringLiteral("page_size"), 36},
          {QStringLiteral("keyword"), keyword},
          {QStringLiteral("tids"), QStringLiteral("3")},
          {QStringLiteral("__refresh__"), true},
          {QStringLiteral("highlight"), 1},
          {QStringLiteral("single_column"), 0},
          {QStringLiteral("order"), QStringLiteral("click")},
          {QStringLiteral("platform"), QStringLiteral("pc")},
          {QStringLiteral("search_type"), QStringLiteral("video")},
          {QStringLiteral("dynamic_offset"), 0}};
}

Http::Headers searchHeaders(const Sites& sites, const QString& cookie) {
  return {{"user-agent",
           "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
           "Chrome/91.0.4472.124 Safari/537.36 Edg/91.0.864.64"},
          {"accept", "application/json, text/plain, */*"},
          {"accept-encoding", "gzip, deflate,br"},
          {"accept-language", kLanguages},
          {"referer", sites.searchSite.toUtf8() + "/"},
          {"origin", sites.searchSite.toUtf8()},
          {"sec-fetch-site", "same-site"},
          {"sec-fetch-dest", "empty"},
          {"sec-fetch-mode", "cors"},
          {"cookie", cookie.toUtf8()}};
}

// Sites and texts are taken by value, as in the other coroutines here, so they stay valid in the
// frame while the request is under way.
QCoro::Task<QList<BilibiliItem>> search(Sites sites, QString keyword, QString cookie) {
  Http::Options options;
  options.headers = searchHeaders(sites, cookie);
  const QString url = endpoint(sites.apiHost, "/x/web-interface/search/type");
  auto request = Http::get<QVariantMap>(url, options, searchParams(keyword));
  const QVariantMap answer = co_await std::move(request);
  co_return searchResultsOf(answer);
}

Http::Headers detailHeaders() {
  return {{"user-agent", kDetailAgent},
          {"accept", "*/*"},
          {"accept-encoding", "gzip, deflate, br"},
          {"accept-language", kLanguages}};
}

QCoro::Task<QVariantMap> view(QString apiHost, QString bvid, qint64 aid) {
  Http::Options options;
  options.headers = detailHeaders();
  Http::Params params;
  // The bvid wins when both are given; `aid` is sent only for an empty bvid, and is not checked
  // here.
  if (bvid.isEmpty()) params.add(QStringLiteral("aid"), aid);
  else params.add(QStringLiteral("bvid"), bvid);
  const QString url = endpoint(apiHost, "/x/web-interface/view");
  auto request = Http::get<QVariantMap>(url, options, params);
  const QVariantMap answer = co_await std::move(request);
  co_return dataOf(answer);
}

// The parameters are sent as the caller built them; nothing is added, so "cid" and "fnval" must
// already be in them.
QCoro::Task<QVariantMap> playUrl(QString apiHost, Http::Params params) {
  Http::Options options;
  options.headers = detailHeaders();
  const QString url = endpoint(apiHost, "/x/player/playurl");
  auto request = Http::get<QVariantMap>(url, options, params);
  const QVariantMap answer = co_await std::move(request);
  co_return dataOf(answer);
}

QMap<QString, QString> streamHeaders(const Sites& sites, const QString& audioUrl, const QString& videoPath,
                                     const QString& cookie) {
  // The host as the site sends it: the text after the first "//" up to the next "/".
  QString host = audioUrl.mid(audioUrl.indexOf(QLatin1String("//")) + 2);
  // Without a "/" after the host indexOf gives -1, so the full length is used and the text stays
  // whole.
  host.truncate(host.indexOf(QLatin1Char('/')) < 0 ? host.size() : host.indexOf(QLatin1Char('/')));
  return {{QStringLiteral("user-agent"), QString::fromLatin1(kDetailAgent)},
          {QStringLiteral("accept"), QStringLiteral("*/*")},
          {QStringLiteral("host"), host},
          {QStringLiteral("accept-encoding"), QStringLiteral("identity")},
          {QStringLiteral("accept-language"), QString::fromLatin1(kLanguages)},
          {QStringLiteral("accept-charset"), QStringLiteral("*")},
          {QStringLiteral("connection"), QStringLiteral("keep-alive")},
          {QStringLiteral("origin"), sites.videoSite},
          {QStringLiteral("referer"), sites.videoSite + videoPath},
          {QStringLiteral("cookie"), cookie}};
}

}  // namespace bilibili_api
