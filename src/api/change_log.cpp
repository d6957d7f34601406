/*
 * Fetches the change log, parses it and announces the entries by signal. ChangeLog::request checks
 * the setting and starts the coroutine fetchChangeLog, which reports back through finishRequest.
 * The flag loading_ spans that path and keeps a second request from starting meanwhile.
 */
#include "api/change_log.h"

#include "foundation/http.h"
#include "foundation/log.h"
#include "foundation/storage.h"

#include <QDateTime>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace change_log {

// An empty "data" array gives an empty list, not none, so it still counts as a good answer.
std::optional<QList<Entry>> parse(const QByteArray& body) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonValue data = doc.object().value(QStringLiteral("data"));
  if (!data.isArray()) return std::nullopt;
  QList<Entry> entries;
  for (const QJsonValue& v : data.toArray()) {
    // An element that is no object becomes an empty one here, so the check of the four texts skips
    // it.
    const QJsonObject o = v.toObject();
    const QJsonValue version = o.value(QStringLiteral("version")), title = o.value(QStringLiteral("title")),
                     content = o.value(QStringLiteral("content")), date = o.value(QStringLiteral("date"));
    if (!version.isString() || !title.isString() || !content.isString() || !date.isString()) continue;
    entries.append({version.toString(), title.toString(), content.toString(), date.toString()});
  }
  return entries;
}

bool isAllowedAddress(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  if (scheme != QLatin1String("http")) return false;
  if (url.host() == QLatin1String("localhost")) return true;
  const QHostAddress host(url.host());
  return !host.isNull() && host.isLoopback();
}

}  // namespace change_log

QCoro::Task<> fetchChangeLog(ChangeLog* log, QString url) {
  Http::Options options;
  options.maxBodyBytes = change_log::kMaxBytes;
  const Http::Params params{{QStringLiteral("timestamp"), QDateTime::currentMSecsSinceEpoch()}};
  std::optional<QList<change_log::Entry>> entries;
  try {
    const QByteArray body = co_await Http::get<QByteArray>(url, options, params);
    entries = change_log::parse(body);
    if (entries) Log::d(QStringLiteral("change log: %1 entries").arg(entries->size()));
    else Log::e(QStringLiteral("change log: the answer is not a change log"));
  } catch (const Http::HttpError&) {
    Log::e(QStringLiteral("change log: the request failed"));
  }
  // An HttpError and an unreadable body both arrive here with `entries` empty, so the loading flag
  // is cleared for them too.
  log->finishRequest(entries);
}

ChangeLog& ChangeLog::instance() {
  static ChangeLog log;
  return log;
}

bool ChangeLog::request() {
  if (loading_) return false;
  const QString address = sVersionInfoUrl().get();
  if (address.isEmpty()) return false;
  if (!change_log::isAllowedAddress(QUrl(address))) {
    Log::e(QStringLiteral("change log: not asking %1: only https addresses").arg(address));
    return false;
  }
  // The flag is set before the call because a QCoro task runs at once up to its first wait; set
  // afterwards, it could overwrite the reset by finishRequest and block later requests.
  loading_ = true;
  fetchChangeLog(this, address);
  return true;
}

void ChangeLog::finishRequest(const std::optional<QList<change_log::Entry>>& entries) {
  // Cleared before the signals, so a slot that calls request() again is not turned away.
  // `finished` follows `loaded`.
  loading_ = false;
  if (entries) Q_EMIT loaded(*entries);
  Q_EMIT finished();
}
