#pragma once

// Every benchmark's verdict on a line, and its exit status: a line printed
// "MISSED" makes the benchmark exit 1, so scripts/bench fails with it.
//
//   std::printf("... %s\n", bench::verdict(ratio <= 1.5));
//   return bench::exitStatus();

namespace bench {

inline int& missedLines() {
  static int missed = 0;
  return missed;
}

// "met", or "MISSED" counted against the exit status.
inline const char* verdict(bool met) {
  if (!met) ++missedLines();
  return met ? "met" : "MISSED";
}

// 1 when a line was missed (or `failed`: the benchmark could not measure), else 0.
inline int exitStatus(bool failed = false) { return failed || missedLines() > 0 ? 1 : 0; }

}  // namespace bench
