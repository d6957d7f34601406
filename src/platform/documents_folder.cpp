#include "platform/documents_folder.h"

#include "foundation/folder_path.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {
namespace {

// Qt reads XDG_DOCUMENTS_DIR only from user-dirs.dirs; the variable set in
// the environment is the quicker way to point the program elsewhere, and
// wins. Only an absolute folder counts: a relative one would move with the
// working directory.
QString fromEnvironment() {
#if defined(Q_OS_MACOS)
  return {};
#else
  const QString p = qEnvironmentVariable("XDG_DOCUMENTS_DIR");
  return QDir::isAbsolutePath(p) ? QDir::cleanPath(p) : QString();
#endif
}

class HostDocumentsFolder final : public DocumentsFolder {
 public:
  QString path() const override {
    QString p = fromEnvironment();
    if (p.isEmpty()) p = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (p.isEmpty()) p = QDir::homePath() + QStringLiteral("/Documents");
    return pathWithoutTrailingSlash(p);
  }
};

std::unique_ptr<DocumentsFolder>& instance() {
  static std::unique_ptr<DocumentsFolder> folder;
  return folder;
}

}  // namespace

std::unique_ptr<DocumentsFolder> makeHostDocumentsFolder() { return std::make_unique<HostDocumentsFolder>(); }

DocumentsFolder& documentsFolder() {
  if (!instance()) instance() = makeHostDocumentsFolder();
  return *instance();
}

void setDocumentsFolder(std::unique_ptr<DocumentsFolder> folder) { instance() = std::move(folder); }

QString documentsPath() { return documentsFolder().path(); }

}  // namespace platform
