/*
 * Asks a replaceable function for a folder when one is installed, and otherwise Qt's directory
 * dialog, whose empty answer on cancel becomes nullopt.
 */
#include "ui/platform/folder_chooser.h"

#include <QFileDialog>

namespace platform {

namespace {
FolderChooser& installed() {
  static FolderChooser chooser;
  return chooser;
}
}  // namespace

std::optional<QString> chooseFolder(QWidget* parent) {
  if (installed()) return installed()(parent);
  const QString folder = QFileDialog::getExistingDirectory(parent);
  if (folder.isEmpty()) return std::nullopt;
  return folder;
}

void setFolderChooser(FolderChooser chooser) { installed() = std::move(chooser); }

}  // namespace platform
