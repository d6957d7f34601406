/*
 * Connects a WebDAV account to the cloud drive interface: it logs in, lists folders and builds
 * tracks from the files found. The client carries address, user name and password together, and
 * both the listings and the playback adapter work from it. Login proves a new client by reading a
 * folder before storeAccount receives it, while restore rebuilds one from the stored row without a
 * request.
 */
#include "sources/cloud/webdav_service.h"

#include "database/audio_ex.h"
#include "foundation/audio_names.h"
#include "foundation/log.h"
#include "sources/cloud/webdav_links.h"
#include "sources/source_service.h"

namespace {

// The link resolution's view of the logged-in account: the client's
// address, user name and password, while the service has a client.
class LoggedInAccount final : public source::WebDavAccounts {
 public:
  explicit LoggedInAccount(const WebDavService& service) : service_(service) {}
  std::optional<source::Account> webdavAccount() const override {
    // One reference serves all three values, so address, name and password come from the same
    // client.
    const auto c = service_.client();
    if (!c) return std::nullopt;
    return source::Account{c->url(), c->username(), c->password()};
  }
  QCoro::Task<bool> asksForDigest() const override {
    const auto c = service_.client();
    // Logged out, the answer is false and no request is made.
    if (!c) co_return false;
    auto asking = c->asksForDigest();
    co_return co_await std::move(asking);
  }

 private:
  const WebDavService& service_;
};

}  // namespace

WebDavService::WebDavService()
    : CloudDrive({PluginType::webdav, QStringLiteral("WebDAV"), "WebDAV", &sWebDAVUser, &sWebDAVUsed}) {}

WebDavService& webdavService() {
  static WebDavService service;
  return service;
}

std::shared_ptr<webdav::WebDavClient> WebDavService::requireClient() const {
  if (!client_) throw SourceError(QStringLiteral("WebDAV is not logged in"));
  return client_;
}

void WebDavService::useClient(std::shared_ptr<webdav::WebDavClient> client) {
  client_ = std::move(client);
}

std::shared_ptr<source::LinkResolver> WebDavService::links() {
  return std::make_shared<source::WebDavLinks>(std::make_shared<LoggedInAccount>(*this));
}

void WebDavService::restore(const User& row) {
  useClient(std::make_shared<webdav::WebDavClient>(row.serverUrl, row.username, row.password));
}

void WebDavService::dropClient() {
  client_.reset();
}

QCoro::Task<> WebDavService::login(QMap<QString, QString> form) {
  User entered;
  entered.serverUrl = form.value(QStringLiteral("url"));
  entered.username = form.value(QStringLiteral("username"));
  entered.password = form.value(QStringLiteral("password"));
  auto client = std::make_shared<webdav::WebDavClient>(entered.serverUrl, entered.username, entered.password);
  // The credentials are checked before they are kept: a wrong password or
  // address fails here, with the server's answer, and nothing is stored.
  auto checking = client->readDir(QString());
  co_await std::move(checking);
  Log::d(QStringLiteral("WebDAV login of %1 at %2 accepted").arg(entered.username, client->url()));
  // Runs after the folder has been read; a failed login never gets here and leaves client_ as it
  // was.
  auto storing = storeAccount(entered, [this, client] { useClient(client); });
  co_await std::move(storing);
}

QCoro::Task<BrowseItems> WebDavService::browse(QString path) {
  const auto client = requireClient();
  auto reading = client->readDir(path);
  const QList<webdav::Entry> entries = co_await std::move(reading);
  BrowseItems out;
  for (const webdav::Entry& e : entries) {
    // A folder is identified by its bare name here, whereas a file carries its path; scanListing
    // uses the path for folders too. Files that are not audio are left out.
    if (e.isFolder)
      out.first.append(Dir{e.name, e.name});
    else if (audio_service::isAudioFile(e.name))
      out.second.append(Music{e.name, e.path});
  }
  co_return out;
}

QCoro::Task<QList<CloudDrive::Entry>> WebDavService::scanListing(QString path) {
  const auto client = requireClient();
  auto reading = client->readDir(path);
  const QList<webdav::Entry> entries = co_await std::move(reading);
  // Tracks are given the address and user name, not the password.
  const AudioEx::WebDavConnection account{client->url(), client->username()};
  QList<Entry> out;
  for (const webdav::Entry& e : entries) {
    Entry entry;
    entry.name = e.name;
    entry.folder = e.isFolder;
    if (e.isFolder) {
      entry.path = e.path;
    } else {
      // The function runs after this listing has ended, so it captures copies. Its share in the
      // client keeps fullUrl usable even after a logout or a new login has replaced client_.
      entry.track = [client, account, e] {
        Log::d(e.path + QStringLiteral(" is audio file"));
        return AudioEx::fromWebFile({e.name, e.size, e.etag}, client->fullUrl(e.path), account);
      };
    }
    out.append(std::move(entry));
  }
  co_return out;
}
