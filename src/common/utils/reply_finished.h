#pragma once

// `co_await lumo::finished(reply)`: resumes once a network reply has
// finished (at once when it already has), with an error or without. The
// reply must outlive the wait; `abort()` finishes it too.

#include <QMetaObject>
#include <QNetworkReply>
#include <QObject>

#include <coroutine>

namespace lumo {

class ReplyFinished {
 public:
  explicit ReplyFinished(QNetworkReply* reply) : reply_(reply) {}
  bool await_ready() const noexcept { return !reply_ || reply_->isFinished(); }
  void await_suspend(std::coroutine_handle<> waiting) {
    connection_ = QObject::connect(reply_, &QNetworkReply::finished, reply_, [this, waiting] {
      QObject::disconnect(connection_);
      waiting.resume();
    });
  }
  void await_resume() const noexcept {}

 private:
  QNetworkReply* reply_;
  QMetaObject::Connection connection_;
};

inline ReplyFinished finished(QNetworkReply* reply) { return ReplyFinished(reply); }

}  // namespace lumo
