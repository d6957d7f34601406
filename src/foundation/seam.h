#pragma once

// A seam: something a lower layer calls and a higher layer provides, so the
// lower layer needs no include of the higher one. The lower layer owns the
// seam (a function returning `lumo::Seam<T>&`) and reads it; start-up fills
// it once, in one place (app/wiring.cpp, which lists every seam and who
// fills it); until then it holds its empty value, which its owner documents
// (usually "nothing installed": the caller logs or does without).
//
// Tests fill a seam for their own scope and never reset globals by hand:
//
//   const auto hooks = play_service::hooks().scoped({.video = fake});
//
// puts back what the seam held when `hooks` goes out of scope.
//
// UI thread only, like everything that fills or reads one.

#include <utility>

namespace lumo {

template <class T>
class Seam {
 public:
  Seam() = default;
  explicit Seam(T empty) : empty_(empty), value_(std::move(empty)) {}
  Seam(const Seam&) = delete;
  Seam& operator=(const Seam&) = delete;

  const T& get() const { return value_; }
  const T& operator*() const { return value_; }
  const T* operator->() const { return &value_; }

  void fill(T value) { value_ = std::move(value); }
  // Back to the empty value.
  void reset() { value_ = empty_; }

  class [[nodiscard]] Scope {
   public:
    Scope(Seam& seam, T value) : seam_(seam), before_(std::exchange(seam.value_, std::move(value))) {}
    ~Scope() { seam_.value_ = std::move(before_); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Seam& seam_;
    T before_;
  };

  // Fills the seam until the returned scope ends (tests).
  Scope scoped(T value) { return Scope(*this, std::move(value)); }

 private:
  T empty_{};
  T value_{};
};

}  // namespace lumo
