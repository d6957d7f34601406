#pragma once

// Small value helpers shared by the screens: colour shades (`ColorEx`) and
// `forIn`. The widget helpers hSpace/vSpace/flex live in
// common/widgets/size_ex.h (this library has no widgets).

#include <QColor>
#include <QList>

#include <map>
#include <optional>
#include <type_traits>
#include <utility>

// A ten-shade swatch (50, 100, 200, ... 900) around a primary colour.
struct MaterialSwatch {
  QColor primary;
  std::map<int, QColor> shades;

  // The shade, or the primary colour for a shade the swatch lacks.
  QColor operator[](int shade) const {
    const auto it = shades.find(shade);
    return it == shades.end() ? primary : it->second;
  }
  bool operator==(const MaterialSwatch& other) const {
    return primary == other.primary && shades == other.shades;
  }
};

namespace ColorEx {

// The colour moved the fraction t (0..1) of the way to opaque white; every
// 8-bit channel, alpha included, interpolated and truncated.
QColor lighterWith(const QColor& color, double t);
// The same towards opaque black.
QColor darkerWith(const QColor& color, double t);
// 50..400 darker (0.5..0.1 towards black), 500 the colour, 600..900 lighter
// (0.1..0.4 towards white): low shades dark, high shades light.
MaterialSwatch material(const QColor& color);

}  // namespace ColorEx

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
