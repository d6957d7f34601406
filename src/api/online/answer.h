#pragma once

// The result of one call of an online music service client: its code, the
// service, the payload callers read (`data`, the service's JSON as nested
// QVariantMap/QVariantList), a message and the reply's cookies. Clients
// build answers by copying their constant template answer, so `site` and
// `msg` always come from the template.

#include <QList>
#include <QNetworkCookie>
#include <QString>
#include <QVariant>

#include <optional>
#include <stdexcept>

namespace music_api {

enum class MusicSite { Netease, KuGou, QQ };
QString toString(MusicSite site);  // "MusicSite.QQ"

struct Answer {
  int code = 200;
  MusicSite site = MusicSite::Netease;
  QVariant data;
  QString msg;
  QList<QNetworkCookie> cookie;

  struct Changes {
    std::optional<int> code = std::nullopt;
    std::optional<QList<QNetworkCookie>> cookie = std::nullopt;
    std::optional<QVariant> data = std::nullopt;
  };
  Answer copy() const { return *this; }
  Answer copy(const Changes& changes) const;

  // {"code","msg","data","cookie"} in this order (cookies as their
  // Set-Cookie texts), as compact JSON text.
  QString toJsonText() const;
  // {"code","msg","data"} in this order: what a log shows of an answer
  // thrown as an error.
  QString toString() const;

  friend bool operator==(const Answer&, const Answer&) = default;
};

// A client that reports a bad reply by failing throws its answer.
class AnswerError : public std::runtime_error {
 public:
  explicit AnswerError(Answer answer) : std::runtime_error(answer.toString().toStdString()), answer_(std::move(answer)) {}
  const Answer& answer() const { return answer_; }

 private:
  Answer answer_;
};

}  // namespace music_api
