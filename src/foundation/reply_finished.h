#pragma once

// `co_await lumo::finished(reply)`: resumes once a network reply has
// finished (at once when it already has), with an error or without. The
// reply must outlive the wait; `abort()` finishes it too.

#include <QCoroSignal>
#include <QCoroTask>
#include <QNetworkReply>

namespace lumo {

inline QCoro::Task<> finished(QNetworkReply* reply) {
  if (reply && !reply->isFinished()) co_await qCoro(reply, &QNetworkReply::finished);
}

}  // namespace lumo
