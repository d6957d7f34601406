#include "ui/screens/home/local_page.h"

#include "ui/kit/retire.h"
#include "ui/shared/gestures/gesture_detector.h"
#include "ui/shared/widgets/dir_widget.h"
#include "ui/shared/widgets/edge_fade.h"
#include "ui/screens/tracks/track_tile.h"
#include "ui/screens/home/music_bar.h"
#include "library/local_paths.h"
#include "playback/play_service.h"
#include "sources/plugin_path.h"
#include "database/track_identity.h"
#include "ui/shared/supply/supply.h"

#include <QCoreApplication>
#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

Audio localFileTrack(const QString& name, const QString& path) {
  Audio a;
  a.id = -1;
  a.favorite = false;
  a.title = QFileInfo(name).fileName();
  a.file = path;
  a.sourceType = 0;
  a.hash = stringHash(path);
  return a;
}

namespace {

// A folder cell: opens on press.
class FolderCell : public DirWidget {
 public:
  FolderCell(const QString& name, const QString& path, std::function<void()> onOpen)
      : DirWidget(name, path), onOpen_(std::move(onOpen)) {}

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) onOpen_();
    else DirWidget::mousePressEvent(e);
  }

 private:
  std::function<void()> onOpen_;
};

// A file cell: plays the folder on a double click, drags its track.
class FileCell : public FileWidget {
 public:
  FileCell(const QString& name, Audio track, std::function<void()> onDouble)
      : FileWidget(name), track_(std::move(track)), onDouble_(std::move(onDouble)) {}

 protected:
  void mousePressEvent(QMouseEvent* e) override { press_ = e->position().toPoint(); }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (track_tile::dragBegins(e, press_)) track_tile::dragTrack(this, track_, MusicType::local, press_);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) onDouble_();
  }

 private:
  Audio track_;
  std::function<void()> onDouble_;
  QPoint press_;
};

}  // namespace

LocalPage::LocalPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("LocalPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The browse path starts at "/" in a new process and the cloud drives'
  // pages share it: it must stand on the chosen folder before a sub-folder
  // is opened from it, whether or not a folder chip was tapped.
  auto anchorPath = [](const QString& chosen) {
    auto& path = pluginPathProvider().notifier();
    if (!chosen.isEmpty() && path.currentLocation() != chosen) path.init(chosen);
  };
  pathChooseProvider().watch(this, anchorPath);
  anchorPath(pathChooseProvider().read());
  auto follow = [this](const auto&) { rebuild(); };
  pathTabProvider().watch(this, follow);
  localBrowseItemsProvider().watch(this, follow);
  // Below the chosen folder, right click and the back button go up a level
  // here instead of back a page; while a level walked up from is still
  // ahead, the forward button goes down to it instead of forward a page.
  GestureDetector::claimButtons(this, gestures::secondary | gestures::back,
                                [](const QPointF&) { return pluginPathProvider().notifier().index() > 0; });
  GestureDetector::claimButtons(this, gestures::forward, [](const QPointF&) {
    const auto& path = pluginPathProvider().notifier();
    return path.index() < path.segments().size() - 1;
  });
  rebuild();
}

void LocalPage::setContent(QWidget* content) {
  // Opening a folder rebuilds the page from inside its cell's own click.
  kit::retire(content_);
  content_ = content;
  layout()->addWidget(content);
  content->show();
}

void LocalPage::rebuild() {
  files_.clear();
  if (pathTabProvider().read().isEmpty()) {
    setContent(supply::emptyWidget(QCoreApplication::translate("Home", "暂无文件夹")));
    return;
  }
  const auto& listing = localBrowseItemsProvider().read();
  if (!listing) {
    setContent(supply::loadingWidget());
    return;
  }
  if (!QFileInfo(listing->folder).isDir()) {
    setContent(supply::errorWidget(QCoreApplication::translate("Home", "找不到文件夹 ") + listing->folder));
    return;
  }
  if (listing->dirs.isEmpty() && listing->musics.isEmpty()) {
    setContent(supply::emptyWidget(QCoreApplication::translate("Home", "暂无文件")));
    return;
  }
  for (const Music& m : listing->musics) files_ << localFileTrack(m.name, m.modified);
  auto* grid = new QWidget;
  auto* g = new QGridLayout(grid);
  g->setContentsMargins(16, 0, 0, 0);
  g->setSpacing(0);
  const int cols = std::max(1, int(std::ceil(double(width() - 16) / kMaxColumnWidth)));
  columns_ = cols;
  const double cellWidth = double(std::max(1, width() - 16)) / cols;
  int i = 0;
  const QString location = pluginPathProvider().read();
  auto place = [&](QWidget* cell) {
    cell->setFixedSize(int(cellWidth), int(cellWidth / 0.9));
    g->addWidget(cell, i / cols, i % cols);
    ++i;
  };
  for (const Dir& d : listing->dirs)
    place(new FolderCell(d.name, location + QLatin1Char('/') + d.name, [this, name = d.name] { open(name); }));
  for (int f = 0; f < files_.size(); ++f)
    place(new FileCell(listing->musics.at(f).name, files_.at(f), [this, f] { playFile(f); }));
  g->setRowStretch(g->rowCount(), 1);
  g->setColumnStretch(cols, 1);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(grid);
  // Nothing in the scroll area paints a background: the page's shows
  // through. (A translucent grid left the area unpainted, so it showed
  // black, old listings and sheared copies after a resize.)
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  scroll->viewport()->setAutoFillBackground(false);
  grid->setAutoFillBackground(false);  // setWidget turned it on
  EdgeFade::install(scroll);
  setContent(scroll);
}

void LocalPage::open(const QString& name) {
  pathChooseProvider().set(pluginPathProvider().notifier().go(name));
}

void LocalPage::up() {
  const auto& path = pluginPathProvider().notifier();
  if (path.index() <= 0) return;  // never above the chosen folder
  pathChooseProvider().set(pluginPathProvider().notifier().prev());
}

void LocalPage::down() { pathChooseProvider().set(pluginPathProvider().notifier().next()); }

void LocalPage::playFile(int index) {
  if (index >= 0 && index < files_.size()) play_service::updatePlayList(files_, index);
}

void LocalPage::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton || e->button() == Qt::BackButton) up();
  else if (e->button() == Qt::ForwardButton) down();
}

void LocalPage::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const int cols = std::max(1, int(std::ceil(double(width() - 16) / kMaxColumnWidth)));
  if (cols != columns_) rebuild();
}
