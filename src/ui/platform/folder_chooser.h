#pragma once

// The desktop's folder chooser. `chooseFolder` shows it over `parent`'s
// window and gives the chosen folder, or none when the user cancels. Tests
// replace the chooser with `setFolderChooser`.
//
// UI thread only.

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace platform {

using FolderChooser = std::function<std::optional<QString>(QWidget* parent)>;

std::optional<QString> chooseFolder(QWidget* parent);
// Empty restores the desktop's chooser.
void setFolderChooser(FolderChooser chooser);

}  // namespace platform
