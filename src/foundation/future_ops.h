#pragma once

// Handing a future's result over to an object's thread.
//
// Qt 6.4's QFuture::then(context, ...) crashed under load when the parent
// future finished on a worker (a segfault in the continuation's
// QPromise::start on the UI thread). `continueOn` hands the result over with
// a watcher's queued signal instead, and only the context's thread touches
// the promise it returns.

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QList>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <type_traits>
#include <vector>

namespace lumo {

// `fn` applied on `context`'s thread to what `future` gives (a default value
// when it gives none). A future that is already finished is handled at once.
// Nothing runs when `context` goes first.
template <typename T, typename F>
QFuture<std::invoke_result_t<F, T>> continueOn(QObject* context, QFuture<T> future, F fn) {
  using R = std::invoke_result_t<F, T>;
  auto valueOf = [](const QFuture<T>& f) { return f.resultCount() > 0 ? f.result() : T(); };
  if (future.isFinished()) {
    if constexpr (std::is_void_v<R>) {
      fn(valueOf(future));
      return QtFuture::makeReadyFuture();
    } else {
      return QtFuture::makeReadyFuture(fn(valueOf(future)));
    }
  }
  auto promise = std::make_shared<QPromise<R>>();
  promise->start();
  auto* watcher = new QFutureWatcher<T>(context);
  QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                   [watcher, promise, valueOf, fn = std::move(fn)]() mutable {
                     watcher->deleteLater();
                     if constexpr (std::is_void_v<R>) {
                       fn(valueOf(watcher->future()));
                     } else {
                       promise->addResult(fn(valueOf(watcher->future())));
                     }
                     promise->finish();
                   });
  watcher->setFuture(future);
  return promise->future();
}

// The lists the finished `parts` give, joined in their order on a worker of
// Qt's global pool. Moving ten thousand records into one list, and touching
// that list's fresh pages, held the UI thread some 20 ms; the parts' own
// buffers are freed there too. A part that failed fails the join.
template <typename T>
QFuture<QList<T>> joinedOnWorker(std::vector<QFuture<QList<T>>> parts) {
  auto promise = std::make_shared<QPromise<QList<T>>>();
  QFuture<QList<T>> joined = promise->future();
  promise->start();
  QThreadPool::globalInstance()->start([promise, parts = std::move(parts)]() mutable {
    try {
      std::vector<QList<T>> lists;
      lists.reserve(parts.size());
      qsizetype count = 0;
      for (QFuture<QList<T>>& part : parts) {
        part.waitForFinished();  // throws what the part failed with
        lists.push_back(part.resultCount() > 0 ? part.takeResult() : QList<T>());
        count += lists.back().size();
      }
      parts.clear();
      QList<T> out;
      out.reserve(count);
      for (QList<T>& list : lists) out.append(std::move(list));
      lists.clear();
      promise->addResult(std::move(out));
    } catch (...) {
      promise->setException(std::current_exception());
    }
    promise->finish();
  });
  return joined;
}

}  // namespace lumo
