#pragma once

// The seams a test fills, each put back when the holder ends, the last
// filled first: a fixture keeps one as a member and never resets a seam by
// hand.
//
//   lumo::test::FilledSeams seams;
//   seams.fill(source::linkResolverOf(SourceType::webdav), resolver);

#include "foundation/seam.h"

#include <memory>
#include <vector>

namespace lumo::test {

class FilledSeams {
 public:
  FilledSeams() = default;
  FilledSeams(const FilledSeams&) = delete;
  FilledSeams& operator=(const FilledSeams&) = delete;
  ~FilledSeams() { clear(); }

  template <class T, class V>
  void fill(lumo::Seam<T>& seam, V&& value) {
    scopes_.push_back(std::make_shared<typename lumo::Seam<T>::Scope>(seam, T(std::forward<V>(value))));
  }
  // Puts every seam back now.
  void clear() {
    while (!scopes_.empty()) scopes_.pop_back();
  }

 private:
  std::vector<std::shared_ptr<void>> scopes_;
};

}  // namespace lumo::test
