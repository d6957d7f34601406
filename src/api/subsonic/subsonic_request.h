#pragma once

// The Subsonic REST request form shared by the Navidrome and Subsonic clients.
//
// Every request is one GET of
//   <server>/rest/<method>.view?u=<user>&t=<token>&s=<salt>&c=<client>&v=<version><extra>&f=json<trailer>
// where the token is md5(password + salt) in lower-case hex. One salt and one
// token serve a client for its whole life.
//
// Links that outlive a request (stream and cover addresses kept with tracks,
// albums and playlists) are formed *without* u/t/s, so no secret ever lands in
// the database or an image cache key. The player and the image loader ask the
// live client to sign such a link right before they fetch it (`signLink`,
// with a fresh salt each time when the client knows the password); a link of
// another server is never signed, so credentials only go to the server they
// belong to. A cover without an id has no link.
//
// Redirects: a request follows a redirect to the same origin, or to the same
// host moved from http to https; any other redirect fails the request, as
// the query carries the token.
//
// Transport contract: runs on the UI thread (QNetworkAccessManager + QCoro).
// A request completes once, either with the decoded "subsonic-response"
// envelope or by throwing `ApiError` (connection failure, time-out, a non-JSON
// content type, a body that does not decode or parse, no envelope). Nothing is
// retried; the failure is logged here, without the query. The body is decoded
// and parsed on a worker thread (a page of 500 songs takes tens of
// milliseconds); `getAndRead` also turns the envelope into records there.

#include "api/subsonic/subsonic_reply.h"
#include "foundation/future_ops.h"

#include <QByteArray>
#include <QFuture>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

class QNetworkAccessManager;

namespace subsonic {

// The seven credentials of a client, in request order.
struct Credentials {
  QString serverUrl;   // as the user typed it; used unchanged
  QString username;    // u
  QString token;       // t
  QString salt;        // s
  QString clientName;  // c
  QString version;     // v
  QString format;      // f
};

inline const QString kClientName = QStringLiteral("露默音乐");

// Milliseconds since the epoch, in decimal.
QString createSalt();
// md5(utf8(password) + utf8(salt)) as 32 lower-case hex digits.
QString createToken(const QString& password, const QString& salt);
// The running application's version (QCoreApplication, else the build's).
QString appVersion();
// Fresh salt and token for a password: what a login or a restore makes.
Credentials makeCredentials(const QString& serverUrl, const QString& username, const QString& password);

enum class AlbumListType { alphabeticalByName, starred };
QString albumListTypeName(AlbumListType type);

// getAlbumList2's query.
struct AlbumParams {
  AlbumListType type = AlbumListType::alphabeticalByName;
  int size = 500;
  int offset = 0;
  std::optional<QString> fromYear;
  std::optional<QString> toYear;
  std::optional<QString> genre;
  // "type=..&size=..&offset=..&fromYear=..&toYear=..&genre=..", values encoded.
  QString toString() const;
};

// search3's query.
struct SearchParams {
  int artistCount = 0;
  int artistOffset = 0;
  int albumCount = 0;
  int albumOffset = 0;
  int songCount = 500;
  int songOffset = 0;
  QString toString() const;
};

// Percent-encodes one query value (UTF-8, everything but unreserved characters).
QString encode(const QString& value);
// "&<key>=<encoded value>".
QString param(const QString& key, const QString& value);

// The full request URL of a method (with u/t/s).
QString requestUrl(const Credentials& c, const QString& method, const QString& extra = {},
                   const QString& trailer = {});

// Unsigned links that are safe to store: "<server>/rest/stream.view?id=<id>" and
// "<server>/rest/getCoverArt.view?id=<id>&size=600" (none for an empty id).
QString streamLink(const Credentials& c, const QString& id);
std::optional<QString> coverLink(const Credentials& c, const QString& id);
// Turns an unsigned link of this server into the full request URL. None when the
// link is not "<server>/rest/<method>.view?..." of these credentials' server.
std::optional<QString> signLink(const Credentials& c, const QString& link);
// Whether `link` has the shape of those links ("<any server>/rest/<method>.view?..."),
// whichever server it names: a link no client can fetch without credentials.
bool isRestLink(const QString& link);

// A salt that differs from every salt this process made before (the time in
// milliseconds, moved on by one when two are asked for within a millisecond).
QString freshSalt();

// Time-out (no bytes for this long, and no connection) of every Subsonic
// request, default 15 s. Besides, a whole reply takes at most 120 s and
// 64 MiB (foundation/reply_guard.h).
void setRequestTimeout(int ms);
int requestTimeout();

// The most pages `searchAllSongs` reads (default 2000, a million songs);
// tests lower it.
void setMaxSongPages(int pages);
int maxSongPages();

// One client's connection: its credentials and its own network access manager.
class Transport {
 public:
  explicit Transport(Credentials credentials);
  ~Transport();
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  const Credentials& credentials() const { return credentials_; }

  // The account was signed out: every request not yet sent fails, so a
  // listing of many pages ends before its next page.
  void close() { closed_ = true; }
  bool isClosed() const { return closed_; }

  // GETs a method and returns the "subsonic-response" envelope.
  QCoro::Task<QJsonObject> get(QString method, QString extra = {}, QString trailer = {});

  // GETs a method and returns what `read` makes of its envelope. `read` runs
  // on a worker thread: it may only use its arguments and what it captured
  // by value. What it throws is rethrown here.
  template <typename Read>
  auto getAndRead(QString method, QString extra, Read read)
      -> QCoro::Task<std::decay_t<std::invoke_result_t<Read, const QJsonObject&>>> {
    using T = std::decay_t<std::invoke_result_t<Read, const QJsonObject&>>;
    auto out = std::make_shared<std::optional<T>>();
    auto fetching = fetch(std::move(method), std::move(extra), {},
                          [out, read = std::move(read)](const QJsonObject& envelope) { out->emplace(read(envelope)); });
    co_await std::move(fetching);
    co_return std::move(**out);
  }

 private:
  // The request, with the envelope handed to `read` on a worker thread.
  QCoro::Task<> fetch(QString method, QString extra, QString trailer,
                      std::function<void(const QJsonObject&)> read);

  Credentials credentials_;
  // Its own, kept after it (foundation/kept_managers.h).
  std::shared_ptr<QNetworkAccessManager> network_;
  bool closed_ = false;
};

// Every song of the server through search3, 500 a page, in page order. A
// server that ignores the offset (a page that begins with the song an
// earlier page began with), or that gives more than `maxSongPages()` full
// pages, ends the listing with an ApiError that says so; so does a sign-out
// (Transport::close) before the next page.
// `findSongs` finds a page's song list in its envelope (none: the page has
// no songs) and throws where the reply breaks a rule; `readSongs` turns a
// list into records. Both run on workers, and a page's records are read
// while the next page is on its way: only finding the list holds the
// listing up.
template <typename FindSongs, typename ReadSongs>
auto searchAllSongs(Transport& transport, FindSongs findSongs, ReadSongs readSongs)
    -> QCoro::Task<std::invoke_result_t<ReadSongs, const QJsonArray&>> {
  using List = std::invoke_result_t<ReadSongs, const QJsonArray&>;
  SearchParams params;
  params.songCount = 500;
  std::vector<QFuture<List>> pages;
  QSet<QString> firstIds;
  for (int offset = 0;; offset += 500) {
    if (int(pages.size()) >= maxSongPages())
      throw ApiError(QStringLiteral("search3 stops: more than %1 pages of songs (the server does not end it)")
                         .arg(maxSongPages()));
    params.songOffset = offset;
    auto asking = transport.getAndRead(QStringLiteral("search3"), QStringLiteral("&query=&") + params.toString(),
                                       findSongs);
    std::optional<QJsonArray> songs = co_await std::move(asking);
    const qsizetype received = songs ? songs->size() : 0;
    if (received > 0) {
      const QString first = songs->first().toObject().value(QLatin1String("id")).toVariant().toString();
      if (!first.isEmpty() && firstIds.contains(first))
        throw ApiError(QStringLiteral("search3 stops: the page at offset %1 repeats an earlier page (song %2); the "
                                      "server ignores songOffset")
                           .arg(offset)
                           .arg(first));
      firstIds.insert(first);
    }
    // The page goes to the worker whole, so it is also freed there.
    if (songs) pages.push_back(QtConcurrent::run(readSongs, std::move(*songs)));
    // A full page asks for the next one, even when an entry of it was skipped.
    if (!songs || received != 500) break;
  }
  // Awaited here, so a page's failure is the listing's; joined on a worker.
  for (QFuture<List>& page : pages) co_await page;
  auto joining = lumo::joinedOnWorker(std::move(pages));
  co_return co_await joining;
}

// What the Navidrome and Subsonic clients have in common apart from how they
// read replies: the connection, its description and the links it makes.
class ServerClient {
 public:
  // Signing out: no further request of this client is sent (Transport::close).
  void close() { transport_.close(); }

  // `password`, when given, stays in memory only, to salt each signed link anew.
  explicit ServerClient(Credentials credentials, std::optional<QString> password = std::nullopt)
      : transport_(std::move(credentials)), password_(std::move(password)) {}

  const Credentials& credentials() const { return transport_.credentials(); }
  // Server URL, user name, client name and version joined by "~" (no secrets).
  QString toString() const;

  QCoro::Task<QJsonObject> ping() { return transport_.get(QStringLiteral("ping")); }

  // Unsigned links (see above); `signLink` adds the credentials.
  std::optional<QString> getCoverLink(const QString& id) const { return coverLink(credentials(), id); }
  QString getStreamLink(const QString& id) const { return streamLink(credentials(), id); }
  std::optional<QString> signLink(const QString& link) const;

 protected:
  Transport transport_;

 private:
  std::optional<QString> password_;
};

}  // namespace subsonic
