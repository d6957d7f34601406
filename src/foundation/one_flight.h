#pragma once

// One run of a task at a time, shared by everyone who asks while it runs:
// the token renewals of a drive, which restore, play, browse and scan may
// all start at once, and which the service allows only once per token
// (Baidu invalidates a refresh token at its first use).
//
//   OneFlight<User> renewal;
//   auto renewing = renewal.run([this] { return refresh(); });   // at most one refresh() under way
//   User u = co_await std::move(renewing);
//
// Those who join a run get its result or its exception; they resume from the
// event loop, after the run's own caller. A run that ended is forgotten: the
// next `run` starts afresh. UI thread only.

#include <QCoroTask>
#include <QTimer>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace lumo {

template <typename T>
class OneFlight {
 public:
  bool running() const { return current_ != nullptr; }

  QCoro::Task<T> run(std::function<QCoro::Task<T>()> start) {
    if (std::shared_ptr<State> joined = current_) {
      Landing landing{joined};
      co_await landing;
      co_return resultOf(*joined);
    }
    auto state = std::make_shared<State>();
    current_ = state;
    try {
      auto task = start();
      state->value = co_await std::move(task);
    } catch (...) {
      state->error = std::current_exception();
    }
    state->done = true;
    if (current_ == state) current_.reset();
    for (std::coroutine_handle<> waiter : std::exchange(state->waiters, {}))
      QTimer::singleShot(0, [waiter] { waiter.resume(); });
    co_return resultOf(*state);
  }

 private:
  struct State {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
  };
  struct Landing {
    std::shared_ptr<State> state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
    void await_resume() const noexcept {}
  };
  static T resultOf(const State& s) {
    if (s.error) std::rethrow_exception(s.error);
    return *s.value;
  }

  std::shared_ptr<State> current_;
};

}  // namespace lumo
