#pragma once

// A documents folder at a path of the caller's choosing, so a test or a
// benchmark keeps its database and downloads inside its own temporary folder.

#include "platform/documents_folder.h"

#include <QString>

namespace lumo::test {

class FixedDocuments final : public platform::DocumentsFolder {
 public:
  explicit FixedDocuments(QString path) : path_(std::move(path)) {}
  QString path() const override { return path_; }

 private:
  QString path_;
};

}  // namespace lumo::test
