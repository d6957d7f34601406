// The current-line lookup against the plain rule it stands for: search the
// lines from the last to the first for the first one that started strictly
// before the position. The tool answers with a binary search over a table
// of its own; any difference in index, line or "changed" aborts.

#include "lyrics/krc.h"
#include "lyrics/lrc.h"
#include "lyrics/lyric_tool.h"
#include "lyrics/qrc.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using std::chrono::milliseconds;

struct Expected {
  int index;
  bool isDefault;
};

Expected plainScan(const lumo::Lyric& lyric, qint64 positionMs) {
  const auto& lines = lyric.lines();
  int index = 0;
  for (int i = int(lines.size()) - 1; i >= 0; --i) {
    if (lines[i]->start.count() < positionMs) {
      index = i;
      break;
    }
  }
  const qint64 lineSecond = lines[index]->start.count() / 1000;
  const qint64 positionSecond = positionMs / 1000;
  const qint64 apart = lineSecond > positionSecond ? lineSecond - positionSecond : positionSecond - lineSecond;
  return {index, apart > 5};
}

[[noreturn]] void mismatch(const char* what, qint64 positionMs, qint64 got, qint64 wanted) {
  std::fprintf(stderr, "lookup differs from the plain scan: %s at %lld ms: got %lld, wanted %lld\n", what,
               static_cast<long long>(positionMs), static_cast<long long>(got), static_cast<long long>(wanted));
  std::abort();
}

void check(const lumo::Lyric& lyric, const std::vector<qint64>& positions) {
  lumo::LyricTool tool(lyric);
  if (lyric.lines().isEmpty()) return;  // no lines: the tool answers the default line, nothing to compare
  int previous = -1;
  for (const qint64 ms : positions) {
    const lumo::LyricLookup got = tool.get(milliseconds(ms));
    const Expected want = plainScan(lyric, ms);
    if (got.index != want.index) mismatch("index", ms, got.index, want.index);
    if (got.changed != (want.index != previous)) mismatch("changed", ms, got.changed, want.index != previous);
    const auto& wantLine = want.isDefault ? lumo::LrcLine::defaultLine() : lyric.lines()[want.index];
    if (want.isDefault ? got.line->content() != wantLine->content() || got.line->start != wantLine->start
                       : got.line != wantLine)
      mismatch("line", ms, got.line->start.count(), wantLine->start.count());
    previous = want.index;
  }
}

}  // namespace

// The first byte picks the format (LRC with and without separator, KRC,
// QRC); the next bytes, up to a NUL, give extra positions two bytes each
// (in tenths of seconds); the rest is the lyric text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int format = data[0] % 4;
  const uint8_t* rest = data + 1;
  size_t left = size - 1;
  const void* nul = std::memchr(rest, 0, left);
  const size_t head = nul ? size_t(static_cast<const uint8_t*>(nul) - rest) : 0;
  std::vector<qint64> positions;
  for (size_t i = 0; i + 1 < head; i += 2) positions.push_back(qint64(rest[i] | (rest[i + 1] << 8)) * 100 - 5000);
  if (nul) {
    rest += head + 1;
    left -= head + 1;
  }
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(rest), qsizetype(left));

  lumo::Lyric lyric = lumo::Lrc::empty();
  switch (format) {
    case 0: lyric = lumo::Lrc::fromLrcText(text); break;
    case 1: lyric = lumo::Lrc::fromLrcText(text, lumo::lyricSeparator()); break;
    case 2: {
      QString problem;
      lyric = lumo::Krc::fromKrcText(text, &problem);
      break;
    }
    default: lyric = lumo::Qrc::fromQrcText(text); break;
  }
  // Around every start, and the positions the input asked for.
  for (const auto& line : lyric.lines()) {
    const qint64 s = line->start.count();
    for (const qint64 d : {qint64(-6001), qint64(-1), qint64(0), qint64(1), qint64(5999), qint64(6000)})
      positions.push_back(s + d);
  }
  check(lyric, positions);
  return 0;
}
