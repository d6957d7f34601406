#pragma once

// Shared by the fuzz targets: runs lookups over a parsed lyric, the way the
// lyric views do, so a parser that builds odd lines is caught there too.

#include "lyrics/lyric_tool.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace lumo::fuzz {

inline void exercise(const Lyric& lyric) {
  LyricTool tool(lyric);
  for (qint64 ms : {qint64(-1), qint64(0), qint64(999), qint64(10'000), qint64(1'000'000'000)}) {
    tool.get(std::chrono::milliseconds(ms));
    tool.set(ms);
  }
  for (const auto& line : lyric.lines()) {
    tool.get(line->start);
    (void)line->toString();
  }
  (void)lyric.toString();
}

}  // namespace lumo::fuzz
