#pragma once

// One run of a task at a time, shared: while a run is going, every caller
// awaits that run and gets its result or its error. The drives use it for
// token refreshes, where a refresh token may be good for one use only and
// restore, play, browse, scan and a 401 may all ask at once.
//
//   OneInFlight<Token> refreshes;
//   const Token t = co_await refreshes.run([=] { return requestRefresh(token); });
//
// UI thread only.

#include <QFuture>
#include <QPromise>

#include <QCoroFuture>
#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>

template <typename T>
class OneInFlight {
 public:
  QCoro::Task<T> run(std::function<QCoro::Task<T>()> start) {
    if (running_.isValid() && !running_.isFinished()) {
      QFuture<T> joined = running_;
      co_return co_await joined;
    }
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    running_ = promise->future();
    std::exception_ptr failure;
    std::optional<T> value;
    try {
      auto task = start();
      value = co_await std::move(task);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      promise->setException(failure);
      promise->finish();
      std::rethrow_exception(failure);
    }
    promise->addResult(*value);
    promise->finish();
    co_return *value;
  }
  bool running() const { return running_.isValid() && !running_.isFinished(); }

 private:
  QFuture<T> running_;
};
