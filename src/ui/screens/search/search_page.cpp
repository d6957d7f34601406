/*
 * Builds the search page: a scrolling column of sections that follow the shared search query. A
 * query change reaches SearchPage::follow, which hands a new stream to the music, artist and album
 * sections and to the drives in use, and the query itself to the video section. A section cancels
 * its old subscription before it takes the new one, then shows a loading view, its content or an
 * error, or hides when nothing was found. Sections set their own fixed height, so the column can
 * stack them and the page scrolls as a whole.
 */
#include "ui/screens/search/search_page.h"

#include "sources/plugin_item.h"

#include "ui/kit/retire.h"
#include "ui/shared/routers/router_view.h"
#include "foundation/storage.h"
#include "ui/kit/theme.h"
#include "ui/shared/widgets/smooth_scroll.h"
#include "ui/screens/tracks/collection_grid.h"
#include "ui/screens/tracks/track_grid.h"
#include "ui/kit/material/animate_count.h"
#include "ui/kit/material/text.h"
#include "ui/shared/state/search_state.h"
#include "library/library_views.h"
#include "ui/shared/supply/supply.h"
#include "ui/kit/text_styles.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace search_page {

namespace {

constexpr int kTopGap = 16, kTitleGap = 8, kBottomGap = 16;
// Heights of a whole section, gaps and title row included. Of the 186, 16 + 8 + 16 = 40 go to the
// gaps, and the title row and the content share the other 146.
constexpr int kCollectionHeight = 186, kVideoHeight = 786;
constexpr int kVideoCellWidth = 240, kVideoCellHeight = 176, kVideoGap = 16;

// Stands in while the seam is empty, so VideoSection needs no null check. It answers with an empty
// list, on which the section hides itself. Only watchItems and card are overridden; refreshItems
// is the base class's.
class NoVideoSearch final : public VideoSearch {
 public:
  lumo::Stream<QVariantList> watchItems(const QString&) override {
    lumo::StreamController<QVariantList> out(true);
    out.add({});
    return out.stream();
  }
  QWidget* card(const QVariant&) override { return new QWidget; }
};

// What the video section asks: the filled seam, or one that finds nothing.
VideoSearch& currentVideoSearch() {
  // The seam is read at each call, so a search filled in later is used from the next query on. The
  // result is a reference to what the seam owns: use it at once and do not store it.
  static NoVideoSearch none;
  if (const auto& search = *videoSearch()) return *search;
  return none;
}

// 16 px, the title row, 8 px, `content` stretched, 16 px unless left out.
QVBoxLayout* sectionLayout(QWidget* section, QWidget* titleRow, QWidget* content, bool trailingGap) {
  // The content has the only stretch, so it takes whatever the section's fixed height leaves after
  // the gaps and the title row. The caller has to set that height.
  auto* layout = new QVBoxLayout(section);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addSpacing(kTopGap);
  layout->addWidget(titleRow);
  layout->addSpacing(kTitleGap);
  layout->addWidget(content, 1);
  if (trailingGap) layout->addSpacing(kBottomGap);
  return layout;
}

// Looked up each time instead of kept, because setCount may have replaced the counter since.
kit::CounterBox* counterOf(QWidget* titleRow) { return titleRow->findChild<kit::CounterBox*>(); }

// The count of a shown section rolls to its new value; a section coming
// into view shows its count at once.
void setCount(QWidget* titleRow, int count, bool roll) {
  // The row must be one made by titleWidget: the counter has to be there, and the layout has to be
  // a QHBoxLayout for the cast below.
  kit::CounterBox* old = counterOf(titleRow);
  if (roll || old->counter()->value() == count) {
    old->setValue(count);
    return;
  }
  auto* layout = static_cast<QHBoxLayout*>(titleRow->layout());
  // The layout hands back the item that held the old counter: it is ours.
  delete layout->replaceWidget(old, kit::counterWidget(count), Qt::FindDirectChildrenOnly);
  kit::retire(old);
}

// The loading or error form of a section, in place of its content.
class StateHost {
 public:
  explicit StateHost(QWidget* section) : section_(section) {}
  // Shows `view` (owned) alone, as tall as it asks; null shows the content.
  void set(QWidget* view, QWidget* titleRow, QWidget* content) {
    kit::retire(view_);
    view_ = view;
    titleRow->setVisible(!view);
    content->setVisible(!view);
    // The section keeps the height of the last state view here. Whoever brings the content back
    // sets the content's height afterwards.
    if (!view) return;
    // setParent hides a widget, so the show() below is needed even for a view that was visible
    // before.
    view->setParent(section_);
    view->setGeometry(section_->rect());
    view->show();
    // The geometry above was taken from the old height. The change of height brings a resize
    // event, and the owner's resizeEvent calls fit() to stretch the view again.
    section_->setFixedHeight(std::max(view->sizeHint().height(), 36));
  }
  QWidget* view() const { return view_; }
  void fit() {
    if (view_) view_->setGeometry(section_->rect());
  }

 private:
  QWidget* section_;
  QPointer<QWidget> view_;
};

}  // namespace

// Columns are at most 320 px wide and the rows are held between 1 and 3, so the result runs from
// 120 to 244. At width 1600 there are 5 columns: 10 tracks make 2 rows and 58 + 124 = 182, while
// 30 tracks would make 6 rows, are held to 3 and give 244. The lower bound of one column keeps a
// width of 0 from dividing by zero.
double sectionHeight(int count, double width) {
  const double columns = std::max(1.0, std::ceil(width / 320));
  return 58 + 62 * std::clamp(count / columns, 1.0, 3.0);
}

QWidget* titleWidget(const QString& title, int count, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("sectionTitle"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* text = new kit::Text(title, TextStyles::searchTitle());
  // One line, never wrapped to make room.
  text->setFixedWidth(text->sizeHint().width() + 2);
  layout->addWidget(text, 0, Qt::AlignVCenter);
  layout->addSpacing(8);
  layout->addWidget(kit::counterWidget(count), 0, Qt::AlignVCenter);
  layout->addStretch(1);
  return row;
}

// One seam for the whole program, made at the first call. While it holds null, the video section
// falls back to a search without results.
lumo::Seam<std::shared_ptr<VideoSearch>>& videoSearch() {
  static lumo::Seam<std::shared_ptr<VideoSearch>> search;
  return search;
}

// ---- track section --------------------------------------------------------------------

TrackSection::TrackSection(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("trackSection"));
  titleRow_ = titleWidget(options_.title, 0);
  grid_ = new TrackGrid(options_.tileType);
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  sectionLayout(this, titleRow_, grid_, options_.trailingGap);
  hide();
}

// The stream is left at once, not when the context's destruction is noticed:
// a view of the same key asked for right after starts afresh.
TrackSection::~TrackSection() { sub_.cancel(); }

int TrackSection::count() const { return int(grid_->tracks().size()); }

// Cancelling first keeps a late answer to the previous query from overwriting the new one. An
// invalid stream, such as the {} passed for a drive switched off, means there is nothing to
// follow: the tracks are cleared and the section hides.
void TrackSection::follow(const lumo::Stream<QList<Audio>>& stream) {
  sub_.cancel();
  if (!stream.isValid()) {
    grid_->setTracks({});
    hide();
    return;
  }
  // Without the spinner the section stays hidden until tracks or an error arrive, so results of
  // the old query are not shown under the new one.
  if (options_.spinnerWhileLoading) showState(supply::loadingWidget());
  else hide();
  sub_ = stream.listen(
      this, [this](const QList<Audio>& tracks) { showTracks(tracks); },
      [this](const QString& error) { showState(supply::errorWidget(error)); });
}

// Takes ownership of the view and lets it fill the section in place of title and grid. The tracks
// are emptied as well, so count() is 0 while loading or after an error.
void TrackSection::showState(QWidget* view) {
  grid_->setTracks({});
  titleRow_->hide();
  grid_->hide();
  kit::retire(stateView_);
  stateView_ = view;
  view->setParent(this);
  setFixedHeight(std::max(view->sizeHint().height(), 36));
  view->setGeometry(rect());
  view->show();
  show();
}

void TrackSection::showTracks(const QList<Audio>& tracks) {
  kit::retire(stateView_);
  if (tracks.isEmpty()) {
    grid_->setTracks({});
    hide();
    return;
  }
  // This has to come before titleRow_->show(), because it asks whether the title was on screen
  // until now. After a spinner the title was hidden and the count appears at once; a later update
  // of the same stream, such as 12 to 13 tracks, finds it visible and rolls.
  setCount(titleRow_, int(tracks.size()), isVisible() && titleRow_->isVisible());
  titleRow_->show();
  grid_->show();
  grid_->setTracks(tracks);
  fitHeight();
  show();
}

// Does nothing while a state view or no tracks are shown, since the height is then not derived
// from rows.
void TrackSection::fitHeight() {
  if (stateView_ || grid_->tracks().isEmpty()) return;
  // The parent's width is used because the section may not have been laid out to its new width
  // yet. The number of columns, and so the height, depends on it.
  const int width = parentWidget() ? parentWidget()->contentsRect().width() : this->width();
  setFixedHeight(int(std::lround(sectionHeight(count(), width))));
}

void TrackSection::resizeEvent(QResizeEvent*) {
  if (stateView_) stateView_->setGeometry(rect());
}

// SectionList::insertSection installs this filter on the column. A new column width can change the
// number of columns, so the height is worked out again; the event is passed on for the column to
// handle too.
bool TrackSection::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) fitHeight();
  return QWidget::eventFilter(watched, event);
}

// ---- section list -----------------------------------------------------------------------

SectionList::SectionList(QWidget* parent) : QScrollArea(parent), column_(new QWidget) {
  setObjectName(QStringLiteral("sectionList"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The column takes the width of the viewport, so resizing the window resizes the column, and
  // that is what makes the track sections refit their height.
  setWidgetResizable(true);
  // Transparent without a style sheet: one here would restyle every widget
  // of every section as it is added (3 ms of the page's making).
  viewport()->setAutoFillBackground(false);
  column_->setObjectName(QStringLiteral("sectionColumn"));
  column_->setAutoFillBackground(false);
  auto* layout = new QVBoxLayout(column_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // This stretch must stay the last item: it takes up the spare height when the sections are
  // shorter than the viewport, so they stay at the top at their own heights.
  layout->addStretch(1);
  setWidget(column_);
  verticalScrollBar()->setSingleStep(28);
}

void SectionList::addSection(QWidget* section) {
  auto* layout = static_cast<QVBoxLayout*>(column_->layout());
  // Just before the closing stretch. With three sections the layout counts 4 items, so the new one
  // goes to index 3.
  insertSection(layout->count() - 1, section);
}

// The index is a position in the column's layout. insertWidget makes the column the section's
// parent, which TrackSection::eventFilter compares the watched object with. Other sections need no
// filter, as their content height does not depend on the width.
void SectionList::insertSection(int index, QWidget* section) {
  static_cast<QVBoxLayout*>(column_->layout())->insertWidget(index, section);
  if (auto* tracks = qobject_cast<TrackSection*>(section)) column_->installEventFilter(tracks);
}

}  // namespace search_page

using namespace search_page;

// ---- artist and album rows ------------------------------------------------------------------

class SearchPage::CollectionSection : public QWidget {
 public:
  CollectionSection(const QString& title, const QString& route) {
    setObjectName(QStringLiteral("collectionSection"));
    // SearchPage::section finds a section by this property, not by the text of the title row.
    setProperty("title", title);
    titleRow_ = titleWidget(title, 0);
    grid_ = new CollectionGrid(route);
    grid_->setRowMode(12);
    scroll_ = new SmoothScroll(grid_, 100, 200);
    scroll_->setOrientation(Qt::Horizontal);
    sectionLayout(this, titleRow_, scroll_, true);
    hide();
  }
  ~CollectionSection() override { sub_.cancel(); }

  // One body for artists and albums: T needs only to convert to CollectionGrid::Item. It may be
  // called again for each query, and the loading view replaces the old cards until the new list
  // comes.
  template <typename T>
  void follow(const lumo::Stream<QList<T>>& stream) {
    sub_.cancel();
    state_.set(supply::loadingWidget(), titleRow_, scroll_);
    show();
    sub_ = stream.listen(
        this,
        [this](const QList<T>& items) {
          state_.set(nullptr, titleRow_, scroll_);
          QList<CollectionGrid::Item> cards;
          cards.reserve(items.size());
          for (const T& item : items) cards.append(item);
          grid_->setItems(cards);
          setCount(titleRow_, int(cards.size()), false);
          // Set after the state view is gone, because that view had fixed the section to its own
          // height.
          setFixedHeight(kCollectionHeight);
          setVisible(!cards.isEmpty());
        },
        [this](const QString& error) {
          grid_->setItems({});
          state_.set(supply::errorWidget(error), titleRow_, scroll_);
          show();
        });
  }

  CollectionGrid* grid() const { return grid_; }

 protected:
  void resizeEvent(QResizeEvent*) override { state_.fit(); }

 private:
  QWidget* titleRow_;
  CollectionGrid* grid_;
  SmoothScroll* scroll_;
  StateHost state_{this};
  lumo::StreamSubscription sub_;
};

// ---- videos -------------------------------------------------------------------------------

namespace {

// The video cards in as many columns as keep each no wider than 240 px,
// 176 px tall, 16 px apart.
class VideoCards : public QWidget {
 public:
  // Takes over the cards by making them children, and retires the previous ones. An empty list
  // clears the section.
  void setCards(const QList<QWidget*>& cards) {
    for (QWidget* old : cards_) kit::retire(old);
    cards_ = cards;
    for (QWidget* c : cards_) {
      c->setParent(this);
      c->show();
    }
    relayout();
  }
  int count() const { return int(cards_.size()); }

 protected:
  void resizeEvent(QResizeEvent*) override { relayout(); }

 private:
  void relayout() {
    const int w = width();
    // Adding one gap to the width lets each column count as 240 + 16 = 256. A width of 1000 gives
    // 1016 / 256 = 3.97, rounded up to 4 columns, and each cell is (1000 - 48) / 4 = 238 wide.
    const int columns = std::max(1, int(std::ceil(double(w + kVideoGap) / (kVideoCellWidth + kVideoGap))));
    const double cell = double(w - (columns - 1) * kVideoGap) / columns;
    for (int i = 0; i < cards_.size(); ++i) {
      const int r = i / columns, c = i % columns;
      const int x = int(std::lround(c * (cell + kVideoGap)));
      // Both edges are rounded, and the width is their difference, so rounding does not add up
      // across a row and the last column ends exactly at the widget's right edge.
      const int right = int(std::lround(c * (cell + kVideoGap) + cell));
      cards_[i]->setGeometry(x, r * (kVideoCellHeight + kVideoGap), right - x, kVideoCellHeight);
    }
    const int rows = int((cards_.size() + columns - 1) / columns);
    // The minimum height is what makes the surrounding scroll area scroll. 9 cards in 4 columns
    // fill 3 rows: 3 * 192 - 16 = 560, as no gap follows the last row.
    setMinimumHeight(rows > 0 ? rows * (kVideoCellHeight + kVideoGap) - kVideoGap : 0);
  }
  QList<QWidget*> cards_;
};

}  // namespace

// Shows the video results in a scroll area of their own inside the scrolling page, or a text when
// the source is switched off. It is given the page's scroll area to decide which of the two takes
// the wheel.
class SearchPage::VideoSection : public QWidget {
 public:
  VideoSection(QScrollArea* page) : page_(page) {
    setObjectName(QStringLiteral("videoSection"));
    setProperty("title", QCoreApplication::translate("Search", "哔哩哔哩"));
    titleRow_ = titleWidget(QCoreApplication::translate("Search", "哔哩哔哩"), 0);
    content_ = new QWidget;
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    permission_ = new kit::Text(QString(), TextStyles::searchTitle());
    permission_->setObjectName(QStringLiteral("videoPermission"));
    stack->addWidget(permission_, 1, Qt::AlignCenter);
    grid_ = new QScrollArea;
    grid_->setObjectName(QStringLiteral("videoGrid"));
    grid_->setFrameShape(QFrame::NoFrame);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setWidgetResizable(true);
    grid_->viewport()->setAutoFillBackground(false);
    cards_ = new VideoCards;
    grid_->setWidget(cards_);
    // Event filters installed last run first, so this one sees a wheel event before the scroll
    // area's own handling does.
    grid_->viewport()->installEventFilter(this);
    stack->addWidget(grid_, 1);
    sectionLayout(this, titleRow_, content_, true);
    // The grid takes the wheel only while the page stands at its end.
    auto* bar = page_->verticalScrollBar();
    // With a range of 0 to 500 this is true at 500 and false at 499. A page that fits without
    // scrolling has its value and maximum both at 0, so the grid takes the wheel at once.
    auto recompute = [this, bar] { scrolls_ = bar->value() == bar->maximum(); };
    connect(bar, &QScrollBar::valueChanged, this, recompute);
    // Sections that appear or change height move the page's end without moving the value, so the
    // range has to be watched too.
    connect(bar, &QScrollBar::rangeChanged, this, recompute);
    hide();
  }
  ~VideoSection() override { sub_.cancel(); }

  // `again`: asked anew, not joined to a search of the same query (a retry).
  void follow(const QString& query, const QString& permission, bool again = false) {
    sub_.cancel();
    if (query.isEmpty()) {
      // Going back from the page clears the query while the page still
      // stands: a video search for nothing would only fail.
      state_.set(nullptr, titleRow_, content_);
      cards_->setCards({});
      hide();
      return;
    }
    if (!permission.isEmpty()) {
      // The source is switched off: its text, no search.
      state_.set(nullptr, titleRow_, content_);
      cards_->setCards({});
      setCount(titleRow_, 0, false);
      permission_->setText(permission);
      permission_->show();
      grid_->hide();
      setFixedHeight(kCollectionHeight);
      show();
      return;
    }
    permission_->hide();
    grid_->show();
    state_.set(supply::loadingWidget(), titleRow_, content_);
    show();
    // The search is chosen at the moment of asking. The answer replaces the loading view with
    // cards and the full 786 height, or hides the section when there are none.
    sub_ = (again ? currentVideoSearch().refreshItems(query) : currentVideoSearch().watchItems(query)).listen(
        this,
        [this](const QVariantList& items) {
          state_.set(nullptr, titleRow_, content_);
          QList<QWidget*> cards;
          for (const QVariant& item : items) cards.append(currentVideoSearch().card(item));
          cards_->setCards(cards);
          setCount(titleRow_, int(items.size()), false);
          setFixedHeight(kVideoHeight);
          setVisible(!items.isEmpty());
        },
        [this, query, permission](const QString& error) {
          cards_->setCards({});
          // What failed and why (failure.h), and a way to ask again.
          state_.set(supply::errorWidget(error, [this, query, permission] { follow(query, permission, true); }),
                     titleRow_, content_);
          show();
        });
  }

  QScrollArea* grid() const { return grid_; }
  bool scrolls() const { return scrolls_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == grid_->viewport() && event->type() == QEvent::Wheel && !scrolls_) {
      // Not at the page's end yet: the wheel moves the page.
      QCoreApplication::sendEvent(page_->verticalScrollBar(), event);
      return true;
    }
    return QWidget::eventFilter(watched, event);
  }
  void resizeEvent(QResizeEvent*) override { state_.fit(); }

 private:
  QScrollArea* page_;
  QWidget* titleRow_;
  QWidget* content_;
  kit::Text* permission_;
  QScrollArea* grid_;
  VideoCards* cards_;
  bool scrolls_ = true;
  StateHost state_{this};
  lumo::StreamSubscription sub_;
};

// ---- page ----------------------------------------------------------------------------------

namespace {

// A drive's section is titled with the drive's name as the plugin pages
// show it ("WebDAV", "百度网盘").
struct Drive {
  // The switch is kept as a function and not as a value, so it is read afresh at each query.
  PluginType plugin;
  ReadWriteValue<bool>& (*used)();
  MusicType type;
};

// The order here is the order of the sections on the page, and the index is shared with drives_.
// The two must keep the same length and order, as must kDriveCount.
const Drive kDrives[] = {{PluginType::alist, &sAlistUsed, MusicType::alist},
                         {PluginType::webdav, &sWebDAVUsed, MusicType::webdav},
                         {PluginType::baidu, &sBaiduUsed, MusicType::baidu},
                         {PluginType::aliyun, &sAliyunUsed, MusicType::aliyun},
                         {PluginType::pan123, &sPan123Used, MusicType::pan123},
                         {PluginType::quark, &sQuarkUsed, MusicType::quark}};

}  // namespace

SearchPage::SearchPage(QWidget* parent) : QWidget(parent), list_(new SectionList) {
  setObjectName(QStringLiteral("SearchPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The order of the addSection calls is the order on the page. Drive sections are placed later,
  // relative to the albums, and so end up before the videos.
  music_ = trackSection(QCoreApplication::translate("Search", "音乐"), MusicType::search);
  list_->addSection(music_);
  artists_ =
      new CollectionSection(QCoreApplication::translate("Search", "歌手"), QStringLiteral("searchartist_detail"));
  list_->addSection(artists_);
  albums_ = new CollectionSection(QCoreApplication::translate("Search", "专辑"), QStringLiteral("searchablum_detail"));
  list_->addSection(albums_);
  videos_ = new VideoSection(list_);
  videoGrid_ = videos_->grid();
  list_->addSection(videos_);
  layout->addWidget(supply::buildFade(list_));
  auto& query = search_widget::searchQueryProvider();
  query.watch(this, [this](const QString& q) { follow(q); });
  // The first search is started by hand with the query as it stands; the watch above serves the
  // changes.
  follow(query.read());
}

TrackSection* SearchPage::trackSection(const QString& title, MusicType type) {
  auto* section = new TrackSection({title, type, true, true});
  section->setProperty("title", title);
  return section;
}

// Makes the section at its first use and returns the same one afterwards.
TrackSection* SearchPage::driveSection(int drive) {
  if (!drives_[drive]) {
    // After the albums and every drive before it that has its section.
    auto* layout = list_->column()->layout();
    // With albums at 2 and sections for drives 0 and 3, drive 1 gets 2 + 1 + 1 = 4: behind drive
    // 0, in front of drive 3.
    int at = layout->indexOf(albums_) + 1;
    for (int before = 0; before < drive; ++before) at += drives_[before] ? 1 : 0;
    const Drive& d = kDrives[drive];
    drives_[drive] = trackSection(plugin_item::nameOf(d.plugin), d.type);
    list_->insertSection(at, drives_[drive]);
  }
  return drives_[drive];
}

// Runs for each query, the empty one included. Sections are reused, and following a new stream
// drops the old one.
void SearchPage::follow(const QString& q) {
  library::AudiosView search;
  search.keyword = q;
  music_->follow(library::watchAudiosProvider(MusicType::search, search));
  artists_->follow(library::watchArtistItemsProvider(q, GetDataType::search));
  albums_->follow(library::watchAlbumItemsProvider(q, GetDataType::search));
  // The drives' switches and the video source's are read at each build. A
  // drive never switched on has no section: most users have none, and six
  // hidden sections cost the first key a third of the page's making.
  for (int i = 0; i < kDriveCount; ++i) {
    const Drive& d = kDrives[i];
    if (d.used().get()) driveSection(i)->follow(library::watchAudiosProvider(d.type, search));
    else if (drives_[i]) drives_[i]->follow({});
  }
  videos_->follow(q, sBilibiliPermission().get());
}

QWidget* SearchPage::section(const QString& title) const {
  for (QWidget* w : list_->column()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (w->property("title").toString() == title && w->isVisibleTo(list_->column())) return w;
  return nullptr;
}

bool SearchPage::videoGridScrolls() const { return videos_->scrolls(); }

void registerSearchPage() {
  // The route state is not used: the page takes its query from the shared provider.
  pageRegistry().insert(QStringLiteral("SearchPage"), [](const RouteState&) { return new SearchPage; });
}
