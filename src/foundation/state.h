#pragma once

// Shared state: providers and streams.
//
// A provider is a named, lazily created piece of state that any screen or
// service can read, watch, or reset by assigning a new state. It is built
// from a `StateNotifier<T>` (the state plus a change signal); notifiers
// with behaviour derive from it and add methods (`Play`, `PlayList`, ...).
//
//   Provider<StateNotifier<bool>> openListProvider{[] { return false; }, Disposal::autoDispose};
//   openListProvider.read();                 // current state, creates it on first use
//   openListProvider.set(true);              // assign; watchers run if the value changed
//   openListProvider.watch(widget, [](bool open) { ... });  // until `widget` is destroyed
//   openListProvider.notifier().someMethod();
//
// `Disposal::autoDispose` providers drop their notifier once the last
// watcher is gone (checked after the current event), and the next read
// builds it afresh. `Family<Key, P>` hands out one provider per key.
//
// `Stream<T>` is a sequence of values (and errors) pushed by a
// `StreamController<T>`: watched database queries and merged library views
// are streams. A listener bound to a context QObject is removed when that
// object is destroyed; cancelling the last listener runs the controller's
// `onCancel`, so producers stop work nobody reads.
//
// Threading: everything here lives on the UI thread. Producers on workers
// post their results to the UI thread before they call `add`.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace lumo {

// Non-template signal hub so templates can use Qt's connection lifetime rules.
class ChangeSignal : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
 Q_SIGNALS:
  void changed();
};

template <typename T>
concept EqualityComparable = requires(const T& a, const T& b) {
  { a == b } -> std::convertible_to<bool>;
};

template <typename T>
class StateNotifier {
 public:
  using State = T;

  explicit StateNotifier(T initial = T{}) : state_(std::move(initial)) {}
  virtual ~StateNotifier() = default;
  StateNotifier(const StateNotifier&) = delete;
  StateNotifier& operator=(const StateNotifier&) = delete;

  const T& state() const { return state_; }

  // Assigns a new state. Watchers run only when it differs from the old one
  // (for types without ==, on every assignment).
  void setState(T next) {
    if constexpr (EqualityComparable<T>) {
      if (state_ == next) return;
    }
    state_ = std::move(next);
    Q_EMIT signal_.changed();
  }

  ChangeSignal* signal() { return &signal_; }

 protected:
  T state_;

 private:
  ChangeSignal signal_;
};

enum class Disposal { keepAlive, autoDispose };

template <typename N>
class Provider {
 public:
  using State = typename N::State;
  using Factory = std::function<std::unique_ptr<N>()>;

  explicit Provider(Factory factory, Disposal disposal = Disposal::keepAlive)
      : factory_(std::move(factory)), disposal_(disposal) {}

  // A provider whose notifier is a plain StateNotifier made from an initial value.
  template <typename F>
    requires std::is_invocable_r_v<State, F> && std::is_same_v<N, StateNotifier<State>>
  explicit Provider(F initial, Disposal disposal = Disposal::keepAlive)
      : Provider([initial] { return std::make_unique<N>(initial()); }, disposal) {}

  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;

  N& notifier() {
    if (!notifier_) {
      notifier_ = factory_();
      hub_ = std::make_unique<QObject>();
      QObject::connect(notifier_->signal(), &ChangeSignal::changed, hub_.get(), [this] {
        const State& s = notifier_->state();
        // Copy the list: a watcher may add or drop watchers while we walk it.
        auto watchers = watchers_;
        for (auto& w : watchers) {
          if (w->context) w->callback(s);
        }
      });
    }
    return *notifier_;
  }

  const State& read() { return notifier().state(); }
  void set(State value) { notifier().setState(std::move(value)); }

  bool exists() const { return notifier_ != nullptr; }

  // Calls `onChange` with every new state until `context` is destroyed.
  // The returned handle may be used to stop earlier.
  struct Watch;
  std::shared_ptr<Watch> watch(QObject* context, std::function<void(const State&)> onChange) {
    notifier();
    auto w = std::make_shared<Watch>();
    w->context = context;
    w->callback = std::move(onChange);
    w->owner = this;
    watchers_.push_back(w);
    QObject::connect(context, &QObject::destroyed, hub_.get(), [this, raw = w.get()] { remove(raw); });
    return w;
  }

  void unwatch(const std::shared_ptr<Watch>& w) { remove(w.get()); }

  int watcherCount() const { return static_cast<int>(watchers_.size()); }

  // Drops the notifier; the next read builds a new one from the factory.
  // Watchers stay registered and are told the new state.
  void invalidate() {
    if (!notifier_) return;
    const bool hadWatchers = !watchers_.empty();
    dispose();
    if (hadWatchers) {
      auto watchers = watchers_;
      const State& s = notifier().state();
      for (auto& w : watchers)
        if (w->context) w->callback(s);
    }
  }

  struct Watch {
    QPointer<QObject> context;
    std::function<void(const State&)> callback;
    Provider* owner = nullptr;
  };

 private:
  void remove(Watch* raw) {
    std::erase_if(watchers_, [raw](const auto& w) { return w.get() == raw; });
    if (disposal_ == Disposal::autoDispose && watchers_.empty() && hub_) {
      QTimer::singleShot(0, hub_.get(), [this] {
        if (watchers_.empty()) dispose();
      });
    }
  }

  void dispose() {
    hub_.reset();
    notifier_.reset();
  }

  Factory factory_;
  Disposal disposal_;
  std::unique_ptr<N> notifier_;
  std::unique_ptr<QObject> hub_;
  std::vector<std::shared_ptr<Watch>> watchers_;
};

template <typename T>
using StateProvider = Provider<StateNotifier<T>>;

// One provider per key; keys compare with <. Providers made by an
// auto-dispose family are removed once nothing watches them.
template <typename Key, typename P>
class Family {
 public:
  using Maker = std::function<std::unique_ptr<P>(const Key&)>;
  explicit Family(Maker maker) : maker_(std::move(maker)) {}

  P& operator()(const Key& key) {
    auto it = items_.find(key);
    if (it == items_.end()) it = items_.emplace(key, maker_(key)).first;
    return *it->second;
  }

  bool contains(const Key& key) const { return items_.count(key) > 0; }
  void erase(const Key& key) { items_.erase(key); }
  std::size_t size() const { return items_.size(); }

 private:
  Maker maker_;
  std::map<Key, std::unique_ptr<P>> items_;
};

// ---------------------------------------------------------------------------
// Provider references

// What a builder gets to read and watch providers with. A watch made
// through a ref lasts as long as the ref's current build (its `context()`)
// and asks the owner to build again when the provider changes; the owner
// (a `Consumer` widget, ui/shared/widgets/consumer.h) coalesces the requests
// into one rebuild on the next turn of the event loop.
class Ref {
 public:
  virtual ~Ref() = default;

  template <typename N>
  const typename N::State& watch(Provider<N>& provider) {
    provider.watch(context(), [this](const typename N::State&) { markNeedsBuild(); });
    return provider.read();
  }
  template <typename N>
  const typename N::State& read(Provider<N>& provider) {
    return provider.read();
  }
  template <typename N>
  N& notifier(Provider<N>& provider) {
    return provider.notifier();
  }

  // The object that lives exactly as long as the current build.
  virtual QObject* context() = 0;
  virtual void markNeedsBuild() = 0;
};

// The application root's ref, stored on every root build, through which
// code outside any screen reads and watches providers (a watch through it
// rebuilds the whole root). Null before the root's first build.
inline Ref*& scaffoldRef() {
  static Ref* ref = nullptr;
  return ref;
}

// ---------------------------------------------------------------------------
// Streams

template <typename T>
class StreamController;

namespace detail {

template <typename T>
struct StreamCore {
  struct Listener {
    int id = 0;
    QPointer<QObject> context;
    bool hasContext = false;
    std::function<void(const T&)> onData;
    std::function<void(const QString&)> onError;
    std::function<void()> onDone;
  };
  std::vector<Listener> listeners;
  int nextId = 1;
  bool closed = false;
  // Replayed to late listeners when `replayLatest`: the newest value, and
  // the error that came after it, if any (a failed view stays failed for
  // whoever joins it).
  std::optional<T> latest;
  std::optional<QString> latestError;
  bool replayLatest = false;
  std::function<void()> onListen;
  std::function<void()> onCancel;

  bool alive(const Listener& l) const { return !l.hasContext || !l.context.isNull(); }
  void drop(int id) {
    const auto before = listeners.size();
    std::erase_if(listeners, [id](const Listener& l) { return l.id == id; });
    if (before && listeners.empty() && onCancel) onCancel();
  }
};

}  // namespace detail

// A listener's handle: cancel() stops delivery. Dropping the handle does not cancel.
class StreamSubscription {
 public:
  StreamSubscription() = default;
  explicit StreamSubscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  void cancel() {
    if (cancel_) std::exchange(cancel_, nullptr)();
  }

 private:
  std::function<void()> cancel_;
};

template <typename T>
class Stream {
 public:
  Stream() = default;

  StreamSubscription listen(QObject* context, std::function<void(const T&)> onData,
                            std::function<void(const QString&)> onError = {},
                            std::function<void()> onDone = {}) const {
    if (!core_) return {};
    auto core = core_;
    typename detail::StreamCore<T>::Listener l;
    l.id = core->nextId++;
    l.context = context;
    l.hasContext = context != nullptr;
    l.onData = std::move(onData);
    l.onError = std::move(onError);
    l.onDone = std::move(onDone);
    const int id = l.id;
    const bool first = core->listeners.empty();
    core->listeners.push_back(std::move(l));
    if (context) {
      // A widget announces its end before its weak pointers read null, so
      // the listener is dropped by id rather than by a liveness check.
      QObject::connect(context, &QObject::destroyed, [weak = std::weak_ptr(core), id] {
        if (auto c = weak.lock()) c->drop(id);
      });
    }
    if (core->replayLatest && (core->latest || core->latestError)) {
      // Copied: a callback may add listeners and move the vector.
      auto added = core->listeners.back();
      if (core->latest && added.onData) added.onData(*core->latest);
      if (core->latestError && added.onError) added.onError(*core->latestError);
    }
    if (first && core->onListen) core->onListen();
    return StreamSubscription([weak = std::weak_ptr(core), id] {
      if (auto c = weak.lock()) c->drop(id);
    });
  }

  bool isValid() const { return core_ != nullptr; }

 private:
  friend class StreamController<T>;
  explicit Stream(std::shared_ptr<detail::StreamCore<T>> core) : core_(std::move(core)) {}
  std::shared_ptr<detail::StreamCore<T>> core_;
};

template <typename T>
class StreamController {
 public:
  // With `replayLatest`, a listener that joins late gets the newest value
  // (and the error after it) at once.
  explicit StreamController(bool replayLatest = false) : core_(std::make_shared<detail::StreamCore<T>>()) {
    core_->replayLatest = replayLatest;
  }

  Stream<T> stream() const { return Stream<T>(core_); }

  void add(const T& value) {
    if (core_->closed) return;
    if (core_->replayLatest) {
      core_->latest = value;
      core_->latestError.reset();
    }
    forEach([&](auto& l) {
      if (l.onData) l.onData(value);
    });
  }
  // The newest value kept for late listeners; `takeLatest` hands it over
  // (none is kept after).
  const std::optional<T>& latest() const { return core_->latest; }
  std::optional<T> takeLatest() { return std::exchange(core_->latest, std::nullopt); }
  void addError(const QString& error) {
    if (core_->closed) return;
    if (core_->replayLatest) core_->latestError = error;
    forEach([&](auto& l) {
      if (l.onError) l.onError(error);
    });
  }
  void close() {
    if (core_->closed) return;
    core_->closed = true;
    forEach([&](auto& l) {
      if (l.onDone) l.onDone();
    });
  }

  void setOnListen(std::function<void()> f) { core_->onListen = std::move(f); }
  void setOnCancel(std::function<void()> f) { core_->onCancel = std::move(f); }
  bool hasListener() const { return !core_->listeners.empty(); }
  bool isClosed() const { return core_->closed; }

  // A handle that does not keep the stream alive, for producers that the
  // stream's own onListen/onCancel callbacks own (a strong handle there
  // would be a cycle). `lock` gives the controller back while the stream lives.
  using Weak = std::weak_ptr<detail::StreamCore<T>>;
  Weak weak() const { return core_; }
  static std::optional<StreamController> lock(const Weak& weak) {
    if (auto core = weak.lock()) return StreamController(std::move(core));
    return std::nullopt;
  }

 private:
  explicit StreamController(std::shared_ptr<detail::StreamCore<T>> core) : core_(std::move(core)) {}

  template <typename F>
  void forEach(F&& f) {
    // Listeners may cancel themselves or others while we deliver: walk a copy
    // of the ids and look each one up again.
    std::vector<int> ids;
    for (const auto& l : core_->listeners) ids.push_back(l.id);
    auto keep = core_;
    for (int id : ids) {
      auto it = std::find_if(keep->listeners.begin(), keep->listeners.end(),
                             [id](const auto& l) { return l.id == id; });
      if (it == keep->listeners.end() || !keep->alive(*it)) continue;
      auto copy = *it;
      f(copy);
    }
  }

  std::shared_ptr<detail::StreamCore<T>> core_;
};

}  // namespace lumo
