/*
 * Signs in to a Baidu account, renews its token on demand and lists its folders for the browser
 * and the scans. Browse, scan and playback first await checkToken, which returns the stored
 * account or renews it, and only then take the client, because a renewal replaces it. The account
 * row in the user provider and client_ change together: login sets them through storeAccount,
 * restore and renew set them here, and logout clears both. Playback reaches the service through a
 * small adapter handed to the link resolver.
 */
#include "sources/cloud/baidu_service.h"

#include "database/audio_ex.h"
#include "database/database_service.h"
#include "foundation/audio_names.h"
#include "foundation/log.h"
#include "foundation/unattended.h"
#include "sources/oauth_app.h"
#include "sources/cloud/baidu_links.h"
#include "sources/source_service.h"

#include <QDateTime>

namespace {


const QString kHomeUrl = QStringLiteral("https://pan.baidu.com");

// The link resolution's view of the service: the token check and the client of the
// moment (a renewal replaces it).
class BaiduPlayback final : public source::BaiduNetdisk {
 public:
  // Holding the service by reference rather than a client lets a resolver made before login, or
  // before a renewal, keep working.
  explicit BaiduPlayback(BaiduService& service) : service_(service) {}
  QCoro::Task<QString> checkToken() override {
    auto checking = service_.checkToken();
    co_await std::move(checking);
    // The token is read after the check, from the client in use at that moment; one fetched before
    // the await could be the expired one.
    co_return QString(service_.requireClient()->accessToken());
  }
  QCoro::Task<QByteArray> get(QString path, QUrlQuery query) override {
    // The local pointer keeps this client alive until the answer arrives, even if a logout or a
    // renewal drops it from the service meanwhile.
    const auto client = service_.requireClient();
    auto asking = client->get(std::move(path), std::move(query));
    co_return co_await std::move(asking);
  }
  QMap<QString, QString> headers() const override { return baidu::BaiduClient::downloadHeaders(); }

 private:
  BaiduService& service_;
};

// The application's credentials; a failure naming the missing ones.
OAuthApp configuredApp() {
  OAuthApp app = oauthApp(PluginType::baidu);
  // Callers ask for the credentials before they build a request, so a missing one fails here with
  // nothing sent.
  if (app.missing.isEmpty()) return app;
  throw failure::Error::told(unconfiguredText(app.missing),
                             QStringLiteral("Baidu netdisk: no OAuth application configured (%1)")
                                 .arg(app.missing.join(QStringLiteral(", "))));
}

}  // namespace

BaiduService::BaiduService()
    : CloudDrive({PluginType::baidu, QStringLiteral("Baidu"), "Baidu", &sBaiduUser, &sBaiduUsed}) {}

BaiduService& baiduService() {
  static BaiduService service;
  return service;
}

std::shared_ptr<const baidu::BaiduClient> BaiduService::requireClient() const {
  if (!client_) throw SourceError(QStringLiteral("Baidu netdisk is not logged in"));
  return client_;
}

void BaiduService::useClient(std::shared_ptr<const baidu::BaiduClient> client) {
  client_ = std::move(client);
}

std::shared_ptr<source::LinkResolver> BaiduService::links() {
  return std::make_shared<source::BaiduLinks>(std::make_shared<BaiduPlayback>(*this));
}

void BaiduService::restore(const User& row) {
  // A row without an access token still gives a client, with an empty token; checkToken refuses
  // such an account before the client is used.
  useClient(std::make_shared<baidu::BaiduClient>(sBaiduApiHost().get(), row.accessToken.value_or(QString())));
}

void BaiduService::dropClient() {
  client_.reset();
}

QCoro::Task<> BaiduService::init() {
  auto restoring = CloudDrive::init();
  co_await std::move(restoring);
  // With no account restored, the check could only fail as not logged in, so it is not started.
  if (!users().read()) co_return;
  lumo::unattended(checkTokenOnly(), QStringLiteral("Baidu netdisk token check at restore"));
}

QCoro::Task<> BaiduService::checkTokenOnly() {
  auto checking = checkToken();
  co_await std::move(checking);
}

QCoro::Task<> BaiduService::login(QMap<QString, QString> form) {
  const OAuthApp app = configuredApp();
  auto asking = baidu::requestToken(sBaiduOAuthHost().get(), form.value(QStringLiteral("code")).trimmed(),
                                    app.clientId, app.clientSecret);
  const baidu::Token token = co_await std::move(asking);
  // checkToken refuses an account without an expiry, so a login whose answer lacks one fails here,
  // before anything is stored.
  if (!token.expiresIn) throw baidu::BaiduError(QStringLiteral("Baidu token answer has no \"expires_in\""));
  auto client = std::make_shared<baidu::BaiduClient>(sBaiduApiHost().get(), token.accessToken);
  auto reading = client->userInfo();
  const QJsonObject info = co_await std::move(reading);
  const QString name = info.value(QLatin1String("baidu_name")).toString();
  Log::d(QStringLiteral("Baidu netdisk login of %1 accepted").arg(name));
  User entered;
  entered.serverUrl = kHomeUrl;
  entered.username = name;
  // An answer of 3600 that is handled at 10:00 gives an expiry of 11:00.
  entered.expires = QDateTime::currentDateTime().addSecs(*token.expiresIn);
  entered.accessToken = token.accessToken;
  entered.refreshToken = token.refreshToken;
  // The new client is passed as a callback, so a failure to write the row leaves the previous
  // client in use.
  auto storing = storeAccount(entered, [this, client] { useClient(client); });
  co_await std::move(storing);
}

QCoro::Task<User> BaiduService::checkToken() {
  const std::optional<User> user = users().read();
  if (!user) throw SourceError(QStringLiteral("Baidu netdisk is not logged in"));
  if (!user->expires || !user->accessToken || !user->refreshToken)
    throw SourceError(QStringLiteral("Baidu netdisk account %1 holds no token to renew").arg(user->id));
  // The expiry moment itself still counts as valid: with an expiry of 11:00:00 the row is returned
  // as it is at 11:00:00, and renewed from just after that.
  if (QDateTime::currentDateTime() <= *user->expires) co_return *user;
  auto renewing = renewal_.run([this] { return renew(); });
  co_return co_await std::move(renewing);
}

QCoro::Task<User> BaiduService::renew() {
  const std::optional<User> user = users().read();
  if (!user || !user->refreshToken) throw SourceError(QStringLiteral("Baidu netdisk is not logged in"));
  const OAuthApp app = configuredApp();
  Log::d(QStringLiteral("Baidu netdisk token of account %1 expired: renewing").arg(user->id));
  auto asking = baidu::refreshToken(sBaiduOAuthHost().get(), *user->refreshToken, app.clientId, app.clientSecret);
  const baidu::Token token = co_await std::move(asking);
  // The new tokens are written before the account comparison below; otherwise a change of account
  // would lose a refresh token whose predecessor is already spent.
  auto storing = Database::instance().updateToken(*user, token.accessToken, token.refreshToken, token.expiresIn);
  User stored = co_await std::move(storing);
  // A logout (or another account's login) meanwhile: the renewal is stored
  // with its row and changes nothing in memory.
  const std::optional<User> now = users().read();
  if (!now || now->id != stored.id) throw SourceError(QStringLiteral("Baidu netdisk account changed during renewal"));
  stored.musicPath = now->musicPath;  // a scan's chosen folder lives in memory only
  users().set(stored);
  // A client gets its token when it is made, so a renewal needs a new one; requests under way
  // finish on the client they hold.
  useClient(std::make_shared<baidu::BaiduClient>(sBaiduApiHost().get(), token.accessToken));
  co_return stored;
}

QCoro::Task<BrowseItems> BaiduService::browse(QString path) {
  auto checking = checkToken();
  co_await std::move(checking);
  const auto client = requireClient();
  auto listing = client->list(path.isEmpty() ? QStringLiteral("/") : path);
  const QJsonArray entries = co_await std::move(listing);
  BrowseItems out;
  for (const QJsonValue& v : entries) {
    const QJsonObject o = v.toObject();
    const QString name = o.value(QLatin1String("server_filename")).toString();
    // A missing "isdir" reads as 0, so the entry counts as a file. Files without an audio name are
    // left out.
    if (o.value(QLatin1String("isdir")).toInt() == 1)
      out.first.append(Dir{name, name});
    else if (audio_service::isAudioFile(name))
      out.second.append(Music{name, o.value(QLatin1String("path")).toString()});
  }
  co_return out;
}

QCoro::Task<QList<CloudDrive::Entry>> BaiduService::scanListing(QString path) {
  auto checking = checkToken();
  co_await std::move(checking);
  const auto client = requireClient();
  const QString dir = path.isEmpty() ? QStringLiteral("/") : path;
  QList<Entry> out;
  Pages pages = paging(dir);
  while (pages.mayAsk()) {
    // mayAsk has already counted the page about to be read, so the first offset is 0; with a page
    // size of 1000 the offsets run 0, 1000, 2000.
    auto listing = client->list(dir, (pages.asked() - 1) * baidu::BaiduClient::kPageSize);
    const QJsonArray entries = co_await std::move(listing);
    // The id goes through a variant because toString on a JSON number would give an empty string,
    // and received ignores empty keys, so repeated pages would go unnoticed.
    pages.received(entries.isEmpty() ? QString()
                                     : entries.first().toObject().value(QLatin1String("fs_id")).toVariant().toString());
    for (const QJsonValue& v : entries) {
      const QJsonObject o = v.toObject();
      Entry e;
      e.name = o.value(QLatin1String("server_filename")).toString();
      e.folder = o.value(QLatin1String("isdir")).toInt() == 1;
      if (e.folder)
        e.path = o.value(QLatin1String("path")).toString();
      else
        e.track = [o] { return AudioEx::fromBaiduFile(o); };
      out.append(std::move(e));
    }
    // A short page is the last one. A folder that fills its pages exactly costs one more request:
    // 2000 entries at 1000 a page take three, the third one empty.
    if (entries.size() < baidu::BaiduClient::kPageSize) break;
  }
  co_return out;
}
