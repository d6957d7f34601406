/*
 * Signs in to 123pan, holds a client built with the current token, and turns the drive's folder
 * listings into browse items and scan entries. Before a listing, checkToken compares the stored
 * expiry with the clock and signs in again through renewal_ once it has passed. A renewal replaces
 * client_, so a caller awaits checkToken first and takes the client afterwards. Login passes the
 * account and its new client to storeAccount, while a renewal updates the row, the user in memory
 * and then the client. Playback reaches the same service through the adapter that links() hands to
 * the resolver.
 */
#include "sources/cloud/pan123_service.h"

#include "database/audio_ex.h"
#include "database/database_service.h"
#include "foundation/audio_names.h"
#include "foundation/log.h"
#include "foundation/unattended.h"
#include "sources/cloud/pan123_links.h"
#include "sources/source_service.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonObject>

namespace {


const QString kHomeUrl = QStringLiteral("https://www.123pan.com");

// Holds a reference, not a client, so a post made after a renewal goes out with the new token. The
// service must outlive the adapter.
class Pan123Playback final : public source::Pan123Drive {
 public:
  explicit Pan123Playback(Pan123Service& service) : service_(service) {}
  QCoro::Task<> checkToken() override {
    auto checking = service_.checkToken();
    co_await std::move(checking);
  }
  QCoro::Task<QByteArray> post(QString path, QByteArray body) override {
    // The local shared_ptr keeps this client alive across the await, even if a renewal or a logout
    // replaces client_ meanwhile.
    const auto client = service_.requireClient();
    auto asking = client->post(std::move(path), std::move(body));
    co_return co_await std::move(asking);
  }

 private:
  Pan123Service& service_;
};

// Ids are compared and stored as text, whichever JSON type carries them: the number 12345 and the
// string "12345" both give "12345". A missing key gives an empty string.
QString textOf(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  return v.isDouble() ? QString::number(v.toInteger()) : v.toString();
}

// The download-request body of a listed file, keys in the service's order.
AudioEx::OrderedJsonObject downloadBody(const QJsonObject& file) {
  return {{QStringLiteral("driveId"), 0},
          {QStringLiteral("etag"), file.value(QLatin1String("Etag"))},
          {QStringLiteral("fileId"), textOf(file, "FileId")},
          {QStringLiteral("size"), file.value(QLatin1String("Size"))},
          {QStringLiteral("fileName"), file.value(QLatin1String("FileName"))},
          {QStringLiteral("s3KeyFlag"), file.value(QLatin1String("S3KeyFlag"))}};
}

// A missing or non-numeric Type reads as 0, so such an entry counts as a file.
bool isFolder(const QJsonObject& o) { return o.value(QLatin1String("Type")).toInt() == 1; }

// Drops empty segments at the end but keeps the leading one: "/12345/67890/" becomes "", "12345",
// "67890", while "" and "/" both become an empty list.
QStringList segmentsOf(const QString& path) {
  QStringList segments = path.split(QLatin1Char('/'));
  while (!segments.isEmpty() && segments.last().isEmpty()) segments.removeLast();
  return segments;
}

// Gives 0 for the root's spellings and throws for text such as "abc" or "-5", so a malformed path
// fails here and is not listed as the root.
qint64 idOfSegment(const QString& segment) {
  if (segment.isEmpty() || segment == QLatin1String("root")) return 0;
  bool ok = false;
  const qint64 id = segment.toLongLong(&ok);
  if (!ok || id < 0) throw SourceError(QStringLiteral("123pan folder \"%1\" is no file id").arg(segment));
  return id;
}

}  // namespace

Pan123Service::Pan123Service()
    : CloudDrive({PluginType::pan123, QStringLiteral("123pan"), QT_TRANSLATE_NOOP("Sources", "123网盘"),
                  &sPan123User, &sPan123Used}) {}

Pan123Service& pan123Service() {
  static Pan123Service service;
  return service;
}

qint64 Pan123Service::folderIdOf(const QString& path) {
  const QStringList segments = segmentsOf(path);
  return segments.isEmpty() ? 0 : idOfSegment(segments.last());
}

std::shared_ptr<const pan123::Pan123Client> Pan123Service::requireClient() const {
  if (!client_) throw SourceError(QStringLiteral("123pan is not logged in"));
  return client_;
}

void Pan123Service::useClient(std::shared_ptr<const pan123::Pan123Client> client) {
  client_ = std::move(client);
}

std::shared_ptr<source::LinkResolver> Pan123Service::links() {
  return std::make_shared<source::Pan123Links>(std::make_shared<Pan123Playback>(*this));
}

// Builds the client from the stored token without asking the server; a row without a token gets an
// empty one.
void Pan123Service::restore(const User& row) {
  useClient(std::make_shared<pan123::Pan123Client>(sPan123Host().get(), row.accessToken.value_or(QString())));
}

void Pan123Service::dropClient() {
  client_.reset();
}

QCoro::Task<> Pan123Service::init() {
  auto restoring = CloudDrive::init();
  co_await std::move(restoring);
  // With no account restored, checkToken would throw "not logged in", so the check is not started.
  if (!users().read()) co_return;
  lumo::unattended(checkTokenOnly(), QStringLiteral("123pan token check at restore"));
}

// Discards the User that checkToken returns, which gives init a task without a result to leave
// unattended.
QCoro::Task<> Pan123Service::checkTokenOnly() {
  auto checking = checkToken();
  co_await std::move(checking);
}

QCoro::Task<> Pan123Service::login(QMap<QString, QString> form) {
  const QString username = form.value(QStringLiteral("username"));
  const QString password = form.value(QStringLiteral("password"));
  auto asking = pan123::signIn(sPan123Host().get(), username, password);
  // Nothing is stored and client_ stays as it was until this await has returned; if the sign-in
  // throws, the former login remains in use.
  const pan123::SignIn answer = co_await std::move(asking);
  Log::d(QStringLiteral("123pan login of %1 accepted").arg(username));
  auto client = std::make_shared<pan123::Pan123Client>(sPan123Host().get(), answer.token);
  User entered;
  entered.serverUrl = kHomeUrl;
  entered.username = username;
  entered.password = password;
  entered.expires = answer.expires;
  entered.accessToken = answer.token;
  // The lambda holds its own reference to the new client. Until storeAccount runs it,
  // requireClient still answers with the former client, if there was one.
  auto storing = storeAccount(entered, [this, client] { useClient(client); });
  co_await std::move(storing);
}

QCoro::Task<User> Pan123Service::checkToken() {
  const std::optional<User> user = users().read();
  if (!user) throw SourceError(QStringLiteral("123pan is not logged in"));
  // Without an expiry there is no telling whether the token still holds, so this is an error and
  // not a reason to sign in again.
  if (!user->expires) throw SourceError(QStringLiteral("123pan account %1 has no token expiry").arg(user->id));
  // A token still counts as valid at the very moment of its expiry; the common case returns here
  // without a request.
  if (QDateTime::currentDateTime() <= *user->expires) co_return *user;
  auto renewing = renewal_.run([this] { return signInAgain(); });
  co_return co_await std::move(renewing);
}

QCoro::Task<User> Pan123Service::signInAgain() {
  // Reads the user afresh, so the renewal works with the account present when it starts.
  const std::optional<User> user = users().read();
  if (!user) throw SourceError(QStringLiteral("123pan is not logged in"));
  Log::d(QStringLiteral("123pan token of account %1 expired: signing in again").arg(user->id));
  auto asking = pan123::signIn(sPan123Host().get(), user->username, user->password);
  const pan123::SignIn answer = co_await std::move(asking);
  std::optional<qint64> lifetime;
  // updateToken takes a lifetime in seconds, not a moment: an expiry one hour ahead becomes 3600.
  // An answer without an expiry passes on an empty lifetime.
  if (answer.expires) lifetime = QDateTime::currentDateTime().secsTo(*answer.expires);
  auto storing = Database::instance().updateToken(*user, answer.token, answer.refreshToken, lifetime);
  User stored = co_await std::move(storing);
  // The account may have been logged out or replaced during the two awaits above. Going on would
  // put the old user and its token back into memory over the present state.
  const std::optional<User> now = users().read();
  if (!now || now->id != stored.id) throw SourceError(QStringLiteral("123pan account changed during sign-in"));
  stored.musicPath = now->musicPath;  // a scan's chosen folder lives in memory only
  users().set(stored);
  useClient(std::make_shared<pan123::Pan123Client>(sPan123Host().get(), answer.token));
  co_return stored;
}

QCoro::Task<BrowseItems> Pan123Service::browse(QString path) {
  auto checking = checkToken();
  co_await std::move(checking);
  // Must come after checkToken: a client taken earlier could still carry the expired token.
  const auto client = requireClient();
  auto listing = client->list(folderIdOf(path));
  const QJsonArray entries = co_await std::move(listing);
  BrowseItems out;
  for (const QJsonValue& v : entries) {
    const QJsonObject o = v.toObject();
    const QString name = o.value(QLatin1String("FileName")).toString();
    // Folders go to the first list and audio files to the second; other files are left out.
    if (isFolder(o))
      out.first.append(Dir{name, textOf(o, "FileId")});
    else if (audio_service::isAudioFile(name))
      out.second.append(Music{name, textOf(o, "FileId")});
  }
  co_return out;
}

QCoro::Task<QList<CloudDrive::Entry>> Pan123Service::scanListing(QString path) {
  auto checking = checkToken();
  co_await std::move(checking);
  const auto client = requireClient();
  const qint64 folder = folderIdOf(path);
  QList<Entry> out;
  Pages pages = paging(QString::number(folder));
  // The first FileId of a page is reported to pages, or an empty string for an empty page, and
  // mayAsk then decides whether another request is made.
  while (pages.mayAsk()) {
    auto listing = client->list(folder, pages.asked());
    const QJsonArray entries = co_await std::move(listing);
    pages.received(entries.isEmpty() ? QString() : textOf(entries.first().toObject(), "FileId"));
    for (const QJsonValue& v : entries) {
      const QJsonObject o = v.toObject();
      Entry e;
      e.name = o.value(QLatin1String("FileName")).toString();
      e.folder = isFolder(o);
      // A folder gets its id as path, from which its own listing can be asked for. A file gets a
      // function that builds its track on demand; it captures the JSON object by value because the
      // page is gone by then.
      if (e.folder)
        e.path = textOf(o, "FileId");
      else
        e.track = [o] { return AudioEx::fromPan123File(o, downloadBody(o)); };
      out.append(std::move(e));
    }
    // A page that is not full is the last one. A folder that fills its last page exactly can take
    // one more request, whose empty answer ends the loop here.
    if (entries.size() < pan123::Pan123Client::kPageSize) break;
  }
  co_return out;
}

// An id does not tell the folder's name, so the parent is listed and searched for the id. Root
// paths are answered without a request.
QCoro::Task<std::optional<QString>> Pan123Service::chosenListName(QString path) {
  const QStringList segments = segmentsOf(path);
  if (segments.isEmpty() || idOfSegment(segments.last()) == 0) co_return rootListName();
  const QString wanted = segments.last();
  // For "/12345/67890" the parent is 12345. For "/12345" the segment before is the empty leading
  // one, which gives 0, the root; a lone "12345" has no segment before it and gives 0 too.
  const qint64 parent = segments.size() >= 2 ? idOfSegment(segments.at(segments.size() - 2)) : 0;
  auto checking = checkToken();
  co_await std::move(checking);
  const auto client = requireClient();
  auto listing = client->list(parent);
  const QJsonArray entries = co_await std::move(listing);
  for (const QJsonValue& v : entries) {
    const QJsonObject o = v.toObject();
    if (textOf(o, "FileId") != wanted) continue;
    const QString name = o.value(QLatin1String("FileName")).toString();
    Log::d(QStringLiteral("123pan folder %1 is named %2").arg(wanted, name));
    co_return audio_service::removeFileExtension(name);
  }
  // The parent is listed with a single request, so a folder beyond that answer is not found; the
  // caller then gets no name instead of an exception.
  Log::e(QStringLiteral("123pan folder %1 is not among the first entries of its parent %2").arg(wanted).arg(parent));
  co_return std::nullopt;
}

QString Pan123Service::subfolderListName(const Entry& e) const { return audio_service::removeFileExtension(e.name); }
