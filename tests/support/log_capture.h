#pragma once

// Everything the log is told while it lives (Log::setSink), to show what
// never reaches it.

#include "foundation/log.h"

#include <QMutex>
#include <QStringList>

namespace lumo::test {

class LogCapture {
 public:
  LogCapture() {
    previous_ = Log::setSink([this](Log::Level, const QString& line) {
      QMutexLocker lock(&mutex_);
      lines_ << line;
    });
  }
  ~LogCapture() { Log::setSink(previous_); }
  QString all() {
    QMutexLocker lock(&mutex_);
    return lines_.join('\n');
  }

 private:
  QMutex mutex_;
  QStringList lines_;
  Log::Sink previous_;
};

}  // namespace lumo::test
