#pragma once

// The search results page (route "/search") and the section pieces it shares
// with the favourites page.
//
// The page follows `search_widget::searchQueryProvider()`: for each query it
// follows the library's matching tracks ("音乐"), artists ("歌手") and albums
// ("专辑"), the matching tracks of each cloud drive switched on when the page
// was built ("Alist" ... "Quark") and the video site's results ("哔哩哔哩").
// A section whose list is empty takes no space. A track section is as tall
// as `sectionHeight` says (one to three lines of tiles; the rest scrolls in
// the section); an artist or album row is 186 px and scrolls sideways with
// the wheel; the video grid is 786 px and scrolls only once the page stands
// at its end. While the setting "bilibiliPermission" holds a text, the video
// source is switched off: its section shows that text and nothing is asked.
//
// The video site's search and cards come through `VideoSearch`, a seam that
// start-up fills; empty, the video section finds nothing.
//
// UI thread only.

#include "foundation/seam.h"
#include "foundation/state.h"
#include "database/enums.h"
#include "database/records.h"

#include <QPointer>
#include <QScrollArea>
#include <QVariant>
#include <QWidget>

#include <array>
#include <memory>

class TrackGrid;
class CollectionGrid;

namespace kit {
class CounterBox;
}

namespace search_page {

// The height of a section of `count` tracks in `width` px:
// 58 + 62 x clamp(count / ceil(width / 320), 1, 3), not rounded.
double sectionHeight(int count, double width);

// A section's title row: the title in TextStyles::searchTitle, 8 px, the
// bordered count.
QWidget* titleWidget(const QString& title, int count, QWidget* parent = nullptr);

// The video site's search, with the card of one result.
class VideoSearch {
 public:
  virtual ~VideoSearch() = default;
  // The results for `keyword`, delivered once (or an error).
  virtual lumo::Stream<QVariantList> watchItems(const QString& keyword) = 0;
  // The same, asked again (the section's retry after a failure).
  virtual lumo::Stream<QVariantList> refreshItems(const QString& keyword) { return watchItems(keyword); }
  // The card of one result; a tap on it opens the video's page.
  virtual QWidget* card(const QVariant& item) = 0;
};
// Start-up fills it with the video site's search; empty (null), nothing is found.
lumo::Seam<std::shared_ptr<VideoSearch>>& videoSearch();

// One section of tracks: 16 px, the title row, 8 px, the track grid and,
// unless left out, a last 16 px, together `sectionHeight` tall (rounded to
// the pixel) for the width of the section's parent. Hidden while its list
// is empty; while loading it shows the spinner or nothing.
class TrackSection : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString title;
    MusicType tileType = MusicType::all;
    bool spinnerWhileLoading = true;
    bool trailingGap = true;
  };
  explicit TrackSection(Options options, QWidget* parent = nullptr);
  ~TrackSection() override;

  // Follows `stream`, dropping the one followed before.
  void follow(const lumo::Stream<QList<Audio>>& stream);
  TrackGrid* grid() const { return grid_; }
  const QString& title() const { return options_.title; }
  int count() const;
  // The loading or error view shown instead of the tracks, or null.
  QWidget* stateView() const { return stateView_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showState(QWidget* view);
  void showTracks(const QList<Audio>& tracks);
  void fitHeight();

  Options options_;
  QWidget* titleRow_;
  TrackGrid* grid_;
  QPointer<QWidget> stateView_;
  lumo::StreamSubscription sub_;
};

// A vertical list of sections without scroll bars; `column()` holds them.
class SectionList : public QScrollArea {
  Q_OBJECT
 public:
  explicit SectionList(QWidget* parent = nullptr);
  QWidget* column() const { return column_; }
  void addSection(QWidget* section);
  // Puts `section` at `index` of the column (0 is the top).
  void insertSection(int index, QWidget* section);

 private:
  QWidget* column_;
};

}  // namespace search_page

class SearchPage : public QWidget {
  Q_OBJECT
 public:
  explicit SearchPage(QWidget* parent = nullptr);

  search_page::SectionList* list() const { return list_; }
  // The sections by title ("音乐", "歌手", ..., "哔哩哔哩"), null when not on the page.
  QWidget* section(const QString& title) const;
  // Whether the video grid takes the wheel now (the page stands at its end).
  bool videoGridScrolls() const;
  QScrollArea* videoGrid() const { return videoGrid_; }

 private:
  void follow(const QString& query);
  static search_page::TrackSection* trackSection(const QString& title, MusicType type);
  // The section of cloud drive `drive` (0 to 5), made on first use.
  search_page::TrackSection* driveSection(int drive);

  static constexpr int kDriveCount = 6;
  search_page::SectionList* list_;
  search_page::TrackSection* music_;
  std::array<search_page::TrackSection*, kDriveCount> drives_{};
  class CollectionSection;
  CollectionSection* artists_;
  CollectionSection* albums_;
  class VideoSection;
  VideoSection* videos_;
  QScrollArea* videoGrid_ = nullptr;
};

// Registers the page under "SearchPage".
void registerSearchPage();
