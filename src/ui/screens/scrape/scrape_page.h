#pragma once

// The scrape page (route "/scrape"): the current track's metadata and lyric
// beside what QQ music, Kugou and Netease find for it, in one table whose
// header row and first column stay put while the rest scrolls both ways.
//
// The first row is the current track with editable fields; each other row
// is one result. A tap on a result's value copies it into the first row
// (the upload button copies the whole result); the apply button writes the
// first row to the track (names double as ids) and its lyric to the lyric
// cache. With no current track (the empty track) apply and the first row's
// lyric do nothing: there is no track to write to.
//
// The search field searches for the current track's artist and title
// whenever the current track is not the one it last searched or applied
// for (`lastHash`, kept across visits); Enter searches for its text.
//
// Every outside text (result values, lyric lines) is shown as plain text.
//
// UI thread only.

#include "database/records.h"
#include "foundation/state.h"
#include "lyrics/lyric.h"
#include "lyrics/lyric_search.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLineEdit;
class QScrollArea;

namespace scrape_page {

// Hours, minutes and seconds, each at least two digits, ":" between
// (3725 -> "01:02:05"); hours are not wrapped at 24.
QString formatDuration(qint64 seconds);

// The hash the search field was last filled, or metadata last applied, for.
std::optional<qint64>& lastHash();

inline constexpr int kFirstColumnWidth = 200;
inline constexpr int kRowHeight = 50;
enum Column { cover, artist, album, genre, language, year, duration, lyric, columnCount };
// "封面" ... "歌词" and their widths.
QString headerText(Column column);
int columnWidth(Column column);

// What the first row holds: the values the user edits or copies in.
struct Draft {
  QString title, artist, album, genre, language, year;
  QString cover;
  std::optional<lumo::Lyric> lyric;
};
// The first row's values from a track (the cached ".lrc" lyric of its hash).
Draft draftOf(const Audio& track);
// The first 10 characters of the date as ISO text ("2019-06-01"), "" for none.
QString yearText(const std::optional<QDateTime>& year);

}  // namespace scrape_page

class ScrapePage : public QWidget {
  Q_OBJECT
 public:
  enum class State { loading, error, table };

  explicit ScrapePage(QWidget* parent = nullptr);
  ~ScrapePage() override;

  State state() const { return state_; }
  QLineEdit* field() const { return field_; }
  const scrape_page::Draft& draft() const { return draft_; }
  const QList<lyric_service::ScrapeItem>& results() const { return results_; }
  // The table shown (in loading, the one of the headers alone), null in error.
  QWidget* table() const { return table_; }
  // Bumped at each copy: the table is built anew to show it.
  int counter() const { return counter_; }

  // What the cells' taps do (tests call them too). `row` counts results from 0.
  void copyValue(int row, scrape_page::Column column);
  void copyTitle(int row);
  void copyAll(int row);
  void apply();
  // The first row's lyric tap.
  void tapOwnLyric();
  // Enter in the search field.
  void refresh();

 Q_SIGNALS:
  void stateChanged();

 private:
  void checkTrack();
  void showLoading();
  void showResults(const QList<lyric_service::ScrapeItem>& results);
  void showError();
  void rebuildTable(bool withRows);
  void setContent(QWidget* content);

  State state_ = State::loading;
  QLineEdit* field_;
  QPointer<QWidget> content_;
  QPointer<QWidget> table_;
  scrape_page::Draft draft_;
  QList<lyric_service::ScrapeItem> results_;
  int counter_ = 0;
  lumo::StreamSubscription search_;
};

// Registers the page under "ScrapePage".
void registerScrapePage();
