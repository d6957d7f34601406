#pragma once

// The user's documents folder, as the host reports it (no trailing
// separator). The program keeps its database, covers, videos and lyrics
// below it. Tests replace the host with a fixed folder.

#include <QString>

#include <memory>

namespace platform {

class DocumentsFolder {
 public:
  virtual ~DocumentsFolder() = default;
  virtual QString path() const = 0;
};

// On Linux the variable XDG_DOCUMENTS_DIR when it is set to an absolute
// folder, else QStandardPaths::DocumentsLocation (XDG_DOCUMENTS_DIR from
// user-dirs.dirs); ~/Documents on macOS.
std::unique_ptr<DocumentsFolder> makeHostDocumentsFolder();

// The process-wide instance; the host one until replaced.
DocumentsFolder& documentsFolder();
void setDocumentsFolder(std::unique_ptr<DocumentsFolder> folder);

// Convenience: documentsFolder().path().
QString documentsPath();

}  // namespace platform
