/*
 * Runs the Aliyun drive account: login, token renewal, folder listings and the links for playback.
 * The users() row holds the tokens and their expiry, and the client holds a working copy of them.
 * checkToken renews an expired token, stores it and installs a new client, so callers await it
 * first and fetch the client afterwards. A renewal that a client starts itself after a 401 comes
 * back through tokenChanged instead. Both ways refresh through refreshShared.
 */
#include "sources/cloud/aliyun_service.h"

#include "sources/oauth_app.h"

#include "api/online/ordered_json.h"
#include "database/audio_ex.h"
#include "database/database_service.h"
#include "foundation/address.h"
#include "foundation/audio_names.h"
#include "foundation/http.h"
#include "foundation/log.h"
#include "sources/cloud/aliyun_links.h"
#include "sources/source_service.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>

namespace {

// listAll takes a shorter page as the last one, so this must not exceed the number of files in a
// full page, or the listing would stop early.
constexpr int kPageSize = 50;
const QString kHome = QStringLiteral("https://www.alipan.com");

// The link resolution's view: the token check and the download link of the current client.
class AliyunPlayback final : public source::AliyunDrive {
 public:
  QCoro::Task<> checkToken() override {
    auto checking = aliyunService().checkToken();
    co_await std::move(checking);
  }
  QCoro::Task<QString> getDownloadUrl(QString driveId, QString fileId, int expireSec) override {
    // Fetched for each link, because checkToken may just have replaced the client. The shared
    // pointer keeps it alive during the request.
    const auto client = aliyunService().client();
    if (!client) throw SourceError(QStringLiteral("Aliyun drive is not logged in"));
    aliyun::GetDownloadUrl command{driveId, fileId, expireSec};
    auto asking = client->send(command);
    const aliyun::DownloadUrl link = co_await std::move(asking);
    co_return link.url;
  }
};

// The token of a stored account, as the client holds it.
aliyun::Token tokenOf(const User& row) {
  aliyun::Token t;
  t.tokenType = QStringLiteral("Bearer");
  t.accessToken = row.accessToken.value_or(QString());
  t.refreshToken = row.refreshToken;
  // A row without expiry counts as expiring now, which gives a lifetime of 0 seconds. One that
  // ends in ten minutes gives 600, and one already past gives a negative number.
  const QDateTime expires = row.expires.value_or(QDateTime::currentDateTime());
  t.expiresInSeconds = QDateTime::currentDateTime().secsTo(expires);
  t.expiresAt = expires;
  return t;
}

QString apiHost() {
  // The slash is removed because askForToken appends a path that begins with one.
  return withoutTrailingSlash(sAliyunApiHost().get());
}

// The setting, else the build's value (sources/oauth_app.h).
QString missingCredentials() {
  return oauthApp(PluginType::aliyun).missing.join(QCoreApplication::translate("Sources", "、"));
}

// The access-token endpoint. Its body carries the secret and the code or
// refresh token: sent as bytes, so the log shows the method and address only.
QCoro::Task<aliyun::Token> askForToken(music_api::OrderedObject grant) {
  const QString missing = missingCredentials();
  // Stops before any request when a credential is missing, and names the missing ones in the
  // error.
  if (!missing.isEmpty()) throw SourceError(QStringLiteral("Aliyun drive credentials are not configured: ") + missing);
  const OAuthApp app = oauthApp(PluginType::aliyun);
  music_api::OrderedObject body{{QStringLiteral("client_id"), app.clientId},
                                {QStringLiteral("client_secret"), app.clientSecret}};
  // The grant's fields follow the two credentials, so one function serves both the login code and
  // the refresh token.
  body.append(grant);
  Http::Options options;
  options.headers = {{"Content-Type", "application/json"}};
  auto request = Http::post<QJsonObject>(apiHost() + QStringLiteral("/oauth/access_token"),
                                         Http::Body(music_api::orderedJsonText(body).toUtf8()), options);
  const QJsonObject answer = co_await std::move(request);
  co_return aliyun::Token::fromJson(answer);
}

}  // namespace

ReadWriteValue<QString>& aliyunClientIdSetting() {
  static ReadWriteValue<QString> v(QStringLiteral("aliyunClientId"), QString());
  return v;
}

ReadWriteValue<QString>& aliyunClientSecretSetting() {
  static ReadWriteValue<QString> v(QStringLiteral("aliyunClientSecret"), QString());
  return v;
}

AliyunService::AliyunService()
    : CloudDrive({PluginType::aliyun, QStringLiteral("Aliyun drive"),
                  QT_TRANSLATE_NOOP("Sources", "阿里云盘"), &sAliyunUser, &sAliyunUsed}) {}

AliyunService& aliyunService() {
  static AliyunService service;
  return service;
}

// Takes the last part of a path as the folder id: "/root/abc" gives "abc", a bare "abc" stays as
// it is, and "/" or an empty path gives "root".
QString AliyunService::folderOf(const QString& path) {
  const QString last = path.section(QLatin1Char('/'), -1);
  if (last.isEmpty() || last == QLatin1String("root")) return QStringLiteral("root");
  return last;
}

std::shared_ptr<aliyun::AliyunpanClient> AliyunService::makeClient() {
  // Each client carries its own number into the token callback, by which tokenChanged can tell a
  // replaced client from the current one.
  const quint64 generation = ++madeClients_;
  return std::make_shared<aliyun::AliyunpanClient>(
      apiHost(), [this, generation](const aliyun::Token& t) { tokenChanged(generation, t); },
      [this](QString refreshToken) { return refreshShared(std::move(refreshToken)); });
}

void AliyunService::useClient(std::shared_ptr<aliyun::AliyunpanClient> client) {
  client_ = std::move(client);
  currentClient_ = madeClients_;
}

std::shared_ptr<source::LinkResolver> AliyunService::links() {
  // The playback object holds no client of its own but asks the service at each play, so it goes
  // on working after a token renewal.
  return std::make_shared<source::AliyunLinks>(std::make_shared<AliyunPlayback>());
}

void AliyunService::dropClient() {
  client_.reset();
  // With 0 here, a late token callback from the dropped client fails the comparison in
  // tokenChanged and cannot touch the account.
  currentClient_ = 0;
}

std::shared_ptr<aliyun::AliyunpanClient> AliyunService::requireClient() const {
  if (!client_) throw SourceError(QStringLiteral("Aliyun drive is not logged in"));
  return client_;
}

void AliyunService::restore(const User& row) {
  auto client = makeClient();
  client->setToken(tokenOf(row));
  // Installed before the check below starts, since the check may install a newer client that this
  // one must not replace.
  useClient(std::move(client));
  // No request unless the stored expiry has passed.
  [](AliyunService* self) -> QCoro::Task<> {
    // Nobody awaits this task, so a failure has to be caught and logged here. The restored client
    // stays in place.
    try {
      auto checking = self->checkToken();
      co_await std::move(checking);
    } catch (const std::exception& e) {
      Log::e(QStringLiteral("Aliyun drive token check at restore failed: %1").arg(QString::fromUtf8(e.what())));
    }
  }(this);
}

QCoro::Task<aliyun::Token> AliyunService::requestToken(QString code) {
  auto asking = askForToken({{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                             {QStringLiteral("code"), code}});
  co_return co_await std::move(asking);
}

QCoro::Task<aliyun::Token> AliyunService::refreshShared(QString refreshToken) {
  // The lambda is not a coroutine itself: it hands the token over to askForToken, which takes the
  // grant by value, so its capture need not outlive the call.
  auto run = refreshes_.run([refreshToken] {
    return askForToken({{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                        {QStringLiteral("refresh_token"), refreshToken}});
  });
  co_return co_await std::move(run);
}

// A 401 refreshed the client's token: the signed-in row takes it, with the
// answer's lifetime. A client that is not (yet) the service's, such as a
// login's before its row exists, is left alone: the login stores its token.
void AliyunService::tokenChanged(quint64 generation, const aliyun::Token& token) {
  if (generation != currentClient_) return;
  const std::optional<User> user = users().read();
  if (!user) return;
  // Service, account and token are parameters and not captures: parameters live in the coroutine
  // frame, while the lambda object is gone once this statement ends, possibly before the write has
  // finished.
  [](AliyunService* self, User account, aliyun::Token t) -> QCoro::Task<> {
    try {
      auto writing = Database::instance().updateToken(account, t.accessToken, t.refreshToken, t.expiresInSeconds);
      const User stored = co_await std::move(writing);
      // The account is read again after the write: a logout or a change of account meanwhile must
      // not be undone by putting the old row back.
      const std::optional<User> now = self->users().read();
      if (now && now->id == stored.id) self->users().set(stored);
    } catch (const std::exception& e) {
      Log::e(QStringLiteral("Aliyun drive cannot store its renewed token: %1").arg(QString::fromUtf8(e.what())));
    }
  }(this, *user, token);
}

QCoro::Task<User> AliyunService::checkToken() {
  std::optional<User> user = users().read();
  if (!user) throw SourceError(QStringLiteral("Aliyun drive is not logged in"));
  // A token is good up to and including its expiry time. A row without expiry falls through to the
  // refresh.
  if (user->expires && QDateTime::currentDateTime() <= *user->expires) co_return *user;
  auto refreshing = refreshShared(user->refreshToken.value_or(QString()));
  const aliyun::Token token = co_await std::move(refreshing);
  // A logout or another account meanwhile: nothing to renew any more.
  const std::optional<User> now = users().read();
  if (!now || now->id != user->id) throw SourceError(QStringLiteral("Aliyun drive account changed during the token check"));
  if (now->accessToken == token.accessToken) co_return *now;  // a caller sharing the refresh stored it
  auto writing = Database::instance().updateToken(*now, token.accessToken, token.refreshToken, token.expiresInSeconds);
  const User stored = co_await std::move(writing);
  // The row is set only after the database has stored it, so a failed write leaves the earlier
  // account in memory.
  users().set(stored);
  // A new client is made instead of changing the old one; requests under way keep the old one
  // through their shared pointers.
  auto client = makeClient();
  client->setToken(tokenOf(stored));
  useClient(std::move(client));
  co_return stored;
}

QCoro::Task<> AliyunService::login(QMap<QString, QString> form) {
  const QString missing = missingCredentials();
  if (!missing.isEmpty()) {
    throw failure::Error::told(QCoreApplication::translate("Sources", "未配置应用凭据：") + missing,
                               QStringLiteral("Aliyun drive credentials are not configured"));
  }
  // This client stays local until the account is stored, so a login that fails before then leaves
  // the current one in use.
  auto client = makeClient();
  auto asking = requestToken(form.value(QStringLiteral("code")));
  const aliyun::Token granted = co_await std::move(asking);
  client->setToken(granted);
  // The grant says nothing of the drive, so its name and default id, both needed for the row, are
  // asked for with the new token.
  auto driving = client->send(aliyun::GetDrive{});
  const aliyun::Drive drive = co_await std::move(driving);
  // The client's token now: a 401 during GetDrive may have renewed it.
  const aliyun::Token token = *client->token();
  User entered;
  entered.serverUrl = kHome;
  entered.username = drive.name;
  // The password field carries the drive id; the listings read it back from there as driveId.
  entered.password = drive.defaultDriveId;
  // The lifetime becomes a point in time: 7200 seconds granted at 12:00 expire at 14:00.
  entered.expires = QDateTime::currentDateTime().addSecs(token.expiresInSeconds);
  entered.accessToken = token.accessToken;
  entered.refreshToken = token.refreshToken;
  // The client is installed through this callback of storeAccount and not before the call.
  auto storing = storeAccount(entered, [this, client] { useClient(client); });
  co_await std::move(storing);
  Log::d(QStringLiteral("Aliyun drive login of %1 accepted").arg(drive.name));
}

QCoro::Task<QList<aliyun::FileInfo>> AliyunService::listAll(QString folder) {
  auto checking = checkToken();
  const User user = co_await std::move(checking);
  // Taken after the token check, which may have installed a new client.
  const auto client = requireClient();
  QList<aliyun::FileInfo> all;
  // Empty for the first request; after that it holds the marker of the page just received.
  std::optional<QString> marker;
  Pages pages = paging(folder);
  while (pages.mayAsk()) {
    aliyun::GetFiles command;
    command.driveId = user.password;
    command.parentFileId = folder;
    command.orderBy = aliyun::FileOrder::updatedAt;
    command.marker = marker;
    auto asking = client->send(command);
    const aliyun::FileInfos page = co_await std::move(asking);
    // A marker met before, or the same first file again: the server ignores the paging.
    pages.received(page.items.isEmpty() ? QString() : page.items.first().fileId);
    // The prefix keeps markers apart from the file ids reported to the same guard.
    if (page.nextMarker) pages.received(QStringLiteral("marker ") + *page.nextMarker);
    all.append(page.items);
    // The page is added before this test, so a short last page is not lost. With 120 files the
    // pages hold 50, 50 and 20, and the third ends the loop.
    if (page.items.size() < kPageSize || page.nextMarker.value_or(QString()).isEmpty()) break;
    marker = page.nextMarker;
  }
  co_return all;
}

QCoro::Task<BrowseItems> AliyunService::browse(QString path) {
  auto checking = checkToken();
  const User user = co_await std::move(checking);
  const auto client = requireClient();
  aliyun::GetFiles command;
  command.driveId = user.password;
  // Folders are asked for by id, not by name, which is why the items below carry the file id next
  // to the name.
  command.parentFileId = folderOf(path);
  command.orderBy = aliyun::FileOrder::name;
  auto asking = client->send(command);
  const aliyun::FileInfos page = co_await std::move(asking);
  BrowseItems out;
  for (const aliyun::FileInfo& f : page.items) {
    if (f.type == aliyun::FileType::folder)
      out.first.append(Dir{f.name, f.fileId});
    else if (audio_service::isAudioFile(f.name))
      out.second.append(Music{f.name, f.fileId});
  }
  co_return out;
}

QCoro::Task<QList<CloudDrive::Entry>> AliyunService::scanListing(QString path) {
  auto listing = listAll(folderOf(path));
  const QList<aliyun::FileInfo> files = co_await std::move(listing);
  const QString driveId = users().read() ? users().read()->password : QString();
  QList<Entry> out;
  for (const aliyun::FileInfo& f : files) {
    Entry e;
    e.name = f.name;
    e.folder = f.type == aliyun::FileType::folder;
    if (e.folder) {
      // A bare id is enough as path, since folderOf returns it unchanged when this folder is
      // scanned in turn.
      e.path = f.fileId;
    } else {
      // File and drive id are captured by value, because the list they come from ends with this
      // coroutine.
      e.track = [f, driveId] { return AudioEx::fromAliyunFile(f.name, f.size, driveId, f.fileId, f.contentHash); };
    }
    out.append(std::move(e));
  }
  co_return out;
}

// Treats the name as chosenListName does, so a folder gets the same list name whether it was
// chosen itself or met below another.
QString AliyunService::subfolderListName(const Entry& e) const { return audio_service::removeFileExtension(e.name); }

QCoro::Task<std::optional<QString>> AliyunService::chosenListName(QString path) {
  if (path == QLatin1String("/") || path.isEmpty() || folderOf(path) == QLatin1String("root"))
    co_return rootListName();
  const auto client = requireClient();
  const std::optional<User> user = users().read();
  // The path holds only the folder's id, so its name has to be asked of the server.
  aliyun::GetFile command;
  command.driveId = user ? user->password : QString();
  command.fileId = folderOf(path);
  auto asking = client->send(command);
  const aliyun::FileInfo folder = co_await std::move(asking);
  co_return audio_service::removeFileExtension(folder.name);
}
