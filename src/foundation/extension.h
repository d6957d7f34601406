#pragma once

// Small value helpers shared by the screens: `forIn`. Colour shades
// (`ColorEx`) live in foundation/material_color/swatch.h. The widget helpers hSpace/vSpace/flex live in
// ui/shared/widgets/size_ex.h (this library has no widgets).

#include <QColor>
#include <QList>

#include <map>
#include <optional>
#include <type_traits>
#include <utility>


namespace detail {
template <typename R>
struct ForInResult {
  using type = R;
  static bool present(const R&) { return true; }
  static R value(R r) { return r; }
};
template <typename V>
struct ForInResult<std::optional<V>> {
  using type = V;
  static bool present(const std::optional<V>& r) { return r.has_value(); }
  static V value(std::optional<V> r) { return std::move(*r); }
};
template <typename P>
struct ForInResult<P*> {
  using type = P*;
  static bool present(P* r) { return r != nullptr; }
  static P* value(P* r) { return r; }
};
}  // namespace detail

// [f(0), f(1), ... f(n - 1)] without the results that are nothing (an empty
// optional or a null pointer); n <= 0 gives the empty list.
template <typename F>
auto forIn(int n, F&& f) {
  using R = std::invoke_result_t<F&, int>;
  using Traits = detail::ForInResult<std::remove_cvref_t<R>>;
  QList<typename Traits::type> out;
  for (int i = 0; i < n; ++i) {
    auto r = f(i);
    if (Traits::present(r)) out.append(Traits::value(std::move(r)));
  }
  return out;
}
