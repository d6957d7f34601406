#pragma once

// `MetaPage`, the settings category "音源数据": the watched music folders
// (add, turn into track lists, open, rename, show or hide, remove) and the
// list of the plugin sources with the way to the plugin page. The folder
// list and everything a change sets off belong to `LocalPaths`; this page
// only calls it.
//
// UI thread only.

#include "library/local_paths.h"

#include <QWidget>

#include <functional>

class MetaPage : public QWidget {
  Q_OBJECT
 public:
  explicit MetaPage(QWidget* parent = nullptr);
  // The fourteen sources the program knows, in the order of the chips.
  static QStringList sourceNames();
};

// One folder row.
QWidget* pathWidget(const AudioPath& entry, std::function<void()> onToggle,
                    std::function<void(const QString&)> onRename, std::function<void()> onDelete);

// A source chip.
QWidget* MetaButton(const QString& text, std::function<void()> onTap);
