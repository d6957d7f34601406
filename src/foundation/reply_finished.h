#pragma once

// `co_await lumo::finished(reply)`: resumes once a network reply has
// finished (at once when it already has), with an error or without. The
// reply must outlive the wait; `abort()` finishes it too. When the program
// closes (foundation/closing.h), a reply still awaited is aborted, and one
// awaited after that at once: its waiter resumes with the reply's
// OperationCanceledError. UI thread only.

#include <QCoroTask>
#include <QNetworkReply>

namespace lumo {

QCoro::Task<> finished(QNetworkReply* reply);

}  // namespace lumo
