#pragma once

// Small combinators over `lumo::Stream` (state.h).
//
// `mapStream(source, f)`: a stream that listens to `source` while it has a
// listener itself and delivers `f(value)` for each value; errors and the end
// pass through. `f` runs on the UI thread, so keep it cheap.
//
// `endedStream<T>()`: a stream that delivers nothing and ends right after it
// is first listened to (after the current event, so the listener is in place).

#include "foundation/state.h"

#include <QTimer>

#include <memory>
#include <optional>
#include <type_traits>

namespace lumo {

template <typename A, typename F>
auto mapStream(Stream<A> source, F f) -> Stream<std::decay_t<std::invoke_result_t<F, const A&>>> {
  using B = std::decay_t<std::invoke_result_t<F, const A&>>;
  struct State {
    typename StreamController<B>::Weak out;
    // Held only while someone listens (the same shape as the database's
    // watched queries): a strong handle for good would be a cycle through
    // the controller's own callbacks, and no mapped stream would ever be freed.
    std::optional<StreamController<B>> live;
    StreamSubscription sub;
  };
  StreamController<B> out;
  auto state = std::make_shared<State>();
  state->out = out.weak();
  std::weak_ptr<State> weak = state;
  // The controller's callbacks own the state: the stream lives as long as
  // anyone holds it or listens to it.
  out.setOnListen([state, source, f]() mutable {
    state->live = StreamController<B>::lock(state->out);
    std::weak_ptr<State> w = state;
    state->sub = source.listen(
        nullptr,
        [w, f](const A& value) {
          if (auto s = w.lock(); s && s->live) s->live->add(f(value));
        },
        [w](const QString& error) {
          if (auto s = w.lock(); s && s->live) s->live->addError(error);
        },
        [w] {
          if (auto s = w.lock(); s && s->live) s->live->close();
        });
  });
  out.setOnCancel([weak] {
    if (auto s = weak.lock()) {
      s->sub.cancel();
      s->live.reset();
    }
  });
  return out.stream();
}

template <typename T>
Stream<T> endedStream() {
  StreamController<T> out;
  // A weak handle in the callback: a strong one would be a cycle through the
  // controller's own callbacks. The pending close holds the stream until it
  // has run, so a listener hears the end even where nobody keeps the stream.
  out.setOnListen([w = out.weak()] {
    auto c = StreamController<T>::lock(w);
    if (!c) return;
    QTimer::singleShot(0, [c = *c]() mutable { c.close(); });
  });
  return out.stream();
}

}  // namespace lumo
