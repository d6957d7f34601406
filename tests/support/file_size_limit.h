#pragma once

// A full disk for the writes of one scope, without privileges or a file
// system of its own: while a FileSizeLimit lives, no regular file of the
// process may grow past `bytes` (the soft RLIMIT_FSIZE), and a write that
// would is cut short there and then fails with EFBIG, where the kernel
// would otherwise stop the process with SIGXFSZ. Every thread's writes meet
// the limit. What a writer sees is a full disk's: a write(2) that stops
// part way and fails; Qt's buffered QFile::write still succeeds and only
// the flush fails. The limit and the signal's handling are given back when
// the scope ends.
//
//   {
//     FileSizeLimit full(100);
//     EXPECT_FALSE(writeSomething());
//   }

#include <csignal>
#include <sys/resource.h>

namespace lumo::test {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &signalBefore_);
    ::getrlimit(RLIMIT_FSIZE, &before_);
    rlimit limit = before_;
    limit.rlim_cur = before_.rlim_max == RLIM_INFINITY || bytes < before_.rlim_max ? bytes : before_.rlim_max;
    active_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    ::sigaction(SIGXFSZ, &signalBefore_, nullptr);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  // False when the limit could not be set (the test cannot go on).
  bool active() const { return active_; }

 private:
  rlimit before_{};
  struct sigaction signalBefore_ {};
  bool active_ = false;
};

}  // namespace lumo::test
