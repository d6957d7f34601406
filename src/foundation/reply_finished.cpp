#include "foundation/reply_finished.h"

#include "foundation/closing.h"

#include <QCoroSignal>
#include <QPointer>

#include <iterator>
#include <list>

namespace lumo {
namespace {

// The replies a coroutine waits for, while it waits.
std::list<QPointer<QNetworkReply>>& awaited() {
  static std::list<QPointer<QNetworkReply>> all;
  return all;
}

bool abortAwaited() {
  // A copy: an abort emits the reply's signals, whose receivers may await
  // another reply.
  const std::list<QPointer<QNetworkReply>> now = awaited();
  for (const QPointer<QNetworkReply>& reply : now) {
    if (reply && reply->isRunning()) reply->abort();
  }
  return !awaited().empty();
}

// Keeps `reply` in the list while the frame that holds it waits.
class Awaiting {
 public:
  explicit Awaiting(QNetworkReply* reply) {
    static const bool registered = [] {
      addCloser("network requests", abortAwaited);
      return true;
    }();
    Q_UNUSED(registered);
    awaited().push_back(reply);
    at_ = std::prev(awaited().end());
  }
  ~Awaiting() { awaited().erase(at_); }
  Awaiting(const Awaiting&) = delete;
  Awaiting& operator=(const Awaiting&) = delete;

 private:
  std::list<QPointer<QNetworkReply>>::iterator at_;
};

}  // namespace

QCoro::Task<> finished(QNetworkReply* reply) {
  if (!reply || reply->isFinished()) co_return;
  if (closing()) {
    reply->abort();
    co_return;
  }
  const Awaiting awaiting(reply);
  co_await qCoro(reply, &QNetworkReply::finished);
}

}  // namespace lumo
