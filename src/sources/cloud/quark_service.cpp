/*
 * Logs in to the Quark drive with a pasted cookie and turns its folder listings into browse items
 * and scan entries. Login tries the cookie on a client of its own and hands that client to
 * storeAccount after the drive has answered with account data; restore builds one from the stored
 * cookie without asking. Browsing reads one page of a folder, while a scan reads on through
 * listAll. Scans also leave the names of the folders they meet in folderNames_, which
 * chosenListName consults before it asks the drive.
 */
#include "sources/cloud/quark_service.h"

#include "database/audio_ex.h"
#include "foundation/address.h"
#include "foundation/audio_names.h"
#include "foundation/log.h"
#include "foundation/storage.h"
#include "sources/cloud/quark_links.h"
#include "sources/source_service.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

// The link resolution's view of the service's client of the moment.
class QuarkPlayback final : public source::QuarkDrive {
 public:
  explicit QuarkPlayback(const QuarkService& service) : service_(service) {}
  QCoro::Task<QByteArray> post(QString pathAndQuery, QByteArray body) override {
    // Takes the client at the time of the request and holds it across the await, so a logout
    // meanwhile does not destroy it.
    const auto client = service_.requireClient();
    auto posting = client->post(pathAndQuery, body);
    co_return co_await std::move(posting);
  }
  QMap<QString, QString> headers() const override {
    QMap<QString, QString> out;
    // Logged out, this gives an empty map where post would throw.
    if (const auto client = service_.client())
      for (const auto& [name, value] : client->headers()) out.insert(name, value);
    return out;
  }

 private:
  const QuarkService& service_;
};

// Covers three spellings of the root. "0" is not among them, but scanFid still returns "0" for it
// as an ordinary last segment.
bool isRoot(const QString& path) {
  return path == QLatin1String("root") || path.isEmpty() || path == QLatin1String("/");
}

// The last segment of a chain of fids.
QString lastSegment(const QString& path) {
  return withoutTrailingSlash(path).section(QLatin1Char('/'), -1);
}

// The folder a scan reads: "0" for the root.
QString scanFid(const QString& path) {
  if (isRoot(path)) return QStringLiteral("0");
  const QString last = lastSegment(path);
  return last.isEmpty() ? QStringLiteral("0") : last;
}

std::shared_ptr<const quark::QuarkClient> clientFor(const QString& cookie) {
  return std::make_shared<quark::QuarkClient>(sQuarkWebHost().get(), sQuarkApiHost().get(), cookie);
}

}  // namespace

QuarkService::QuarkService()
    : CloudDrive({PluginType::quark, QStringLiteral("Quark"), QT_TRANSLATE_NOOP("Sources", "夸克网盘"),
                  &sQuarkUser, &sQuarkUsed}) {}

QuarkService& quarkService() {
  static QuarkService service;
  return service;
}

std::shared_ptr<const quark::QuarkClient> QuarkService::requireClient() const {
  if (!client_) throw SourceError(QStringLiteral("Quark is not logged in"));
  return client_;
}

void QuarkService::useClient(std::shared_ptr<const quark::QuarkClient> client) {
  client_ = std::move(client);
}

std::shared_ptr<source::LinkResolver> QuarkService::links() {
  return std::make_shared<source::QuarkLinks>(std::make_shared<QuarkPlayback>(*this));
}

void QuarkService::dropClient() {
  // The cached names go with the client, as they were read through its account; a later login
  // starts with an empty map.
  client_.reset();
  folderNames_.clear();
}

void QuarkService::restore(const User& row) { useClient(clientFor(row.accessToken.value_or(QString()))); }

QCoro::Task<> QuarkService::login(QMap<QString, QString> form) {
  // The new client goes into use only once the drive accepted its cookie.
  const auto client = clientFor(form.value(QStringLiteral("Cookie")));
  auto asking = client->accountInfo();
  const QJsonObject info = co_await std::move(asking);
  // An empty object is how a refused cookie shows itself. Throwing before storeAccount leaves the
  // present client and account in place.
  if (info.isEmpty()) {
    throw failure::Error::told(QCoreApplication::translate("Sources", "Cookie无效\n请使用Chrome浏览器获取Cookie"),
                               QStringLiteral("Quark login refused: the cookie was not accepted"));
  }
  User entered;
  entered.serverUrl = client->webHost();
  entered.username = info.value(QLatin1String("nickname")).toString();
  entered.accessToken = client->cookie();
  // The lambda shares ownership of the accepted client, which becomes client_ when storeAccount
  // runs it.
  auto storing = storeAccount(entered, [this, client] { useClient(client); });
  co_await std::move(storing);
  Log::d(QStringLiteral("Quark login of %1 accepted").arg(entered.username));
}

// Takes the client by value, so all pages of a folder are read through the same client even if
// client_ changes between requests.
QCoro::Task<QJsonArray> QuarkService::listAll(std::shared_ptr<const quark::QuarkClient> client, QString fid) {
  QJsonArray all;
  Pages pages = paging(fid);
  while (pages.mayAsk()) {
    auto asking = client->list(fid, pages.asked());
    const QJsonArray entries = co_await std::move(asking);
    // Reports the page's first fid, or an empty string for an empty page; mayAsk then decides
    // whether the loop goes on.
    pages.received(entries.isEmpty() ? QString() : entries.first().toObject().value(QLatin1String("fid")).toString());
    for (const QJsonValue& v : entries) all.append(v);
    // A short page is the last one and saves a further request. When the last page is exactly
    // full, one more may be asked for, and its empty answer stops the loop.
    if (entries.size() < quark::kPageSize) break;
  }
  co_return all;
}

QCoro::Task<BrowseItems> QuarkService::browse(QString path) {
  const auto client = requireClient();
  // The browser names the root as its web page does: "0", as the scans.
  auto asking = client->list(scanFid(path), 1);
  const QJsonArray entries = co_await std::move(asking);
  // Only page 1 was asked for, so a folder with more entries than a page holds is shown in part.
  // Files that are not audio are left out.
  BrowseItems out;
  for (const QJsonValue& v : entries) {
    const QJsonObject o = v.toObject();
    const QString name = o.value(QLatin1String("file_name")).toString();
    const QString fid = o.value(QLatin1String("fid")).toString();
    if (o.value(QLatin1String("dir")).toBool())
      out.first.append(Dir{name, fid});
    else if (audio_service::isAudioFile(name))
      out.second.append(Music{name, fid});
  }
  co_return out;
}

QCoro::Task<QList<CloudDrive::Entry>> QuarkService::scanListing(QString path) {
  const auto client = requireClient();
  auto listing = listAll(client, scanFid(path));
  const QJsonArray entries = co_await std::move(listing);
  QList<Entry> out;
  for (const QJsonValue& v : entries) {
    const QJsonObject o = v.toObject();
    Entry e;
    e.name = o.value(QLatin1String("file_name")).toString();
    e.folder = o.value(QLatin1String("dir")).toBool();
    if (e.folder) {
      e.path = o.value(QLatin1String("fid")).toString();
      // Remembered so that chosenListName can name this folder later without a request. Meeting
      // the same fid again overwrites the name with the newer one.
      folderNames_.insert(e.path, e.name);
    } else {
      // Captures the JSON object by value: the track is built when the function is called, after
      // this listing has gone.
      e.track = [o] { return AudioEx::fromQuarkFile(o); };
    }
    out.append(std::move(e));
  }
  co_return out;
}

// A subfolder is named from its parent's listing, which the scan has read;
// the chosen folder (/fidA/fidB) from one listing of its parent.
QString QuarkService::subfolderListName(const Entry& e) const { return audio_service::removeFileExtension(e.name); }

QCoro::Task<std::optional<QString>> QuarkService::chosenListName(QString path) {
  if (isRoot(path)) co_return rootListName();
  const QString fid = lastSegment(path);
  // A folder met by an earlier listing is named from memory, and no client is needed for it.
  if (const auto known = folderNames_.constFind(fid); known != folderNames_.constEnd())
    co_return audio_service::removeFileExtension(*known);
  // "/fidA/fidB" leaves "/fidA", which scanFid turns into "fidA"; "/fidA" leaves an empty string,
  // which becomes "0", the root.
  const QString parent = withoutTrailingSlash(path).section(QLatin1Char('/'), 0, -2);
  const auto client = requireClient();
  auto asking = client->list(scanFid(parent), 1);
  const QJsonArray siblings = co_await std::move(asking);
  for (const QJsonValue& v : siblings) {
    const QJsonObject o = v.toObject();
    if (o.value(QLatin1String("fid")).toString() != fid) continue;
    const QString name = o.value(QLatin1String("file_name")).toString();
    Log::d(QStringLiteral("Quark folder %1 is named %2").arg(fid, name));
    co_return audio_service::removeFileExtension(name);
  }
  // Reached when the fid is not on page 1 of the parent. This throws, whereas an empty result
  // would have been a valid return value too.
  throw SourceError(QStringLiteral("Quark folder %1 is not among its parent's first entries").arg(fid));
}
