#pragma once

// Memory for the big, short-lived buffers of a read of many rows (database
// layer internals, any one thread at a time).
//
// Filling a fresh buffer of tens of megabytes costs a page fault per 4 KiB,
// which on a busy or virtual machine costs more than the writes themselves.
// Blocks taken here are their own mappings. The first (2 MiB, all a read
// of up to about 3,500 rows needs) is kept by its thread for the next one,
// its pages already faulted in, until `dropSpare`: a search runs several
// small reads a key. The ones past it are in 2 MiB pages where the system
// gives them (transparent huge pages, asked for with madvise): a fault per
// 2 MiB. They go back to the system whole when the owner goes, instead of
// staying with the allocator as freed memory.

#include <cstddef>
#include <utility>
#include <vector>

namespace db {

// Asks for 2 MiB pages on the whole 2 MiB pages inside [begin, begin +
// bytes), a buffer about to be filled from end to end. Nothing when the
// range holds none or the system says no.
void preferHugePages(void* begin, size_t bytes);

class BigBlocks {
 public:
  BigBlocks() = default;
  ~BigBlocks();
  BigBlocks(const BigBlocks&) = delete;
  BigBlocks& operator=(const BigBlocks&) = delete;

  // `bytes` of zeroed memory aligned to `align` (a power of two up to
  // 4096), valid until this goes. Throws std::bad_alloc when the system has
  // no more.
  void* take(size_t bytes, size_t align = 1);

  // The bytes mapped so far.
  size_t mapped() const { return mapped_; }

  // Gives back the first block this thread keeps, if any.
  static void dropSpare();

 private:
  static constexpr size_t kFirstBlockBytes = 2u << 20;
  static constexpr size_t kBlockBytes = 8u << 20;

  std::vector<std::pair<char*, size_t>> blocks_;
  size_t used_ = 0;       // of the last block
  size_t firstUsed_ = 0;  // of the first block
  size_t mapped_ = 0;
};

}  // namespace db
