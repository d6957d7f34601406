/*
 * Looks up tags, cover and lyric for the playing track and lets the user copy found values into an
 * editable first row. checkTrack() makes the query, refresh() runs it, and showLoading(),
 * showResults() or showError() swaps the content. Typing writes straight into draft_, while a copy
 * changes draft_ and calls rebuildTable() to show it. Nothing is saved until apply() stores the
 * whole draft or tapOwnLyric() the lyric alone. The single search field moves from table to table
 * and must leave the old one before that goes.
 */
#include "ui/screens/scrape/scrape_page.h"

#include "database/database_service.h"
#include "foundation/log.h"
#include "foundation/placeholder_covers.h"
#include "foundation/timer.h"
#include "library/library_actions.h"
#include "lyrics/lyric_service.h"
#include "lyrics/lyric_tool.h"
#include "playback/play_service.h"
#include "ui/kit/control_kit/icons.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/image.h"
#include "ui/kit/material/text.h"
#include "ui/kit/retire.h"
#include "ui/kit/theme.h"
#include "ui/screens/lyric/lyrics_source_tile.h"
#include "ui/shared/routers/router_view.h"
#include "ui/shared/supply/supply.h"

#include <QCoreApplication>
#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace scrape_page {

// Negative input counts as 0. Hours are padded to two digits but not wrapped: 3725 gives
// "01:02:05" and 360000 gives "100:00:00".
QString formatDuration(qint64 seconds) {
  const qint64 s = std::max<qint64>(0, seconds);
  auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
  return two(s / 3600) + QLatin1Char(':') + two(s / 60 % 60) + QLatin1Char(':') + two(s % 60);
}

// The hash last searched for or applied. Being a function static it outlives the page, so a page
// built later still sees the value of an earlier one.
std::optional<qint64>& lastHash() {
  static std::optional<qint64> hash;
  return hash;
}

// The texts are indexed by the Column value, so their order must follow the enum, and columnCount
// itself is not a valid argument. The lookup runs on each call, so the text follows the language
// installed at that moment.
QString headerText(Column column) {
  static const char* const texts[] = {QT_TRANSLATE_NOOP("Scrape", "封面"), QT_TRANSLATE_NOOP("Scrape", "歌手"),
                                      QT_TRANSLATE_NOOP("Scrape", "专辑"), QT_TRANSLATE_NOOP("Scrape", "风格"),
                                      QT_TRANSLATE_NOOP("Scrape", "语言"), QT_TRANSLATE_NOOP("Scrape", "年份"),
                                      QT_TRANSLATE_NOOP("Scrape", "时长"), QT_TRANSLATE_NOOP("Scrape", "歌词")};
  return QCoreApplication::translate("Scrape", texts[column]);
}

// Pixels by Column value, in the order of headerText(). Header and rows are both placed from these
// numbers, which is what keeps them aligned.
int columnWidth(Column column) {
  static const int widths[] = {50, 150, 150, 150, 100, 100, 100, 300};
  return widths[column];
}

// A valid time such as 2021-05-01T00:00:00 becomes "2021-05-01", the form apply() parses back; a
// missing or invalid one becomes an empty text.
QString yearText(const std::optional<QDateTime>& year) {
  if (!year || !year->isValid()) return {};
  return year->toString(Qt::ISODate).left(10);
}

namespace {
// The text fields and cover of a track; `noCover` stands in for a missing cover.
Draft fieldsOf(const Audio& track, const QString& noCover) {
  // The lyric is not filled here: draftOf() takes it from the cache and copyAll() from the search
  // result.
  Draft d;
  d.title = track.title.value_or(QString());
  d.artist = track.artist.value_or(QString());
  d.album = track.album.value_or(QString());
  d.genre = track.genre.value_or(QString());
  d.language = track.language.value_or(QString());
  d.year = yearText(track.year);
  d.cover = track.cover.value_or(noCover);
  return d;
}
}  // namespace

// The lyric comes synchronously from the cache, keyed by the hash in decimal. A failed read is
// only logged, so the row still appears with its other fields and no lyric.
Draft draftOf(const Audio& track) {
  Draft d = fieldsOf(track, lumo::kPlaceholderCover);
  if (track.hash) {
    try {
      if (auto cached = lyric_service::lyricPathSync(QString::number(*track.hash))) d.lyric = *cached;
    } catch (const std::exception& error) {
      Log::e(QStringLiteral("The cached lyric of %1 cannot be read: %2")
                 .arg(*track.hash)
                 .arg(QString::fromUtf8(error.what())));
    }
  }
  return d;
}

}  // namespace scrape_page

namespace {

using namespace scrape_page;

// A hash of -1 means no track, just like a missing one. Callers check this before they dereference
// the hash.
bool hasTrack(const Audio& track) { return track.hash && *track.hash != -1; }

// A cell's tinted tile: the secondary container colour at 30 %, 1 px in
// from the cell's edges, so the table shows thin gaps between cells.
class CellCard : public QWidget {
 public:
  // A null child gives an empty tile. The 1 px margins match the inset in paintEvent(), so the
  // child stays on the tinted area.
  explicit CellCard(QWidget* child) {
    setObjectName(QStringLiteral("scrapeCell"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    if (child) layout->addWidget(child);
    // The tint is read from the scheme at each paint, so a repaint is enough after a theme change.
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QColor tint = Theme::scheme().secondaryContainer;
    tint.setAlphaF(0.3f);
    p.fillRect(rect().adjusted(1, 1, -1, -1), tint);
  }
};

// A text that runs an action when tapped (on release, inside it).
class TapText : public QWidget {
 public:
  // Without a colour the text keeps its default style, and without an action the widget shows no
  // hand cursor and ignores clicks.
  TapText(const QString& text, std::optional<QColor> color, std::function<void()> onTap)
      : onTap_(std::move(onTap)) {
    TextFields f;
    f.text = text;
    f.textAlign = Qt::AlignCenter;
    f.maxLines = 1;
    f.overflow = TextOverflow::ellipsis;
    if (color) f.style = TextStyle().withColor(*color);
    text_ = new kit::Text(f, this);
    text_->setObjectName(QStringLiteral("cellText"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(text_, 1, Qt::AlignVCenter);
    if (onTap_) setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The action may rebuild the table this widget sits in, so nothing here may touch a member
    // after the call.
    if (onTap_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onTap_();
  }

 private:
  kit::Text* text_;
  std::function<void()> onTap_;
};

QWidget* sideButton(const IconData& icon, std::function<void()> onChoose, const QString& name) {
  const kit::IconButtonOptions bare{std::nullopt, QMarginsF(0, 0, 0, 0), std::nullopt, std::nullopt};
  auto* b = kit::Button::icono(icon, std::move(onChoose), bare);
  b->setObjectName(name);
  b->setFixedSize(32, kRowHeight);
  return b;
}

// The upload button appears only when `onChoose` is given, and the text takes the width that is
// left. Without `onTap` the cell is plain text, as in the header.
QWidget* buildCell(const QString& text, std::optional<QColor> color = std::nullopt,
                   std::function<void()> onTap = {}, std::function<void()> onChoose = {}) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (onChoose) layout->addWidget(sideButton(QStringLiteral("file_upload"), std::move(onChoose),
                                             QStringLiteral("uploadButton")));
  layout->addWidget(new TapText(text, color, std::move(onTap)), 1);
  return new CellCard(row);
}

// The edit keeps the raw pointer `value` and writes each keystroke through it, so the target must
// outlive the widget. The callers pass fields of draft_, whose addresses stay the same even when
// the whole draft is assigned anew.
QWidget* buildEdit(QString* value, const QColor& color, std::function<void()> onChoose = {}) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 4, 0);
  layout->setSpacing(0);
  if (onChoose) layout->addWidget(sideButton(QStringLiteral("ads_click"), std::move(onChoose),
                                             QStringLiteral("applyButton")));
  auto* edit = new QLineEdit(*value);
  edit->setObjectName(QStringLiteral("cellEdit"));
  edit->setPlaceholderText(QCoreApplication::translate("Scrape", "请输入"));
  QFont font = edit->font();
  font.setPixelSize(14);
  edit->setFont(font);
  // The colours are fixed in the style sheet at this moment; a later theme shows only once the
  // cell is built again.
  edit->setStyleSheet(QStringLiteral("QLineEdit { color: %1; border: 1px solid %2; border-radius: 8px;"
                                     " padding: 2px 6px; background: transparent; }")
                          .arg(color.name(), Theme::scheme().outline.name()));
  // textEdited fires for the user's typing and not for setText(). The table is not rebuilt here,
  // so cursor and focus stay in place.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [value](const QString& text) {
    Debouncer::cancel();
    *value = text;
  });
  layout->addWidget(edit, 1, Qt::AlignVCenter);
  return new CellCard(row);
}

// The fixed 50 x 50 size matters to placeRow(), which moves a cover but does not resize it.
QWidget* buildCover(const QString& source, std::function<void()> onTap = {}) {
  kit::AvatarOptions o;
  o.size = 50;
  o.radius = 4;
  o.fit = BoxFit::cover;
  o.onTap = std::move(onTap);
  auto* image = kit::Image::avatar(source, o);
  image->setObjectName(QStringLiteral("cellCover"));
  image->setFixedSize(50, 50);
  return image;
}

// Every kind other than lrc gets the translated second label. The 4 px side margins match those of
// TapText.
QWidget* buildLyric(const lumo::Lyric& lyric, std::optional<QColor> color, std::function<void()> onTap) {
  const QString label = lyric.kind() == lumo::Lyric::Kind::lrc ? QStringLiteral("LRC") : QCoreApplication::translate("Scrape", "逐字");
  auto* tile = new LyricSourceTile(lyric, label, color, std::move(onTap));
  tile->setObjectName(QStringLiteral("cellLyric"));
  auto* box = new QWidget;
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(4, 0, 4, 0);
  layout->addWidget(tile, 1, Qt::AlignVCenter);
  return new CellCard(box);
}

// Treats a missing lyric and an empty one alike, so that neither gets a tile nor is stored.
bool hasLines(const std::optional<lumo::Lyric>& lyric) { return lyric && !lyric->isEmpty(); }

// A grid whose header row and first column stay in place: the body scrolls
// both ways and the two pinned strips follow it.
class PinnedTable : public QWidget {
 public:
  // Lays out a 2 x 2 grid: fixed corner, header strip, first column and scrolling body.
  // QScrollArea does not resize its content by default, so header, column and body must arrive
  // with their sizes set, as rebuildTable() does.
  PinnedTable(QWidget* corner, QWidget* header, QWidget* column, QWidget* body) {
    setObjectName(QStringLiteral("scrapeTable"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    auto strip = [](QWidget* content, const QString& name) {
      auto* area = new QScrollArea;
      area->setObjectName(name);
      area->setFrameShape(QFrame::NoFrame);
      // A hidden scroll bar still has a range and a value, so the strip can be moved from code
      // although it shows no bar.
      area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      area->setWidget(content);
      area->viewport()->setAutoFillBackground(false);
      return area;
    };
    corner->setFixedSize(kFirstColumnWidth, kRowHeight);
    header_ = strip(header, QStringLiteral("scrapeHeader"));
    header_->setFixedHeight(kRowHeight);
    column_ = strip(column, QStringLiteral("scrapeFirstColumn"));
    column_->setFixedWidth(kFirstColumnWidth);
    body_ = new QScrollArea;
    body_->setObjectName(QStringLiteral("scrapeBody"));
    body_->setFrameShape(QFrame::NoFrame);
    body_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    body_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    body_->setWidget(body);
    body_->viewport()->setAutoFillBackground(false);
    // Header and body content have the same width, and the first column and body the same height,
    // so the body's scroll values can be passed on unchanged.
    connect(body_->horizontalScrollBar(), &QScrollBar::valueChanged, header_->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(body_->verticalScrollBar(), &QScrollBar::valueChanged, column_->verticalScrollBar(),
            &QScrollBar::setValue);
    grid->addWidget(corner, 0, 0);
    grid->addWidget(header_, 0, 1);
    grid->addWidget(column_, 1, 0);
    grid->addWidget(body_, 1, 1);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);
  }
  QScrollArea* body() const { return body_; }

 private:
  QScrollArea* header_;
  QScrollArea* column_;
  QScrollArea* body_;
};

// 50 + 3 x 150 + 3 x 100 + 300 = 1100 pixels, used for both the header and the body.
int bodyWidth() {
  int w = 0;
  for (int c = 0; c < columnCount; ++c) w += columnWidth(Column(c));
  return w;
}

// Lays `cells` (one per column) out as row `row` of `body`.
void placeRow(QWidget* body, int row, const QList<QWidget*>& cells) {
  // The position in `cells` is the Column value, so the order of the list decides the width each
  // cell gets. With the widths above, artist starts at x = 50, album at 200 and genre at 350.
  int x = 0;
  for (int c = 0; c < cells.size(); ++c) {
    QWidget* cell = cells[c];
    cell->setParent(body);
    const int w = columnWidth(Column(c));
    // A cover keeps its own size and is centred in its slot; the other cells are stretched to fill
    // theirs.
    if (c == cover) cell->move(x + (w - cell->width()) / 2, row * kRowHeight + (kRowHeight - cell->height()) / 2);
    else cell->setGeometry(x, row * kRowHeight, w, kRowHeight);
    x += w;
  }
}

// apply() does not wait for this task, so failures have to be caught here. The tracks are taken by
// value and no page is referenced, so the write can go on after the page has closed.
QCoro::Task<> store(QList<Audio> tracks) {
  try {
    auto writing = library::updateAudio(std::move(tracks));
    co_await std::move(writing);
  } catch (const std::exception& error) {
    Log::e(QStringLiteral("Applying the scraped values failed: %1").arg(QString::fromUtf8(error.what())));
  }
}

}  // namespace

ScrapePage::ScrapePage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ScrapePage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("scrapeSearch"));
  field_->setPlaceholderText(QCoreApplication::translate("Scrape", "请输入"));
  // The action starts with an empty icon; paintIcon fills it now and again on each theme change,
  // because the colour is rendered into the pixmap.
  auto* searchIcon = field_->addAction(QIcon(), QLineEdit::LeadingPosition);
  auto paintIcon = [searchIcon] {
    searchIcon->setIcon(QIcon(QPixmap::fromImage(icons::render(Icons::search, 18, Theme::scheme().onSurfaceVariant))));
  };
  paintIcon();
  // The current track's row takes its colours when built: a new theme builds it again.
  connect(&Theme::instance(), &Theme::changed, this, [this, paintIcon] {
    paintIcon();
    if (state_ == State::table) rebuildTable(true);
  });
  connect(field_, &QLineEdit::textEdited, this, [] { Debouncer::cancel(); });
  connect(field_, &QLineEdit::returnPressed, this, [this] {
    // While a search runs the field has no refresh action.
    if (state_ != State::loading) refresh();
  });
  lumo::playProvider().watch(this, [this](const Audio&) { checkTrack(); });
  // The row shows the player's length only while the track has none of its own, so other tracks
  // need no rebuild. Typed values survive it because they are already in draft_.
  lumo::playerDurationProvider().watch(this, [this](qint64) {
    const Audio track = lumo::playProvider().read();
    if (state_ == State::table && track.duration.value_or(0) <= 0) rebuildTable(true);
  });
  // Starts the first search. The field is still empty here, so the early return in checkTrack()
  // cannot apply, even if lastHash() already holds this track.
  checkTrack();
}

// The listener's callbacks capture `this`, so the search must end before the page does.
ScrapePage::~ScrapePage() { search_.cancel(); }

// A repeated report of the same track returns early and so keeps the typed query and the draft. A
// track with neither artist nor title leaves a single space in the field, which counts as not
// empty next time.
void ScrapePage::checkTrack() {
  const Audio track = lumo::playProvider().read();
  if (!field_->text().isEmpty() && track.hash == lastHash()) return;
  lastHash() = track.hash;
  field_->setText(track.artist.value_or(QString()) + QLatin1Char(' ') + track.title.value_or(QString()));
  refresh();
}

// The old search is cancelled first, so its late results cannot replace the new ones. The loading
// view is set up before listening starts, so it cannot cover a result that has already arrived.
void ScrapePage::refresh() {
  search_.cancel();
  showLoading();
  const QString query = field_->text();
  search_ = lyric_service::watchScrapes(query).listen(
      this, [this](const QList<lyric_service::ScrapeItem>& results) { showResults(results); },
      [this](const QString& error) {
        Log::e(QStringLiteral("The scrape search failed: ") + error);
        showError();
      });
}

void ScrapePage::setContent(QWidget* content) {
  // The field outlives every table: take it out before the old one goes.
  field_->setParent(this);
  // rebuildTable() shows the field again in the new corner; the error view has no table, so there
  // it stays hidden.
  field_->hide();
  kit::retire(content_.data());
  content_ = content;
  layout()->addWidget(content);
  content->show();
}

void ScrapePage::showLoading() {
  state_ = State::loading;
  results_.clear();
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  auto* spinner = supply::loadingWidget();
  spinner->setFixedHeight(60);
  column->addWidget(spinner);
  setContent(box);
  // Without rows only the corner with the search field and the header are built. The box is new
  // and does not hold the old table, so the table is added to its layout by hand below.
  rebuildTable(false);
  column->addWidget(table_, 1);
  table_->show();
  Q_EMIT stateChanged();
}

// results_ and draft_ are set before rebuildTable(true), which reads both. Edits not yet applied
// are dropped here. An empty result list still gives the current track's row.
void ScrapePage::showResults(const QList<lyric_service::ScrapeItem>& results) {
  state_ = State::table;
  results_ = results;
  // A new table starts again from the current track's values.
  draft_ = draftOf(lumo::playProvider().read());
  counter_ = 0;
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  setContent(box);
  rebuildTable(true);
  column->addWidget(table_, 1);
  table_->show();
  Q_EMIT stateChanged();
}

void ScrapePage::showError() {
  state_ = State::error;
  results_.clear();
  setContent(supply::errorWidget(QCoreApplication::translate("Scrape", "获取歌词失败，请检查网络连接或稍后再试。")));
  // The table went with the old content, so the pointer is cleared and the next rebuild finds no
  // old table to replace.
  table_ = nullptr;
  Q_EMIT stateChanged();
}

// Builds a whole new table from draft_, results_ and the current track, then puts it in the old
// one's place if the current layout holds that one. The field is first moved back to the page, or
// it would go with the old corner.
void ScrapePage::rebuildTable(bool withRows) {
  QWidget* old = table_;
  QLayout* holder = content_ ? content_->layout() : nullptr;
  field_->setParent(this);

  auto* corner = new QWidget;
  auto* cornerLayout = new QHBoxLayout(corner);
  cornerLayout->setContentsMargins(1, 1, 1, 1);
  cornerLayout->addWidget(field_);
  field_->show();

  auto* header = new QWidget;
  header->setFixedSize(bodyWidth(), kRowHeight);
  QList<QWidget*> headerCells;
  for (int c = 0; c < columnCount; ++c) {
    auto* cell = buildCell(headerText(Column(c)));
    // placeRow() does not resize the cover column's cell, so that header cell needs its size set
    // here.
    cell->setFixedSize(columnWidth(Column(c)), kRowHeight);
    headerCells << cell;
  }
  placeRow(header, 0, headerCells);

  // One row for the track plus one for each result: three results give four rows. The first column
  // and the body share this height, so they scroll together.
  const int rows = withRows ? 1 + int(results_.size()) : 0;
  auto* first = new QWidget;
  first->setFixedSize(kFirstColumnWidth, rows * kRowHeight);
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("scrapeRows"));
  body->setFixedSize(bodyWidth(), rows * kRowHeight);

  if (withRows) {
    const Audio track = lumo::playProvider().read();
    QColor own = Theme::scheme().tertiary;
    // Falls back to the secondary colour when the scheme has no valid tertiary one.
    if (!own.isValid()) own = Theme::scheme().secondary;
    auto* title = buildEdit(&draft_.title, own, [this] { apply(); });
    title->setParent(first);
    title->setGeometry(0, 0, kFirstColumnWidth, kRowHeight);
    // A length of 0 is no length: the player's, once it knows one.
    const qint64 seconds = track.duration.value_or(0) > 0 ? *track.duration
                                                           : lumo::playerDurationProvider().read() / 1000;
    // The cells must be listed in Column order. The edits write into draft_; the length is plain
    // text and is not part of what apply() saves.
    placeRow(body, 0,
             {buildCover(draft_.cover), buildEdit(&draft_.artist, own), buildEdit(&draft_.album, own),
              buildEdit(&draft_.genre, own), buildEdit(&draft_.language, own), buildEdit(&draft_.year, own),
              buildCell(formatDuration(seconds), own),
              hasLines(draft_.lyric) ? buildLyric(*draft_.lyric, own, [this] { tapOwnLyric(); }) : buildCell({})});

    for (int i = 0; i < results_.size(); ++i) {
      const Audio& found = results_[i].audio;
      auto* cell = buildCell(found.title.value_or(QString()), std::nullopt, [this, i] { copyTitle(i); },
                             [this, i] { copyAll(i); });
      cell->setParent(first);
      cell->setGeometry(0, (i + 1) * kRowHeight, kFirstColumnWidth, kRowHeight);
      // Makes the tap action for one column of this result. It captures the index, not a reference
      // into results_, and copyValue() checks that index again when the tap comes.
      auto copy = [this, i](Column c) { return [this, i, c] { copyValue(i, c); }; };
      const lumo::Lyric& lyric = results_[i].lyric;
      placeRow(body, i + 1,
               {buildCover(found.cover.value_or(lumo::kSmallPlaceholderCover), copy(cover)),
                buildCell(found.artist.value_or(QString()), std::nullopt, copy(artist)),
                buildCell(found.album.value_or(QString()), std::nullopt, copy(album)),
                buildCell(found.genre.value_or(QString()), std::nullopt, copy(genre)),
                buildCell(found.language.value_or(QString()), std::nullopt, copy(language)),
                buildCell(yearText(found.year), std::nullopt, copy(year)),
                buildCell(found.duration ? formatDuration(*found.duration) : QString()),
                lyric.isEmpty() ? buildCell({}) : buildLyric(lyric, std::nullopt, copy(Column::lyric))});
    }
  }

  auto* table = new PinnedTable(corner, header, first, body);
  // Counts the copies made since the results arrived; showResults() sets it back to 0.
  table->setProperty("counter", counter_);
  table_ = table;
  if (old) {
    // The layout hands back the old table's item: ours to delete.
    if (QLayoutItem* replaced = holder ? holder->replaceWidget(old, table) : nullptr) {
      delete replaced;
      table->show();
    }
    // The tap that led here may still be running in a cell of the old table, so it is handed to
    // kit::retire() and not deleted on the spot.
    kit::retire(old);
  }
  // Changing the field's parent takes the focus from it, so it is given back after each rebuild.
  field_->setFocus();
}

// `row` counts results, not table rows: 0 is the table's second row. An edit takes its text from
// draft_ only when it is built, so the copied value needs a rebuild to show.
void ScrapePage::copyValue(int row, Column column) {
  if (row < 0 || row >= results_.size()) return;
  const Audio& found = results_[row].audio;
  switch (column) {
    case cover: draft_.cover = found.cover.value_or(lumo::kSmallPlaceholderCover); break;
    case artist: draft_.artist = found.artist.value_or(QString()); break;
    case album: draft_.album = found.album.value_or(QString()); break;
    case genre: draft_.genre = found.genre.value_or(QString()); break;
    case language: draft_.language = found.language.value_or(QString()); break;
    case year: draft_.year = yearText(found.year); break;
    case lyric: draft_.lyric = results_[row].lyric; break;
    // A length cannot be copied, so nothing changes and no rebuild follows.
    case duration:
    case columnCount: return;
  }
  ++counter_;
  rebuildTable(true);
}

// The title sits in the pinned first column and has no Column value, so copyValue() cannot handle
// it.
void ScrapePage::copyTitle(int row) {
  if (row < 0 || row >= results_.size()) return;
  draft_.title = results_[row].audio.title.value_or(QString());
  ++counter_;
  rebuildTable(true);
}

void ScrapePage::copyAll(int row) {
  if (row < 0 || row >= results_.size()) return;
  // Replaces the whole draft, typed text included. A result without a cover brings the small
  // placeholder with it.
  draft_ = fieldsOf(results_[row].audio, lumo::kSmallPlaceholderCover);
  // A result without a lyric empties the first row's lyric.
  draft_.lyric = results_[row].lyric.isEmpty() ? std::nullopt : std::optional<lumo::Lyric>(results_[row].lyric);
  ++counter_;
  rebuildTable(true);
}

// Sends the draft to the library and, if it has lines, the lyric to the player's provider and the
// cache. An empty lyric is skipped, so a lyric already cached is left alone.
void ScrapePage::apply() {
  const Audio track = lumo::playProvider().read();
  // The empty track has no row and no cache file to write to.
  if (!hasTrack(track)) return;
  AudioChanges changes;
  changes.title = draft_.title;
  changes.artist = draft_.artist;
  // The ids of artist and album are given the same text as their names.
  changes.artistId = draft_.artist;
  changes.album = draft_.album;
  changes.albumId = draft_.album;
  changes.genre = draft_.genre;
  changes.language = draft_.language;
  changes.cover = draft_.cover;
  // Needs a full ISO date: "2021-05-01" sets the year, while "2021" or an empty text is invalid
  // and leaves changes.year unset.
  const QDate date = QDate::fromString(draft_.year.trimmed(), Qt::ISODate);
  if (date.isValid()) changes.year = QDateTime(date, QTime(0, 0));
  const Audio updated = toAudio(track, changes);
  // Marks this track as handled, so a new report of it does not start another search over the
  // user's work.
  lastHash() = track.hash;
  // Returns without waiting for the write to finish; the lyric below is handled whether or not it
  // succeeds.
  store({updated});
  if (hasLines(draft_.lyric)) {
    lumo::lyricProvider().set(std::make_shared<lumo::LyricTool>(*draft_.lyric));
    lyric_service::storeLyric(QString::number(*track.hash), *draft_.lyric);
  }
}

// Does only the lyric part of apply(): the lyric is shown and cached while the track's other
// values stay unsaved.
void ScrapePage::tapOwnLyric() {
  const Audio track = lumo::playProvider().read();
  if (!hasTrack(track) || !hasLines(draft_.lyric)) return;
  lumo::lyricProvider().set(std::make_shared<lumo::LyricTool>(*draft_.lyric));
  lyric_service::storeLyric(QString::number(*track.hash), *draft_.lyric);
}

// Must run before the route "ScrapePage" is looked up. Each call of the factory makes a new page
// without a parent and ignores the route state.
void registerScrapePage() {
  pageRegistry().insert(QStringLiteral("ScrapePage"), [](const RouteState&) { return new ScrapePage; });
}
