#pragma once

// Runs a QCoro task to completion on the test's event loop and returns its
// value (rethrowing what it threw).
//
// QCoro::waitFor alone never returns when the task throws (its helper
// coroutine stops before quitting the loop), so the task is wrapped in one
// that catches and hands the exception back.

#include <QCoroTask>

#include <exception>
#include <optional>
#include <utility>

namespace lumo::test {

template <typename T>
T runTask(QCoro::Task<T>&& task) {
  std::optional<T> value;
  std::exception_ptr error;
  QCoro::waitFor([](QCoro::Task<T> t, std::optional<T>& v, std::exception_ptr& e) -> QCoro::Task<> {
    try {
      v.emplace(co_await std::move(t));
    } catch (...) {
      e = std::current_exception();
    }
  }(std::move(task), value, error));
  if (error) std::rethrow_exception(error);
  return std::move(*value);
}

inline void runTask(QCoro::Task<>&& task) {
  std::exception_ptr error;
  QCoro::waitFor([](QCoro::Task<> t, std::exception_ptr& e) -> QCoro::Task<> {
    try {
      co_await std::move(t);
    } catch (...) {
      e = std::current_exception();
    }
  }(std::move(task), error));
  if (error) std::rethrow_exception(error);
}

}  // namespace lumo::test
