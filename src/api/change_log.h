#pragma once

// The change log of the about page: the file `lu_version`, a JSON document
// {"data": [{"version", "title", "content", "date"}, ...]} at the address
// of the setting "versionInfoUrl".
//
// `ChangeLog::instance().request()` asks for it with the query parameter
// "timestamp" (milliseconds since 1970) unless a request is already on its
// way; every screen that listens to `loaded` gets the entries of a good
// answer. Only https addresses are asked (plain http only to this
// machine's loopback, for tests); an empty address asks nothing. Answers
// longer than 1 MiB, that are not JSON, not an object or have no "data"
// array are logged and give nothing; entries whose four members are not all
// strings are skipped, the others kept in file order. The texts are shown
// as plain text.
//
// UI thread only.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <optional>

namespace change_log {

struct Entry {
  QString version, title, content, date;
  bool operator==(const Entry&) const = default;
};

inline constexpr qint64 kMaxBytes = 1 << 20;

// The entries of a body, or none when it is not a change-log document.
std::optional<QList<Entry>> parse(const QByteArray& body);
// https, or http to a loopback address.
bool isAllowedAddress(const QUrl& url);

}  // namespace change_log

class ChangeLog : public QObject {
  Q_OBJECT
 public:
  static ChangeLog& instance();
  // Starts a request for the file at "versionInfoUrl" unless one is on its
  // way or the address is empty or not allowed; true when one was started.
  bool request();
  bool isLoading() const { return loading_; }

 Q_SIGNALS:
  // A good answer (possibly without entries).
  void loaded(const QList<change_log::Entry>& entries);
  // The request ended, whatever its outcome.
  void finished();

 private:
  friend QCoro::Task<> fetchChangeLog(ChangeLog*, QString);
  ChangeLog() = default;
  void finishRequest(const std::optional<QList<change_log::Entry>>& entries);
  bool loading_ = false;
};
