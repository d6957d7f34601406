#pragma once

// Runs a QCoro task to completion on the test's event loop and returns its
// value (rethrowing what it threw).

#include <QCoroTask>

namespace lumo::test {

template <typename T>
T runTask(QCoro::Task<T>&& task) {
  return QCoro::waitFor(std::move(task));
}

inline void runTask(QCoro::Task<>&& task) { QCoro::waitFor(std::move(task)); }

}  // namespace lumo::test
