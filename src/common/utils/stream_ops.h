#pragma once

// Small combinators over `lumo::Stream` (state.h).
//
// `mapStream(source, f)`: a stream that listens to `source` while it has a
// listener itself and delivers `f(value)` for each value; errors and the end
// pass through. `f` runs on the UI thread, so keep it cheap.
//
// `endedStream<T>()`: a stream that delivers nothing and ends right after it
// is first listened to (after the current event, so the listener is in place).

#include "common/utils/state.h"

#include <QTimer>

#include <memory>
#include <type_traits>

namespace lumo {

template <typename A, typename F>
auto mapStream(Stream<A> source, F f) -> Stream<std::decay_t<std::invoke_result_t<F, const A&>>> {
  using B = std::decay_t<std::invoke_result_t<F, const A&>>;
  struct State {
    StreamController<B> out;
    StreamSubscription sub;
  };
  auto state = std::make_shared<State>();
  std::weak_ptr<State> weak = state;
  // The controller's callbacks own the state (the same shape as the database's
  // watched queries): the stream lives as long as anyone holds it.
  state->out.setOnListen([state, source, f]() mutable {
    std::weak_ptr<State> w = state;
    state->sub = source.listen(
        nullptr,
        [w, f](const A& value) {
          if (auto s = w.lock()) s->out.add(f(value));
        },
        [w](const QString& error) {
          if (auto s = w.lock()) s->out.addError(error);
        },
        [w] {
          if (auto s = w.lock()) s->out.close();
        });
  });
  state->out.setOnCancel([weak] {
    if (auto s = weak.lock()) s->sub.cancel();
  });
  return state->out.stream();
}

template <typename T>
Stream<T> endedStream() {
  auto out = std::make_shared<StreamController<T>>();
  std::weak_ptr<StreamController<T>> weak = out;
  out->setOnListen([out] {
    std::weak_ptr<StreamController<T>> w = out;
    QTimer::singleShot(0, [w] {
      if (auto c = w.lock()) c->close();
    });
  });
  return out->stream();
}

}  // namespace lumo
