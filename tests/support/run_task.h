#pragma once

// Runs a QCoro task to completion on the test's event loop and returns its
// value, rethrowing what it threw. (QCoro::waitFor of QCoro 0.8 never returns
// when the task throws, so this keeps its own loop.)

#include <QEventLoop>

#include <QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace lumo::test {

namespace detail {

template <typename T>
QCoro::Task<> drive(QCoro::Task<T> task, QEventLoop& loop, bool& done, std::optional<T>& result,
                    std::exception_ptr& error) {
  try {
    result.emplace(co_await std::move(task));
  } catch (...) {
    error = std::current_exception();
  }
  done = true;
  loop.quit();
}

inline QCoro::Task<> drive(QCoro::Task<> task, QEventLoop& loop, bool& done, std::exception_ptr& error) {
  try {
    co_await std::move(task);
  } catch (...) {
    error = std::current_exception();
  }
  done = true;
  loop.quit();
}

}  // namespace detail

template <typename T>
T runTask(QCoro::Task<T>&& task) {
  QEventLoop loop;
  bool done = false;
  std::optional<T> result;
  std::exception_ptr error;
  auto driver = detail::drive<T>(std::move(task), loop, done, result, error);
  if (!done) loop.exec();
  if (error) std::rethrow_exception(error);
  return std::move(*result);
}

inline void runTask(QCoro::Task<>&& task) {
  QEventLoop loop;
  bool done = false;
  std::exception_ptr error;
  auto driver = detail::drive(std::move(task), loop, done, error);
  if (!done) loop.exec();
  if (error) std::rethrow_exception(error);
}

}  // namespace lumo::test
