#include "database/big_blocks.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdint>

#include <sys/mman.h>
#include <cstring>
#include <vector>

namespace {

// Whether the page holding `p` is mapped in this process, and resident.
bool mapped(const void* p) {
  unsigned char state = 0;
  auto* page = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(4095));
  return mincore(page, 4096, &state) == 0;
}
bool resident(const void* p) {
  unsigned char state = 0;
  auto* page = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(4095));
  return mincore(page, 4096, &state) == 0 && (state & 1);
}

// The address sanitizer's shadow of the blocks is resident memory of the
// process too, and it stays when they go: the process's figure says what the
// blocks hold only in a build without it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentFiguresHold = false;
#else
constexpr bool kResidentFiguresHold = true;
#endif

// This process's resident memory in MiB.
double residentMiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
  return -1;
}

TEST(BigBlocks, PiecesAreZeroedAlignedAndApart) {
  db::BigBlocks blocks;
  struct Piece {
    unsigned char* at;
    size_t bytes;
  };
  std::vector<Piece> pieces;
  // Small and large pieces, odd sizes, every alignment a reader asks for;
  // past the first block and across block ends.
  const size_t sizes[] = {1, 3, 8, 100, 4096, 70'000, 3u << 20, 9u << 20, 17};
  const size_t aligns[] = {1, 4, 8, 8, 4096, 8, 8, 1, 4};
  for (int round = 0; round < 4; ++round) {
    for (size_t i = 0; i < std::size(sizes); ++i) {
      auto* at = static_cast<unsigned char*>(blocks.take(sizes[i], aligns[i]));
      ASSERT_EQ(reinterpret_cast<uintptr_t>(at) % aligns[i], 0u) << sizes[i];
      for (size_t b = 0; b < sizes[i]; b += 997) ASSERT_EQ(at[b], 0) << sizes[i];
      ASSERT_EQ(at[sizes[i] - 1], 0) << sizes[i];
      std::memset(at, static_cast<int>(pieces.size() % 251 + 1), sizes[i]);
      pieces.push_back({at, sizes[i]});
    }
  }
  // No piece was written over by a later one.
  for (size_t p = 0; p < pieces.size(); ++p) {
    const auto want = static_cast<unsigned char>(p % 251 + 1);
    EXPECT_EQ(pieces[p].at[0], want) << p;
    EXPECT_EQ(pieces[p].at[pieces[p].bytes - 1], want) << p;
  }
  EXPECT_GE(blocks.mapped(), 4 * (12u << 20));
}

TEST(BigBlocks, TheMemoryGoesBackToTheSystemWithThemAndTheSpare) {
  db::BigBlocks::dropSpare();
  const double before = residentMiB();
  std::vector<const char*> pieces;
  {
    db::BigBlocks blocks;
    for (int i = 0; i < 96; ++i) {
      auto* piece = static_cast<char*>(blocks.take(1u << 20, 8));
      std::memset(piece, 1, 1u << 20);
      pieces.push_back(piece);
    }
    if (kResidentFiguresHold) EXPECT_GT(residentMiB() - before, 80);
    for (const char* piece : pieces) EXPECT_TRUE(resident(piece));
  }
  // All but the first block (2 MiB, the first two pieces, written whole),
  // kept for the next read of this thread.
  EXPECT_TRUE(resident(pieces[0]));
  EXPECT_TRUE(resident(pieces[1]));
  for (size_t i = 2; i < pieces.size(); ++i) EXPECT_FALSE(mapped(pieces[i])) << i;
  const double kept = residentMiB() - before;
  if (kResidentFiguresHold) {
    EXPECT_GT(kept, 1.5);
    EXPECT_LT(kept, 6);
  }
  db::BigBlocks::dropSpare();
  EXPECT_FALSE(mapped(pieces[0]));
  if (kResidentFiguresHold) EXPECT_LT(residentMiB() - before, kept - 1.5);
}

TEST(BigBlocks, TheNextOnTheThreadStartsInTheKeptFirstBlockZeroed) {
  db::BigBlocks::dropSpare();
  unsigned char* first = nullptr;
  {
    db::BigBlocks blocks;
    first = static_cast<unsigned char*>(blocks.take(5000));
    std::memset(first, 7, 5000);
    std::memset(blocks.take(3u << 20), 7, 3u << 20);  // past the first block
  }
  db::BigBlocks again;
  auto* at = static_cast<unsigned char*>(again.take(5000));
  EXPECT_EQ(at, first);
  for (int b = 0; b < 5000; ++b) ASSERT_EQ(at[b], 0) << b;
  // Another at the same time gets a block of its own.
  db::BigBlocks other;
  EXPECT_NE(other.take(16), static_cast<void*>(at));
}

}  // namespace
