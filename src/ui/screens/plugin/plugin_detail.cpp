/*
 * Lets the user browse the folders of one plugin source as a grid of tiles below a bar that shows
 * the current folder. Pressing a folder, the root button or a mouse button moves the shared plugin
 * path, and follow() then copies the new path to the provider of this source type. Listings come
 * back separately, through a stream that fills the model and switches between the loading, empty,
 * error and grid states. The bar watches the path itself, so it does not wait for a listing.
 */
#include "ui/screens/plugin/plugin_detail.h"

#include "foundation/log.h"
#include "sources/plugin_path.h"
#include "sources/plugin_service.h"
#include "sources/source_toast.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/kit/material/paint.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/text.h"
#include "ui/kit/retire.h"
#include "ui/kit/theme.h"
#include "ui/shared/supply/radius.h"
#include "ui/shared/supply/supply.h"
#include "ui/shared/gestures/gesture_detector.h"
#include "ui/shared/widgets/dir_widget.h"
#include "ui/shared/widgets/smooth_scroll.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The name under a tile: two lines at most, the second cut with an ellipsis.
QStringList nameLines(const QString& name, const QFont& font, int width) {
  // QTextLayout breaks the first line where the text allows it, so the lines match what fits the
  // width in this font.
  QStringList lines;
  QTextLayout layout(name, font);
  layout.beginLayout();
  int start = 0;
  for (int i = 0; i < 2; ++i) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    // The second line takes the whole rest of the name, not just what the layout would put on it,
    // so that elidedText() sees the overflow and adds the ellipsis. A rest that fits is kept
    // unchanged.
    if (i == 1) {
      lines << QFontMetrics(font).elidedText(name.mid(line.textStart()), Qt::ElideRight, width);
      start = -1;
      break;
    }
    lines << name.mid(line.textStart(), line.textLength());
    start = line.textStart() + line.textLength();
  }
  layout.endLayout();
  Q_UNUSED(start);
  return lines;
}

// Paints a folder (on its surface box) or a file tile in its cell.
class TileDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool folder = index.data(PluginEntryModel::IsFolderRole).toBool();
    const QRect cell = option.rect;
    const QFont font = Typography::labelMedium().font();
    const QFontMetrics fm(font);
    constexpr int kNameWidth = 78;
    const QStringList lines = nameLines(index.data(Qt::DisplayRole).toString(), font, kNameWidth);
    // Follows the lines really needed, so the box behind a folder with a one-line name is shorter
    // than one with two lines.
    const int textHeight = fm.lineSpacing() * int(lines.size());
    // The tile: 8 around a picture and the name, 4 between, at the cell's top centre.
    const int tileWidth = std::max(kTilePicture.width(), kNameWidth) + 16;
    const int tileHeight = 8 + kTilePicture.height() + 4 + textHeight + 8;
    const QRect tile(cell.left() + (cell.width() - tileWidth) / 2, cell.top(), tileWidth, tileHeight);
    // The view uses the same painter for the other tiles, so the hint, font and pen set here are
    // undone at the end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (folder) p->fillPath(kit::shapePath(QRectF(tile), luRadius() / 2), Theme::scheme().surface);
    const QPointF picture(tile.left() + (tile.width() - kTilePicture.width()) / 2.0, tile.top() + 8);
    if (folder) paintFolderPicture(*p, picture);
    else paintAudioFilePicture(*p, picture);
    p->setFont(font);
    p->setPen(Theme::scheme().onSurface);
    int y = tile.top() + 8 + kTilePicture.height() + 4;
    for (const QString& line : lines) {
      p->drawText(QRect(tile.left(), y, tile.width(), fm.lineSpacing()), Qt::AlignHCenter | Qt::AlignVCenter, line);
      y += fm.lineSpacing();
    }
    p->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    // The delegate asks for no size of its own; the cell comes from the grid size set in
    // PluginGrid::resizeEvent().
    return option.rect.size();
  }
};

}  // namespace

// ---- model ----

void PluginEntryModel::setEntries(const QList<Dir>& dirs, const QList<Music>& files, const QString& location) {
  // Rows are numbered with the folders first and the files after them. Everything is replaced
  // inside one reset, so the view never sees new folders beside old files.
  beginResetModel();
  dirs_ = dirs;
  files_ = files;
  location_ = location;
  endResetModel();
}

int PluginEntryModel::rowCount(const QModelIndex& parent) const {
  // The list is flat: an entry has no children, so a valid parent answers 0.
  return parent.isValid() ? 0 : int(dirs_.size() + files_.size());
}

QVariant PluginEntryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const int row = index.row();
  const bool folder = isFolder(row);
  switch (role) {
    // File rows are shifted by the number of folders: with 3 folders, row 4 is files_.at(1).
    case Qt::DisplayRole: return folder ? dirs_.at(row).name : files_.at(row - dirs_.size()).name;
    case IsFolderRole: return folder;
    // Files answer an empty value for both the path and the location, as they cannot be entered.
    case PathRole: return folder ? QVariant(dirs_.at(row).path) : QVariant();
    case LocationRole: return folder ? QVariant(location_ + QLatin1Char('/') + dirs_.at(row).name) : QVariant();
    default: return {};
  }
}

// ---- grid ----

PluginGrid::PluginGrid(QWidget* parent) : QListView(parent) {
  setObjectName(QStringLiteral("pluginGrid"));
  setViewMode(QListView::IconMode);
  setFlow(QListView::LeftToRight);
  setWrapping(true);
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  setUniformItemSizes(true);
  setSpacing(0);
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::NoSelection);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setMouseTracking(false);
  setItemDelegate(new TileDelegate(this));
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

QSize PluginGrid::cellSizeFor(int width) {
  // Before the first layout the width can be 0; a full-size cell avoids an empty grid size.
  if (width <= 0) return {kMaxTileWidth, int(std::lround(kMaxTileWidth / kRatio))};
  // Rounding up keeps a cell from becoming wider than kMaxTileWidth: a viewport 2.5 times that
  // width gets 3 columns, each about five sixths of it. The lower bound of 1 guards the division
  // below.
  const int perRow = std::max(1, int(std::ceil(double(width) / kMaxTileWidth)));
  // Whole-number division may leave a few pixels over on the right, but the columns together never
  // exceed the viewport.
  const int w = width / perRow;
  return {w, int(std::lround(w / kRatio))};
}

QSize PluginGrid::cellSize() const { return cellSizeFor(viewport()->width()); }

void PluginGrid::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  // Recomputed on each resize, so the number of columns and their width follow the viewport.
  setGridSize(cellSize());
}

void PluginGrid::mousePressEvent(QMouseEvent* event) {
  // A folder opens on the press, as the tiles always did.
  if (event->button() == Qt::LeftButton) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.data(PluginEntryModel::IsFolderRole).toBool()) {
      // The press stops here and the base class does not see it. File tiles and other buttons take
      // the usual path below.
      event->accept();
      Q_EMIT folderPressed(index.row());
      return;
    }
  }
  QListView::mousePressEvent(event);
}

// ---- browser ----

PluginDetail::PluginDetail(PluginType type, QWidget* parent)
    : QWidget(parent), type_(type), model_(new PluginEntryModel(this)), grid_(new PluginGrid) {
  setObjectName(QStringLiteral("PluginDetail"));
  grid_->setModel(model_);
  scroll_ = new SmoothScroll(grid_, 100, 300);
  gridBox_ = new QWidget;
  auto* boxLayout = new QVBoxLayout(gridBox_);
  boxLayout->setContentsMargins(16, 0, 0, 0);
  boxLayout->addWidget(scroll_);
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("folderBar"));
  bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);  // the grid takes the height
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(16, 8, 16, 8);
  barRow->setSpacing(8);
  TextFields folder;
  folder.style = Typography::regular().withSize(12);
  folder.overflow = TextOverflow::ellipsis;
  folder.maxLines = 1;
  folderText_ = new kit::Text(std::move(folder));
  folderText_->setObjectName(QStringLiteral("scanFolderText"));
  barRow->addWidget(folderText_, 1, Qt::AlignVCenter);
  rootButton_ = kit::Button::textx(QCoreApplication::translate("Plugins", "根目录"), [this] { toFirstLevel(); });
  rootButton_->setObjectName(QStringLiteral("rootButton"));
  barRow->addWidget(rootButton_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar);
  layout->addWidget(gridBox_);
  gridBox_->hide();
  // An item view receives its mouse events on the viewport, so a filter on the grid itself would
  // miss them.
  grid_->viewport()->installEventFilter(this);
  connect(grid_, &PluginGrid::folderPressed, this, &PluginDetail::openFolder);
  // Below the first level the right and back buttons go up here instead of
  // back a page; while a level walked up from is still ahead, forward goes
  // down to it instead of forward a page.
  GestureDetector::claimButtons(this, gestures::secondary | gestures::back,
                                [](const QPointF&) { return pluginPathProvider().notifier().index() > 0; });
  // Claimed only while a deeper level exists: with 3 segments, index 1 can go forward, but index 2
  // is the last and leaves the button to the page.
  GestureDetector::claimButtons(this, gestures::forward, [](const QPointF&) {
    const auto& path = pluginPathProvider().notifier();
    return path.index() < path.segments().size() - 1;
  });
  pluginPathProvider().watch(this, [this](const QString&) { updateBar(); });
  // The first fill; the watcher above handles later changes of the path.
  updateBar();

  // Shown before listening starts, so a listing delivered at once replaces the loading view and
  // not the other way round.
  show(Shows::loading, supply::loadingWidget());
  auto subscription = std::make_shared<lumo::StreamSubscription>();
  *subscription = plugin_service::browseItemsProvider(type).listen(
      this,
      [this](const BrowseItems& items) {
        if (items.first.isEmpty() && items.second.isEmpty()) {
          show(Shows::empty, supply::emptyWidget(QCoreApplication::translate("Plugins", "暂无文件")));
          return;
        }
        // The model is filled before the grid becomes visible, so the previous folder's tiles do
        // not show in between. The scroll goes back to the top because this may be another folder.
        model_->setEntries(items.first, items.second, pluginPathProvider().read());
        grid_->scrollToTop();
        show(Shows::grid, nullptr);
      },
      [this](const QString& error) {
        // Already in words the user reads (failure.h); redacted all the same.
        error_ = source_toast::redactedReason(error);
        show(Shows::error, supply::errorWidget(error_));
      });
  // A shared_ptr runs its deleter even for a null pointer, so this one serves purely as a guard:
  // when the last copy goes, the stream is cancelled and no longer calls into the widget.
  listening_ = std::shared_ptr<void>(nullptr, [subscription](void*) { subscription->cancel(); });
}

PluginDetail::~PluginDetail() = default;

// The old state view is retired before the new one takes its place. A null view means that the
// grid is the content and nothing is added.
void PluginDetail::show(Shows state, QWidget* view) {
  shows_ = state;
  kit::retire(state_);
  gridBox_->setVisible(state == Shows::grid);
  if (!view) return;
  state_ = view;
  // State views are made anew for each change, so each one needs the filter for its mouse releases
  // to reach the gestures.
  view->installEventFilter(this);
  static_cast<QVBoxLayout*>(layout())->addWidget(view);
}

// Called after the path has moved, because it reads the path as it is now. Every navigation method
// here ends with it.
void PluginDetail::follow() { chooseProvider(type_).set(pluginPathProvider().read()); }

void PluginDetail::openFolder(int row) {
  // Turns away file rows as well as rows that are out of range.
  if (row < 0 || row >= model_->rowCount() || !model_->isFolder(row)) return;
  // Read before go(), which changes the location that shownFolder() answers for.
  const QString from = shownFolder();
  const QString to = pluginPathProvider().notifier().go(model_->dir(row).path);
  // Keeps a readable name for the location: "Jazz" inside "/Music" is shown as "/Music/Jazz", and
  // inside "/" as "/Jazz" without a doubled slash.
  shownNames_.insert(to, (from.endsWith(QLatin1Char('/')) ? from : from + QLatin1Char('/')) + model_->dir(row).name);
  // The path changed before the name was stored, so a bar refreshed by the watcher could not show
  // it yet.
  updateBar();
  follow();
}

void PluginDetail::toFirstLevel() {
  pluginPathProvider().notifier().first();
  follow();
}

QString PluginDetail::shownFolder() const {
  const QString location = pluginPathProvider().read();
  // Locations entered through openFolder() have a stored name. Others are shown as they are, with
  // leading slashes reduced to one ("///a" becomes "/a") and an empty location shown as "/".
  if (const auto known = shownNames_.constFind(location); known != shownNames_.constEnd()) return *known;
  QString shown = location;
  while (shown.startsWith(QLatin1String("//"))) shown.remove(0, 1);
  return shown.isEmpty() ? QStringLiteral("/") : shown;
}

void PluginDetail::updateBar() {
  folderText_->setText(QCoreApplication::translate("Plugins", "扫描文件夹：%1").arg(shownFolder()));
  rootButton_->setVisible(pluginPathProvider().notifier().index() > 0);
}

void PluginDetail::up() {
  pluginPathProvider().notifier().prev();
  follow();
}

void PluginDetail::down() {
  pluginPathProvider().notifier().next();
  follow();
}

// True means that the button is one of the three gestures, whether or not the path could move;
// both callers use it to consume the release.
bool PluginDetail::releaseGesture(Qt::MouseButton button) {
  switch (button) {
    case Qt::RightButton:
      Log::d(QStringLiteral("PluginDetail: right button, one level up"));
      up();
      return true;
    case Qt::BackButton:
      Log::d(QStringLiteral("PluginDetail: back button, one level up"));
      up();
      return true;
    case Qt::ForwardButton:
      Log::d(QStringLiteral("PluginDetail: forward button, one level down"));
      down();
      return true;
    default: return false;
  }
}

void PluginDetail::mouseReleaseEvent(QMouseEvent* event) {
  if (!releaseGesture(event->button())) QWidget::mouseReleaseEvent(event);
}

bool PluginDetail::eventFilter(QObject* watched, QEvent* event) {
  // The gestures count over the grid and the state views as well. Taken
  // here, a release never reaches this widget a second time by propagation.
  if (event->type() == QEvent::MouseButtonRelease && (watched == grid_->viewport() || watched == state_)) {
    // Returning true swallows the release. Left-button releases fall through, so the grid and the
    // state views still get them.
    if (releaseGesture(static_cast<QMouseEvent*>(event)->button())) return true;
  }
  return QWidget::eventFilter(watched, event);
}
