#include "database/big_blocks.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <new>

namespace db {

namespace {

constexpr size_t kHugePage = 2u << 20;

size_t roundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

// A mapping of `bytes` (a multiple of kHugePage) starting on a 2 MiB
// boundary, so every 2 MiB of it can be one page.
char* mapAligned(size_t bytes) {
  const size_t extra = bytes + kHugePage;
  void* raw = mmap(nullptr, extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  auto* begin = static_cast<char*>(raw);
  auto* aligned = reinterpret_cast<char*>(roundUp(reinterpret_cast<uintptr_t>(begin), kHugePage));
  if (aligned > begin) munmap(begin, static_cast<size_t>(aligned - begin));
  char* const end = begin + extra;
  if (end > aligned + bytes) munmap(aligned + bytes, static_cast<size_t>(end - (aligned + bytes)));
  return aligned;
}

// The first block of this thread's last read, zeroed, kept for the next.
thread_local char* spare = nullptr;

}  // namespace

void BigBlocks::dropSpare() {
  if (spare) munmap(std::exchange(spare, nullptr), kFirstBlockBytes);
}

void preferHugePages(void* begin, size_t bytes) {
#ifdef MADV_HUGEPAGE
  const auto from = roundUp(reinterpret_cast<uintptr_t>(begin), kHugePage);
  const auto to = (reinterpret_cast<uintptr_t>(begin) + bytes) / kHugePage * kHugePage;
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)begin;
  (void)bytes;
#endif
}

BigBlocks::~BigBlocks() {
  for (size_t i = 0; i < blocks_.size(); ++i) {
    const auto [begin, bytes] = blocks_[i];
    if (i == 0 && bytes == kFirstBlockBytes && !spare) {
      // Zeroed again, as every piece taken is.
      std::memset(begin, 0, blocks_.size() == 1 ? used_ : firstUsed_);
      spare = begin;
      continue;
    }
    munmap(begin, bytes);
  }
}

void* BigBlocks::take(size_t bytes, size_t align) {
  size_t at = roundUp(used_, align);
  if (blocks_.empty() || at + bytes > blocks_.back().second) {
    // A small read stays in its first block, kept from the read before
    // (with a fresh one every time, the small reads of a search paid the
    // faults that the allocator's reused memory had spared them); only a
    // read that needs more gets fresh blocks, of 2 MiB pages.
    const bool first = blocks_.empty();
    if (blocks_.size() == 1) firstUsed_ = used_;
    const size_t size = std::max(first ? kFirstBlockBytes : kBlockBytes, roundUp(bytes, kHugePage));
    char* block = first && size == kFirstBlockBytes && spare ? std::exchange(spare, nullptr) : nullptr;
    if (!block) block = mapAligned(size);
    if (!first) preferHugePages(block, size);
    blocks_.emplace_back(block, size);
    mapped_ += size;
    at = 0;
  }
  used_ = at + bytes;
  return blocks_.back().first + at;
}

}  // namespace db
