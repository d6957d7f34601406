#include "platform/documents_folder.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {
namespace {

class HostDocumentsFolder final : public DocumentsFolder {
 public:
  QString path() const override {
    QString p = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (p.isEmpty()) p = QDir::homePath() + QStringLiteral("/Documents");
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    return p;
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
