#pragma once

// Watched queries (database layer internals, UI thread): the `watch...`
// streams of AppDatabase. A watch re-runs its query on the worker after
// writes to the tables it reads and delivers on the UI thread; bursts of
// writes are coalesced.

#include "foundation/state.h"
#include "database/connection.h"
#include "database/records.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace db {

struct WatchBase {
  virtual ~WatchBase() = default;
  virtual void refresh() = 0;
  // The database goes: let go of the stream. A listened watch and its
  // stream hold each other, and at the program's end no listener cancels.
  virtual void detach() = 0;
  QSet<QString> reads;
};

// The watches of one connection. After a job that changed rows it refreshes
// the watches that read a changed table.
class Hub : public QObject {
 public:
  explicit Hub(db::Connection* connection);
  ~Hub() override;
  void add(const std::shared_ptr<WatchBase>& w);
  void remove(const WatchBase* w);

  db::Connection* conn;
  std::vector<std::weak_ptr<WatchBase>> watches;
};

// Whether the failure is that of a file that cannot be used at all (not a
// database, damaged): the user has been told once (AppDatabase::onOpenFailed),
// and a watch then delivers its empty value rather than SQLite's text.
bool unusableFile(const std::exception_ptr& error);

// One watched query: re-runs on the worker after writes to the tables it
// reads and delivers on the UI thread. While a run is on its way, further
// changes only mark it stale, and one more run follows: a burst of writes
// costs one or two runs, and the last delivery shows the state after them.
template <typename T>
class Watch : public WatchBase, public std::enable_shared_from_this<Watch<T>> {
 public:
  Watch(Hub* hub, std::function<T(Session&)> query, QSet<QString> readTables) : hub_(hub), query_(std::move(query)) {
    reads = std::move(readTables);
  }

  static lumo::Stream<T> make(Hub* hub, std::function<T(Session&)> query, QSet<QString> readTables) {
    auto watch = std::make_shared<Watch<T>>(hub, std::move(query), std::move(readTables));
    lumo::StreamController<T> controller;
    watch->weak_ = controller.weak();
    // The stream's callbacks own the watch. The watch holds the stream only
    // while someone listens, so a stream nobody keeps or hears is freed.
    controller.setOnListen([watch] {
      watch->controller_ = lumo::StreamController<T>::lock(watch->weak_);
      watch->active_ = true;
      if (watch->hub_) watch->hub_->add(watch);
      watch->refresh();
    });
    controller.setOnCancel([watch] {
      watch->active_ = false;
      if (watch->hub_) watch->hub_->remove(watch.get());
      watch->controller_.reset();
    });
    return controller.stream();
  }

  void detach() override {
    active_ = false;
    hub_ = nullptr;
    controller_.reset();
  }

  void refresh() override {
    if (!hub_ || !active_) return;
    if (running_) {
      stale_ = true;
      return;
    }
    running_ = true;
    stale_ = false;
    auto self = this->shared_from_this();
    auto result = std::make_shared<std::optional<T>>();
    hub_->conn->submit([self, result](Session& s) { result->emplace(self->query_(s)); },
                       [self, result](std::exception_ptr error) {
                         self->running_ = false;
                         if (!self->active_ || !self->controller_) return;
                         // A copy: a listener that cancels while it is told drops controller_.
                         auto controller = *self->controller_;
                         if (error && unusableFile(error)) controller.add(T{});
                         else if (error) controller.addError(exceptionText(error));
                         else if (*result) controller.add(**result);
                         if (self->stale_) self->refresh();
                       });
  }

 private:
  QPointer<Hub> hub_;
  std::function<T(Session&)> query_;
  typename lumo::StreamController<T>::Weak weak_;
  std::optional<lumo::StreamController<T>> controller_;  // set while listened to
  bool active_ = false;
  bool running_ = false;
  bool stale_ = false;
};

}  // namespace db
