#pragma once

// `PluginDetail`: the folder browser of a cloud drive, behind the account
// card of the plugin setting page.
//
// It follows `plugin_service::browseItemsProvider(type)`: the loading view,
// "Error: <reason>" (redacted: no query, token or cookie), "暂无文件", or a
// grid of the folders and then the files, in the drive's order. The grid is
// one list view over a model, its tiles painted as the folder and file
// tiles look (a thousand entries are a thousand rows of a model, not a
// thousand widgets): at most 126 wide, as many per row as fit, height =
// width / 0.9, no spacing, 16 on the left.
//
// Where it is, is the shared `PluginPath`; after every move the kind's
// chosen folder is set to the new location, which lists it. A press (not a
// release) on a folder opens it (`go`); releasing the right or the "back"
// button goes one level up (`prev`), "forward" one down again (`next`).
// Below the first level those buttons are the browser's own
// (GestureDetector::claimButtons): the window's right click and back button
// do not also leave the page; at the first level they do.
//
// Above the grid, the bar says which folder "选定文件夹" scans ("扫描文件夹：
// /Music/Pop", by the names the user walked, the stored path otherwise) and
// offers "根目录", back to the first level, once below it.
//
// UI thread only.

#include "database/enums.h"
#include "sources/plugin_item.h"

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QPointer>
#include <QWidget>

class SmoothScroll;
namespace kit {
class Text;
}

// The entries of one folder: its folders, then its files.
class PluginEntryModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { IsFolderRole = Qt::UserRole + 1, PathRole, LocationRole };
  using QAbstractListModel::QAbstractListModel;
  // `location`: the browse path's location, shown under a folder's name.
  void setEntries(const QList<Dir>& dirs, const QList<Music>& files, const QString& location);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool isFolder(int row) const { return row < dirs_.size(); }
  const Dir& dir(int row) const { return dirs_.at(row); }

 private:
  QList<Dir> dirs_;
  QList<Music> files_;
  QString location_;
};

class PluginGrid : public QListView {
  Q_OBJECT
 public:
  explicit PluginGrid(QWidget* parent = nullptr);
  // The cell size at the viewport's current width.
  QSize cellSize() const;
  static QSize cellSizeFor(int width);

  static constexpr int kMaxTileWidth = 126;
  static constexpr double kRatio = 0.9;

 Q_SIGNALS:
  void folderPressed(int row);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};

class PluginDetail : public QWidget {
  Q_OBJECT
 public:
  explicit PluginDetail(PluginType type, QWidget* parent = nullptr);
  ~PluginDetail() override;

  enum class Shows { loading, error, empty, grid };
  Shows shows() const { return shows_; }
  QString errorText() const { return error_; }
  PluginType type() const { return type_; }
  PluginGrid* grid() const { return grid_; }
  PluginEntryModel* model() const { return model_; }

  // The gestures (also reached through the mouse).
  void openFolder(int row);
  void up();
  void down();
  void toFirstLevel();
  // The folder the bar names, and its button back to the first level.
  QString shownFolder() const;
  QWidget* rootButton() const { return rootButton_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void show(Shows state, QWidget* view);
  // Sets the chosen folder to the browse path's location (which lists it).
  void follow();
  bool releaseGesture(Qt::MouseButton button);
  void updateBar();

  PluginType type_;
  Shows shows_ = Shows::loading;
  QString error_;
  PluginEntryModel* model_;
  PluginGrid* grid_;
  SmoothScroll* scroll_;
  QWidget* gridBox_;
  QPointer<QWidget> state_;
  QWidget* rootButton_;
  kit::Text* folderText_;
  // The names walked to each location (file-id drives list ids in the path).
  QHash<QString, QString> shownNames_;
  std::shared_ptr<void> listening_;
};
