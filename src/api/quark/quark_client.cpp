/*
 * Turns each call on the drive into one HTTP request and awaits its answer. The hosts and the
 * cookie are set at construction, and optionsOf builds the headers from them anew for every
 * request. The two reading methods pass the decoded JSON to accountInfoOf and listOf, while post
 * hands back the answer's bytes unread.
 */
#include "api/quark/quark_client.h"

#include "foundation/address.h"
#include "foundation/http.h"

namespace quark {

// Later code appends paths that begin with "/" to both hosts, so a slash kept here would give
// "//account/info".
QuarkClient::QuarkClient(QString webHost, QString apiHost, QString cookie)
    : webHost_(withoutTrailingSlash(std::move(webHost))),
      apiHost_(withoutTrailingSlash(std::move(apiHost))),
      cookie_(std::move(cookie)) {}

QList<QPair<QString, QString>> QuarkClient::headers() const {
  return {{QStringLiteral("User-Agent"),
           QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                          "Chrome/112.0.0.0 Safari/537.36")},
          {QStringLiteral("Accept"), QStringLiteral("application/json, text/plain, */*")},
          {QStringLiteral("Referer"), webHost_ + QLatin1Char('/')},
          {QStringLiteral("Cookie"), cookie_}};
}

namespace {
Http::Options optionsOf(const QuarkClient& client) {
  Http::Options options;
  for (const auto& [name, value] : client.headers()) options.headers.append(qMakePair(name.toUtf8(), value.toUtf8()));
  return options;
}
}  // namespace

QCoro::Task<QJsonObject> QuarkClient::accountInfo() const {
  auto request = Http::get<QJsonObject>(webHost_ + QStringLiteral("/account/info?fr=pc&platform=pc"), optionsOf(*this));
  const QJsonObject answer = co_await std::move(request);
  co_return accountInfoOf(answer);
}

// fid is taken by value because listOf needs it after the co_await, when a caller's temporary may
// be gone. With kPageSize 100, page 3 asks for entries 201 to 300.
QCoro::Task<QJsonArray> QuarkClient::list(QString fid, int page) const {
  const Http::Params query{{QStringLiteral("pr"), QStringLiteral("ucpro")},
                           {QStringLiteral("fr"), QStringLiteral("pc")},
                           {QStringLiteral("pdir_fid"), fid},
                           {QStringLiteral("_size"), kPageSize},
                           {QStringLiteral("_fetch_total"), 1},
                           {QStringLiteral("_page"), page}};
  auto request = Http::get<QJsonObject>(apiHost_ + QStringLiteral("/1/clouddrive/file"), optionsOf(*this), query);
  const QJsonObject answer = co_await std::move(request);
  co_return listOf(answer, fid);
}

// pathAndQuery must begin with "/", since apiHost_ is kept without a trailing one.
QCoro::Task<QByteArray> QuarkClient::post(QString pathAndQuery, QByteArray body) const {
  Http::Options options = optionsOf(*this);
  options.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
  auto request = Http::post<QByteArray>(apiHost_ + pathAndQuery, Http::Body(body), options);
  co_return co_await std::move(request);
}

}  // namespace quark
