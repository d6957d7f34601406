// What GCC 12 does to a temporary initialised member by member inside a
// `co_await` expression: it destroys it once more than it made it (heap
// corruption when the temporary owns memory). cmake/check_co_await.cmake
// keeps such temporaries out of every co_await operand in src/ and tests/;
// when this test fails because the compiler builds the operand correctly,
// that check can be retired.

#include <gtest/gtest.h>

#include <coroutine>
#include <utility>

namespace {

int made = 0, gone = 0;

// Counts without owning memory, so the extra destruction shows as a number
// instead of a crash.
struct Counted {
  Counted() { ++made; }
  Counted(const Counted&) { ++made; }
  ~Counted() { ++gone; }
};
struct Aggregate {
  Counted counted;
};

// The smallest task that runs at once and keeps its frame until dropped.
struct Task {
  struct promise_type {
    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_never initial_suspend() { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() {}
  };
  explicit Task(std::coroutine_handle<promise_type> h) : handle(h) {}
  Task(Task&& other) : handle(std::exchange(other.handle, {})) {}
  ~Task() {
    if (handle) handle.destroy();
  }
  bool await_ready() { return true; }
  void await_suspend(std::coroutine_handle<>) {}
  void await_resume() {}
  std::coroutine_handle<promise_type> handle;
};

Task take(Aggregate) { co_return; }

// The faulty shape, on purpose: an aggregate built in the operand (in
// parentheses, which the check cannot tell from a constructor call; braces
// break the same way).
Task inTheOperand() {
  co_await take(Aggregate(Counted()));
}

// The shape the check asks for.
Task namedFirst() {
  Aggregate named;
  auto task = take(named);
  co_await std::move(task);
}

std::pair<int, int> count(Task (*coroutine)()) {
  made = gone = 0;
  { Task task = coroutine(); }
  return {made, gone};
}

TEST(CoAwaitTemporaries, NamingTheArgumentFirstDestroysWhatWasMade) {
  const auto [m, g] = count(&namedFirst);
  EXPECT_EQ(m, g);
}

TEST(CoAwaitTemporaries, ThisCompilerStillDestroysAnOperandsAggregateTwice) {
  const auto [m, g] = count(&inTheOperand);
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
  EXPECT_EQ(g, m + 1) << "GCC 12 no longer destroys the temporary twice: cmake/check_co_await.cmake can be retired";
#else
  EXPECT_EQ(g, m) << "this compiler destroys an operand's temporary twice: keep cmake/check_co_await.cmake";
#endif
}

}  // namespace
