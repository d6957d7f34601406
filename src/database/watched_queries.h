#pragma once

// Watched queries (database layer internals, UI thread): the `watch...`
// streams of AppDatabase. A watch re-runs its query on the worker after
// writes to the tables it reads and delivers on the UI thread; bursts of
// writes are coalesced.

#include "foundation/state.h"
#include "foundation/timer.h"
#include "database/connection.h"
#include "database/records.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <atomic>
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
  Watch(Hub* hub, std::function<T(Session&)> query, QSet<QString> readTables, std::function<T(Session&)> first = {})
      : hub_(hub), query_(std::move(query)), first_(std::move(first)) {
    reads = std::move(readTables);
  }

  // With `first`, a query that returns the start of the result at once (a
  // screenful of a long list): until the watch has delivered a whole
  // result, its run is preceded by a run of `first`, delivered unless the
  // whole result has come already. Both run on the one worker in the order
  // sent, so the whole result always follows and replaces it.
  static lumo::Stream<T> make(Hub* hub, std::function<T(Session&)> query, QSet<QString> readTables,
                              std::function<T(Session&)> first = {}) {
    auto watch = std::make_shared<Watch<T>>(hub, std::move(query), std::move(readTables), std::move(first));
    lumo::StreamController<T> controller;
    watch->weak_ = controller.weak();
    // The stream's callbacks own the watch. The watch holds the stream only
    // while someone listens, so a stream nobody keeps or hears is freed.
    controller.setOnListen([watch] {
      watch->controller_ = lumo::StreamController<T>::lock(watch->weak_);
      watch->active_ = true;
      watch->unwanted_ = std::make_shared<std::atomic<bool>>(false);
      if (watch->hub_) watch->hub_->add(watch);
      watch->refresh();
    });
    // The runs sent for this listening are dropped: a long list the page
    // left (the all-tracks list when a letter is chosen) does not hold the
    // worker while the next page's read waits behind it.
    controller.setOnCancel([watch] {
      watch->active_ = false;
      watch->unwanted_->store(true);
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
    if (first_ && !delivered_) {
      auto start = std::make_shared<std::optional<T>>();
      // A failure here is the whole run's too, and that one tells it.
      hub_->conn->submitDroppable(unwanted_, [self, start](Session& s) { start->emplace(self->first_(s)); },
                                  [self, start](std::exception_ptr error) {
                                    if (error || !*start || self->delivered_ || !self->active_ || !self->controller_)
                                      return;
                                    auto controller = *self->controller_;
                                    controller.add(**start);
                                  });
    }
    auto result = std::make_shared<std::optional<T>>();
    hub_->conn->submitDroppable(unwanted_, [self, result](Session& s) { result->emplace(self->query_(s)); },
                       [self, result](std::exception_ptr error) {
                         self->running_ = false;
                         // Dropped as nobody listened: a listener that came since asks again.
                         if (error && gaveWay(error)) {
                           if (self->stale_) self->refresh();
                           return;
                         }
                         self->delivered_ = true;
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
  std::function<T(Session&)> first_;  // may be empty
  typename lumo::StreamController<T>::Weak weak_;
  std::optional<lumo::StreamController<T>> controller_;  // set while listened to
  bool active_ = false;
  bool running_ = false;
  bool stale_ = false;
  bool delivered_ = false;  // a whole run has ended (delivered, failed, or come with nobody listening)
  // Set when the listening that sent the runs under way ends.
  std::shared_ptr<std::atomic<bool>> unwanted_ = std::make_shared<std::atomic<bool>>(false);
};

// A read whose latest result is kept between listenings while none of the
// tables it reads is written: the album and artist lists, whose statements
// take up to a second on a big library and whose pages should open at once.
//
// A listener that comes while the kept result is current gets it at once,
// before `listen` returns, and nothing runs; one that comes while a run is
// under way joins it; otherwise a run starts. Completions and the tables
// written by other jobs reach the UI thread in the order the jobs ran, so a
// result is current when it arrives and stays so until a write to its
// tables is announced, which drops it. Writes do not re-run it for those
// listening (a listening gets one list, as an unwatched query's does).
//
// Once `warm` has been asked, it also runs by itself: at once, and again
// after writes to its tables, once they have stopped for `quietMs` (a scan's
// burst of writes costs one run after it), so the next listener finds it
// current. A failed run keeps nothing; its listeners get the error.
//
// Such a run is ahead of need (Connection::submitAhead): it waits for the
// queue to be empty and gives way to every job sent while it runs, so a
// search, a page or a favourite never waits for it; it starts afresh once the
// queue is empty again. A listener that joins it claims it: from then on it
// runs to its end, first in line, and is never left behind others' jobs. A
// write to its tables announced while it has not ended withdraws it
// (unless claimed): the quiet time holds for it as for any run after writes.
struct KeptBase : WatchBase {
  using Then = std::function<void()>;
  virtual void warm(int quietMs, Then then) = 0;
};

template <typename T>
class KeptRead : public KeptBase, public std::enable_shared_from_this<KeptRead<T>> {
 public:
  KeptRead(Hub* hub, std::function<T(Session&)> query, QSet<QString> readTables)
      : hub_(hub), query_(std::move(query)) {
    reads = std::move(readTables);
  }

  lumo::Stream<T> stream() {
    lumo::StreamController<T> controller;
    std::weak_ptr<KeptRead> weak = this->shared_from_this();
    controller.setOnListen([weak, out = controller.weak()] {
      auto self = weak.lock();
      auto c = lumo::StreamController<T>::lock(out);
      if (!self || !c) return;
      // The waiter holds the stream until the run ends, as a watch does
      // while it is listened to.
      self->ask(
          [c = *c](const T* value, const std::optional<QString>& error) mutable {
            if (!c.hasListener()) return;
            if (value) c.add(*value);
            else c.addError(error.value_or(QString()));
          },
          true);
    });
    return controller.stream();
  }

  void warm(int quietMs, Then then) override {
    warm_ = true;
    quietMs_ = quietMs;
    ask(
        [then = std::move(then)](const T*, const std::optional<QString>&) {
          if (then) then();
        },
        false);
  }

  bool isCurrent() const { return latest_.has_value(); }
  bool isRunning() const { return running_; }

  // Its tables were written.
  void refresh() override {
    latest_.reset();
    if (!warm_ || !hub_) return;
    // A run under way ran after the write (jobs run in order): it brings it.
    // Unless it runs ahead of need: that one gives way to the quiet time.
    if (running_ && !(ahead_ && ahead_->withdraw())) return;
    afterQuiet();
  }

  void detach() override {
    hub_ = nullptr;
    latest_.reset();
  }

 private:
  using Waiter = std::function<void(const T*, const std::optional<QString>&)>;

  // `listens`: the waiter is a listener, not only the warming's.
  void ask(Waiter waiter, bool listens) {
    if (latest_) {
      if (waiter) waiter(&*latest_, std::nullopt);
      return;
    }
    if (waiter) waiters_.push_back(std::move(waiter));
    listened_ = listened_ || listens;
    // A withdrawn run ends soon: a run for the listener follows it.
    if (running_ && listens && ahead_) ahead_->claim();
    if (running_ || !hub_) return;
    start();
  }

  void afterQuiet() {
    std::weak_ptr<KeptRead> weak = this->shared_from_this();
    Debouncer::call(
        [weak] {
          if (auto self = weak.lock(); self && self->hub_) self->ask({}, false);
        },
        quietMs_, QStringLiteral("kept read %1").arg(quintptr(this)), hub_.data());
  }

  void start() {
    running_ = true;
    ahead_ = listened_ ? nullptr : std::make_shared<Ahead>();
    auto self = this->shared_from_this();
    auto result = std::make_shared<std::optional<T>>();
    auto work = [self, result](Session& s) { result->emplace(self->query_(s)); };
    auto done = [self, result](std::exception_ptr error) {
      self->running_ = false;
      self->ahead_.reset();
      if (!self->hub_) return;  // the database is going
      if (gaveWay(error)) {
        // Not wanted when it was withdrawn; a listener may have come since.
        // Closed, the next run is refused, and the waiters learn of it.
        if (self->listened_ || self->hub_->conn->isClosed()) self->start();
        else self->afterQuiet();
        return;
      }
      self->listened_ = false;
      std::optional<QString> failure;
      std::optional<T> told;
      if (error && unusableFile(error)) told.emplace();  // told once already: an empty list
      else if (error) failure = exceptionText(error);
      else if (*result) told = self->latest_ = std::move(**result);
      // `told` is a copy: a waiter may start a write whose announcement drops the kept one.
      for (Waiter& w : std::exchange(self->waiters_, {})) w(told ? &*told : nullptr, failure);
    };
    if (ahead_) hub_->conn->submitAhead(ahead_, std::move(work), std::move(done));
    else hub_->conn->submit(std::move(work), std::move(done));
  }

  QPointer<Hub> hub_;
  std::function<T(Session&)> query_;
  std::optional<T> latest_;  // current while set
  std::vector<Waiter> waiters_;
  std::shared_ptr<Ahead> ahead_;  // while a run ahead of need is out
  bool listened_ = false;         // a listener waits for the next result
  bool running_ = false;
  bool warm_ = false;
  int quietMs_ = 3000;
};

}  // namespace db
