#pragma once

// What a task fails with, read as the user and as the log read it: for the
// tests of services whose failures are told.

#include "foundation/failure.h"
#include "support/run_task.h"

#include <QString>

#include <exception>

namespace lumo::test {

// What a task fails with, as the user reads it (foundation/failure.h);
// empty when it does not fail.
template <typename T>
QString toldFailure(QCoro::Task<T> task) {
  try {
    runTask(std::move(task));
  } catch (const std::exception& e) {
    return failure::reason(e);
  }
  return {};
}

// What a task fails with, as the log reads it; empty when it does not fail.
template <typename T>
QString failureOf(QCoro::Task<T> task) {
  try {
    runTask(std::move(task));
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return {};
}

}  // namespace lumo::test
