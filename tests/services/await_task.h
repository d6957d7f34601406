#pragma once

// Waits for a task on a nested event loop and rethrows what it threw.
// (QCoro 0.8's waitFor never returns when the awaited task throws.)

#include <QCoroTask>

#include <exception>
#include <optional>

namespace lumo::test {

template <typename T>
T awaitTask(QCoro::Task<T>&& task) {
  std::exception_ptr error;
  auto guarded = [](QCoro::Task<T> t, std::exception_ptr* err) -> QCoro::Task<std::optional<T>> {
    try {
      co_return co_await std::move(t);
    } catch (...) {
      *err = std::current_exception();
    }
    co_return std::nullopt;
  };
  std::optional<T> result = QCoro::waitFor(guarded(std::move(task), &error));
  if (error) std::rethrow_exception(error);
  return std::move(*result);
}

}  // namespace lumo::test
