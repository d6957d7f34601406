#pragma once

// The machinery behind the library views: a view is a stream whose producer
// starts when the first listener arrives and is dropped when the last one
// leaves; a `ViewFamily` shares one view per key (equal arguments, one view).
//
// Producers:
// - `forwardView`: one local (database) stream, passed through, optionally
//   with a hook run on each list before it is delivered.
// - `MergedView`: a local stream and one request per media server, asked one
//   after the other. After each answer it delivers the latest local list
//   followed by every server item gathered so far; a failing server is logged
//   and skipped. It ends after the last server, and then stops listening to
//   the local stream (unless made with `Local::follow`: then it never ends
//   and delivers every later local list followed by the server items). It never ends with an error, and it always shows the
//   local list: when every server fails, or no server has answered within
//   `serverWaitLimit()`, the local list is delivered on its own. A server
//   that answers before the local list's first delivery waits for it, so a
//   list is never delivered without its local part.
// - `trackView`: a forward view of a track list that also takes the
//   favourite flags the library actions publish (`publishFavorites`), so an
//   open list shows a toggle at once rather than after the database's next
//   delivery (which follows and agrees). Only for lists whose membership does
//   not depend on the flag.
// - `oneShotView`: one task's value (or error, as failure::reason tells it),
//   then the end.
//
// UI thread only. Producers hold their controller; the controller's
// callbacks own the producer only while someone listens.

#include "foundation/failure.h"
#include "foundation/log.h"
#include "foundation/state.h"
#include "database/records.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class SourceService;

namespace library {

// How long a merged view waits for its first server before it shows the
// local list alone (default 3 s). Tests lengthen it to keep slow fakes
// deterministic.
std::chrono::milliseconds serverWaitLimit();
void setServerWaitLimit(std::chrono::milliseconds limit);

// The media service of a record's source type; throws when there is none
// (source types 1 to 8, or a server kind that is not built in).
SourceService& serviceFor(int sourceType);

template <typename T>
using ViewStart = std::function<std::shared_ptr<void>(lumo::StreamController<T> out)>;

// What disposeViews reaches of a view: its running producer.
struct ViewHolder {
  std::shared_ptr<void> producer;
};
void registerView(const std::shared_ptr<ViewHolder>& holder);

// Drops the producer of every view, listened to or not. For the program's
// end, after its event loop: a producer holds its view's stream, which holds
// the producer, until the disposal the last listener's leaving defers to the
// event loop, and that never runs any more.
void disposeViews();

namespace detail {

// A list of this many records or more is freed on a worker: a search over a
// large library leaves tens of thousands of tracks behind at each key, and
// freeing them took the UI thread 10 to 14 ms.
inline constexpr qsizetype kFreedAsideFrom = 1000;

template <typename T>
bool isLong(const std::optional<T>& value) {
  if constexpr (requires { value->size(); }) return value && value->size() >= kFreedAsideFrom;
  return false;
}

template <typename T>
void freeAside(T value) {
  QThreadPool::globalInstance()->start([kept = std::move(value)]() mutable { T gone = std::move(kept); });
}

}  // namespace detail

// A stream that runs `start` at its first listener and drops the producer
// when the last listener leaves (after the current event, so a screen that
// re-listens at once keeps it). A large last value is freed on a worker
// (whatever still shares it keeps it).
template <typename T>
lumo::Stream<T> makeView(ViewStart<T> start, std::function<void()> onDisposed = {}) {
  struct Holder : ViewHolder {
    // Weak: the controller's own callbacks own the holder, so a strong handle
    // here would be a cycle and no view would ever be freed. The producer
    // holds the controller while it runs, which ends at disposal.
    typename lumo::StreamController<T>::Weak out;
  };
  lumo::StreamController<T> out{true};
  auto holder = std::make_shared<Holder>();
  registerView(holder);
  holder->out = out.weak();
  std::weak_ptr<Holder> weak = holder;
  out.setOnListen([weak, start] {
    auto h = weak.lock();
    if (!h || h->producer) return;
    if (auto c = lumo::StreamController<T>::lock(h->out)) h->producer = start(*c);
  });
  // The callbacks own the holder: the stream lives as long as anyone holds it.
  out.setOnCancel([holder, onDisposed] {
    std::weak_ptr<Holder> w = holder;
    QTimer::singleShot(0, [w, onDisposed] {
      auto h = w.lock();
      if (!h) return;
      auto c = lumo::StreamController<T>::lock(h->out);
      if (c && c->hasListener()) return;
      std::optional<T> last = c && detail::isLong(c->latest()) ? c->takeLatest() : std::nullopt;
      h->producer.reset();
      // Freed aside once the producer, which may share it, has let go.
      if (last) detail::freeAside(std::move(*last));
      if (onDisposed) onDisposed();
    });
  });
  return out.stream();
}

// One view per key while it is listened to; a key nobody listens to any more
// starts afresh (and asks its servers again) at its next use.
template <typename Key, typename T>
class ViewFamily {
 public:
  using Start = std::function<std::shared_ptr<void>(const Key&, lumo::StreamController<T>)>;
  explicit ViewFamily(Start start) : start_(std::move(start)) {}

  lumo::Stream<T> operator()(const Key& key) {
    auto it = views_.find(key);
    if (it != views_.end()) return it->second.view;
    // The token tells this view's disposal from that of a later view of the same key.
    auto token = std::make_shared<int>(0);
    lumo::Stream<T> view = makeView<T>(
        [this, key](lumo::StreamController<T> out) { return start_(key, out); },
        [this, key, weak = std::weak_ptr<int>(token)] {
          auto found = views_.find(key);
          if (found != views_.end() && found->second.token == weak.lock()) views_.erase(found);
        });
    views_.emplace(key, Entry{view, token});
    return view;
  }

  bool contains(const Key& key) const { return views_.count(key) > 0; }

  // Forgets the key's view: the next call starts a new one. Whoever listens
  // to the old view keeps it until they leave.
  void refresh(const Key& key) { views_.erase(key); }

 private:
  struct Entry {
    lumo::Stream<T> view;
    std::shared_ptr<int> token;
  };
  Start start_;
  std::map<Key, Entry> views_;
};

// ---------------------------------------------------------------------------

template <typename T>
class ForwardView {
 public:
  using Hook = std::function<void(const T&)>;
  ForwardView(lumo::StreamController<T> out, lumo::Stream<T> local, Hook hook) : out_(out) {
    auto o = out_;
    sub_ = local.listen(
        nullptr,
        [o, hook](const T& value) mutable {
          if (hook) hook(value);
          o.add(value);
        },
        [o](const QString& error) mutable { o.addError(error); }, [o]() mutable { o.close(); });
  }
  ~ForwardView() { sub_.cancel(); }

 private:
  lumo::StreamController<T> out_;
  lumo::StreamSubscription sub_;
};

template <typename T>
std::shared_ptr<void> forwardView(lumo::StreamController<T> out, lumo::Stream<T> local,
                                  typename ForwardView<T>::Hook hook = {}) {
  return std::make_shared<ForwardView<T>>(out, local, std::move(hook));
}

std::shared_ptr<void> trackView(lumo::StreamController<QList<Audio>> out, lumo::Stream<QList<Audio>> local,
                                std::function<void(const QList<Audio>&)> hook = {});
// The tracks' favourite flag is now `favorite`: open track views re-deliver
// their list with it.
void publishFavorites(const QList<Audio>& tracks, bool favorite);

template <typename T>
std::shared_ptr<void> oneShotView(lumo::StreamController<T> out, std::function<QCoro::Task<T>()> task,
                                  QString label) {
  auto alive = std::make_shared<int>(0);
  struct Run {
    static QCoro::Task<> go(lumo::StreamController<T> out, std::function<QCoro::Task<T>()> task, QString label,
                            std::weak_ptr<int> alive) {
      try {
        T value = co_await task();
        if (alive.expired()) co_return;
        out.add(value);
      } catch (...) {
        // The log keeps the detail; a listener shows the cause (failure.h).
        const QString text = exceptionText(std::current_exception());
        Log::e(label + QString::fromUtf8(": ") + text);
        if (alive.expired()) co_return;
        out.addError(failure::reason(std::current_exception()));
      }
      out.close();
    }
  };
  Run::go(out, std::move(task), std::move(label), alive);
  return alive;
}

// ---------------------------------------------------------------------------

template <typename T>
class MergedView : public std::enable_shared_from_this<MergedView<T>> {
 public:
  using List = QList<T>;
  struct Server {
    QString name;
    std::function<QCoro::Task<List>()> request;
  };

  enum class Local { untilServersAnswered, follow };

  static std::shared_ptr<MergedView> start(lumo::StreamController<List> out, lumo::Stream<List> local,
                                           std::vector<Server> servers, QString label,
                                           Local following = Local::untilServersAnswered) {
    auto self = std::shared_ptr<MergedView>(new MergedView(out, std::move(servers), std::move(label)));
    self->following_ = following;
    std::weak_ptr<MergedView> weak = self;
    self->localSub_ = local.listen(
        nullptr,
        [weak](const List& list) {
          if (auto s = weak.lock()) s->onLocal(list);
        },
        [weak](const QString& error) {
          if (auto s = weak.lock()) {
            Log::e(s->label_ + QStringLiteral(": local list failed: ") + error);
            s->out_.addError(error);
          }
        },
        [weak] {
          // A local query that ends without a list (artists of a parent) counts as empty.
          if (auto s = weak.lock(); s && !s->haveLocal_) s->onLocal({});
        });
    self->timer_.setSingleShot(true);
    QObject::connect(&self->timer_, &QTimer::timeout, [weak] {
      if (auto s = weak.lock()) s->onWaitLimit();
    });
    self->timer_.start(serverWaitLimit());
    run(weak);
    return self;
  }

  ~MergedView() { localSub_.cancel(); }

 private:
  MergedView(lumo::StreamController<List> out, std::vector<Server> servers, QString label)
      : out_(out), servers_(std::move(servers)), label_(std::move(label)) {}

  static QCoro::Task<> run(std::weak_ptr<MergedView> weak) {
    for (std::size_t i = 0;; ++i) {
      Server server;
      {
        auto s = weak.lock();
        if (!s) co_return;
        if (i >= s->servers_.size()) break;
        server = s->servers_[i];
      }
      try {
        List items = co_await server.request();
        auto s = weak.lock();
        if (!s) co_return;
        s->gathered_ += items;
        s->emitMerged();
      } catch (...) {
        auto s = weak.lock();
        Log::e((s ? s->label_ : QString::fromUtf8("library view")) + QString::fromUtf8(": ") + server.name +
               QString::fromUtf8(" failed, skipped: ") + exceptionText(std::current_exception()));
      }
    }
    if (auto s = weak.lock()) {
      s->serversDone_ = true;
      s->finish();
    }
  }

  void onLocal(const List& list) {
    latest_ = list;
    haveLocal_ = true;
    const bool followed = following_ == Local::follow && serversDone_;
    if (pendingEmit_ || (waitedOut_ && !emitted_) || followed) emitMerged();
    finish();
  }

  void onWaitLimit() {
    waitedOut_ = true;
    if (!emitted_ && haveLocal_) {
      Log::d(label_ + QStringLiteral(": no server answered yet, showing the local list"));
      emitMerged();
    }
  }

  void emitMerged() {
    if (!haveLocal_) {
      pendingEmit_ = true;
      return;
    }
    pendingEmit_ = false;
    emitted_ = true;
    out_.add(latest_ + gathered_);
  }

  void finish() {
    if (!serversDone_ || !haveLocal_ || out_.isClosed()) return;
    if (!emitted_) emitMerged();  // every server failed: the local list alone
    timer_.stop();
    if (following_ == Local::follow) return;
    localSub_.cancel();
    out_.close();
  }

  lumo::StreamController<List> out_;
  std::vector<Server> servers_;
  QString label_;
  lumo::StreamSubscription localSub_;
  QTimer timer_;
  List latest_;
  List gathered_;
  Local following_ = Local::untilServersAnswered;
  bool haveLocal_ = false;
  bool pendingEmit_ = false;
  bool emitted_ = false;
  bool waitedOut_ = false;
  bool serversDone_ = false;
};

}  // namespace library
