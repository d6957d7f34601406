/*
 * Ends a network reply that breaks its limits on time, size or redirects. `prepare` sets up the
 * request before it is sent; the `ReplyGuard` constructor then ties the reply's signals and three
 * timers to a few handlers. Each breach goes through `stop`, which records the reason and aborts
 * the reply, and `cause` later turns that record into a failure cause.
 */
#include "foundation/reply_guard.h"

#include "foundation/log.h"
#include "foundation/origin.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

namespace net {
namespace {

// Three significant digits: 15000 gives "15" and 250 gives "0.25".
QString seconds(int ms) { return QString::number(ms / 1000.0, 'g', 3); }

// Path, query and user info may hold tokens or passwords, so only the rest reaches the log and the
// failure text.
QString originOf(const QUrl& url) {
  return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

bool isHttps(const QUrl& url) { return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0; }

}  // namespace

lumo::Seam<Caps>& testCaps() {
  static lumo::Seam<Caps> caps;
  return caps;
}

Limits capped(Limits limits) {
  const Caps& caps = testCaps().get();
  if (caps.connectMs) limits.connectMs = std::min(limits.connectMs, *caps.connectMs);
  if (caps.totalMs) {
    limits.totalMs = std::min(limits.totalMs, *caps.totalMs);
    // `Caps` has no idle field, so the total cap bounds the idle limit too; an unset idle limit
    // stays unset.
    if (limits.idleMs) limits.idleMs = std::min(*limits.idleMs, *caps.totalMs);
  }
  if (caps.maxBodyBytes) limits.maxBodyBytes = std::min(limits.maxBodyBytes, *caps.maxBodyBytes);
  return limits;
}

void prepare(QNetworkRequest& request) {
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setMaximumRedirectsAllowed(kMaxRedirects);
  request.setTransferTimeout(0);
}

// `reply` must not be null, as its URL is read at once. The caps are applied here, so changing
// them later does not affect a guard already built.
ReplyGuard::ReplyGuard(QNetworkReply* reply, Limits limits, Carries carries)
    : reply_(reply), limits_(capped(limits)), carries_(carries), here_(reply->url()) {
  for (QTimer* t : {&connect_, &total_, &idle_}) t->setSingleShot(true);
  QObject::connect(&connect_, &QTimer::timeout, this, [this] {
    stop(Cut::connectTimeOut, QStringLiteral("no connection within %1 s").arg(seconds(limits_.connectMs)));
  });
  QObject::connect(&total_, &QTimer::timeout, this, [this] {
    stop(Cut::timeOut, QStringLiteral("no whole answer within %1 s").arg(seconds(limits_.totalMs)));
  });
  QObject::connect(&idle_, &QTimer::timeout, this, [this] {
    stop(Cut::idleTimeOut, QStringLiteral("the server went silent for %1 s").arg(seconds(*limits_.idleMs)));
  });
  QObject::connect(reply, &QNetworkReply::redirected, this, &ReplyGuard::onRedirected);
  QObject::connect(reply, &QNetworkReply::requestSent, this, &ReplyGuard::started);
  // A progress signal with zero bytes sent does not show that a connection exists.
  QObject::connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
    if (sent > 0) started();
  });
  QObject::connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyGuard::started);
  QObject::connect(reply, &QNetworkReply::readyRead, this, &ReplyGuard::started);
  QObject::connect(reply, &QNetworkReply::downloadProgress, this, &ReplyGuard::checkSize);
  // Stopping the timers here keeps a late timeout from marking a finished reply as cut off.
  QObject::connect(reply, &QNetworkReply::finished, this, [this] {
    connect_.stop();
    total_.stop();
    idle_.stop();
  });
  connect_.start(limits_.connectMs);
  total_.start(limits_.totalMs);
}

void ReplyGuard::onRedirected(const QUrl& next) {
  const bool keeps = origin::keepsCredentials(here_, next);
  // With `Carries::nothing`, a hop from http on one host to http on another passes, but https to
  // http is refused; with credentials both are refused.
  const bool allowed = keeps || (carries_ == Carries::nothing && !(isHttps(here_) && !isHttps(next)));
  if (!allowed) {
    Log::e(QStringLiteral("redirect from %1 to %2 refused: %3")
               .arg(originOf(here_), originOf(next),
                    carries_ == Carries::credentials ? QStringLiteral("the request carries credentials")
                                                     : QStringLiteral("from https to http")));
    stop(Cut::redirectRefused, QStringLiteral("redirect to another server (%1) refused").arg(originOf(next)));
    return;
  }
  // The next hop is judged against this address, not the first one. Under the user-verified policy
  // Qt waits for `redirectAllowed` before it follows.
  here_ = next;
  if (reply_) Q_EMIT reply_->redirectAllowed();
}

// Runs on every sign of progress, so the idle timer measures the gap between signals, while the
// total timer runs on untouched.
void ReplyGuard::started() {
  connect_.stop();
  if (limits_.idleMs) idle_.start(*limits_.idleMs);
}

void ReplyGuard::checkSize(qint64 received, qint64 total) {
  // Qt reports a total of -1 when the length is unknown; then only the received count can trip the
  // limit. A body of exactly the limit passes.
  if (received > limits_.maxBodyBytes || total > limits_.maxBodyBytes)
    stop(Cut::tooLarge, QStringLiteral("the answer is longer than %1 bytes").arg(limits_.maxBodyBytes));
}

void ReplyGuard::stop(Cut cut, const QString& why) {
  // The first cut wins; later ones leave its reason in place.
  if (cut_ != Cut::none) return;
  // The reason is stored before the abort, because `abort` emits `finished` and code resumed by it
  // may read `failure()` straight away.
  cut_ = cut;
  failure_ = why;
  connect_.stop();
  total_.stop();
  idle_.stop();
  if (reply_ && reply_->isRunning()) reply_->abort();
}

// The guard's own cut comes first, since an aborted reply by itself reports only a cancelled
// operation.
failure::Cause ReplyGuard::cause(const QNetworkReply& reply) const {
  switch (cut_) {
    case Cut::none: return failure::causeOf(reply);
    case Cut::connectTimeOut:
    case Cut::timeOut:
    case Cut::idleTimeOut: return failure::Cause::timeout;
    case Cut::tooLarge: return failure::Cause::badAnswer;
    case Cut::redirectRefused: return failure::Cause::redirectRefused;
  }
  return failure::Cause::unknown;
}

}  // namespace net
