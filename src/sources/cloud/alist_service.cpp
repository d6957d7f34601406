/*
 * Logs in to an Alist server and turns its folder listings into browse items and scan entries. The
 * client, which holds address and token, comes from login or from restore, and both listings
 * obtain it through requireClient, which throws when there is none. Folders are addressed by path,
 * and a listing the client does not deliver counts as an empty folder.
 */
#include "sources/cloud/alist_service.h"

#include "database/audio_ex.h"
#include "foundation/audio_names.h"
#include "foundation/log.h"
#include "sources/source_service.h"

AlistService::AlistService()
    : CloudDrive({PluginType::alist, QStringLiteral("Alist"), "Alist", &sAlistUser, &sAlistUsed}) {}

AlistService& alistService() {
  static AlistService service;
  return service;
}

std::shared_ptr<const alist::AlistClient> AlistService::requireClient() const {
  if (!client_) throw SourceError(QStringLiteral("Alist is not logged in"));
  // Returned as a shared pointer, so a listing that is waiting keeps its client alive if a logout
  // drops the member.
  return client_;
}

void AlistService::restore(const User& row) {
  client_ = std::make_shared<alist::AlistClient>(row.serverUrl, row.accessToken.value_or(QString()));
}

QCoro::Task<> AlistService::login(QMap<QString, QString> form) {
  const QString url = form.value(QStringLiteral("url"));
  const QString username = form.value(QStringLiteral("username"));
  auto asking = alist::login(url, username, form.value(QStringLiteral("password")));
  const alist::LoginAnswer answer = co_await std::move(asking);
  if (!answer.token) {
    // The server's own words go to the log: they are English whatever the
    // interface's language.
    throw failure::Error(failure::Cause::wrongCredentials,
                         QStringLiteral("Alist login refused: %1 %2").arg(answer.code).arg(answer.message));
  }
  Log::d(QStringLiteral("Alist login of %1 at %2 accepted").arg(username, url));
  auto client = std::make_shared<alist::AlistClient>(url, *answer.token);
  User entered;
  // The address is taken from the client and not from the form, so the row holds the one in use.
  entered.serverUrl = client->serverUrl();
  entered.username = username;
  entered.accessToken = answer.token;
  // The member changes only in this callback; a refused login, which throws above, leaves the
  // earlier client in place.
  auto storing = storeAccount(entered, [this, client] { client_ = client; });
  co_await std::move(storing);
}

QCoro::Task<BrowseItems> AlistService::browse(QString path) {
  const auto client = requireClient();
  auto listing = client->list(path, alist::ListFor::browser);
  const auto items = co_await std::move(listing);
  BrowseItems out;
  if (!items) co_return out;
  for (const alist::Item& item : *items) {
    if (item.isDir)
      out.first.append(Dir{item.name, item.name});
    else if (audio_service::isAudioFile(item.name))
      out.second.append(Music{item.name, item.modified});
  }
  co_return out;
}

QCoro::Task<QList<CloudDrive::Entry>> AlistService::scanListing(QString path) {
  const auto client = requireClient();
  auto listing = client->list(path, alist::ListFor::scan);
  const auto items = co_await std::move(listing);
  QList<Entry> out;
  if (!items) co_return out;
  for (const alist::Item& item : *items) {
    Entry e;
    e.name = item.name;
    e.folder = item.isDir;
    if (item.isDir) {
      e.path = path + QLatin1Char('/') + item.name;
    } else {
      // Building the track is put off until the entry is asked for, after this coroutine may have
      // ended, so client, path and item are captured by value.
      e.track = [client, path, item] {
        QJsonObject raw = item.raw;
        raw.insert(QStringLiteral("path"), client->downloadUrl(path, item.name, item.sign));
        return AudioEx::fromAlistJson(raw);
      };
    }
    out.append(std::move(e));
  }
  co_return out;
}
