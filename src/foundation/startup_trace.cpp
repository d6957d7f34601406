#include "foundation/startup_trace.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace StartupTrace {

namespace {

long long nowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// 0: not read yet; -1: off; otherwise the origin in nanoseconds.
std::atomic<long long> origin{0};

long long readOrigin() {
  const char* value = std::getenv("LUMO_STARTUP_TRACE");
  if (!value || !*value) return -1;
  char* end = nullptr;
  const long long given = std::strtoll(value, &end, 10);
  // "1" or any other small value switches tracing on from the first mark.
  return given > 1000000000LL && end && !*end ? given : nowNs();
}

long long start() {
  long long from = origin.load(std::memory_order_relaxed);
  if (from == 0) {
    long long expected = 0;
    from = readOrigin();
    if (!origin.compare_exchange_strong(expected, from)) from = expected;
  }
  return from;
}

}  // namespace

bool on() { return start() >= 0; }

void mark(const char* what) {
  const long long from = start();
  if (from < 0) return;
  std::fprintf(stderr, "startup %8.2f %s\n", static_cast<double>(nowNs() - from) / 1e6, what);
}

}  // namespace StartupTrace
