#pragma once

// The search box of the top bar and its history panel.
//
// At rest the box is a 36 x 36 circle with a search icon. Resting the
// pointer on it for 300 ms expands it to the now-playing panel's width
// (`searchProvider` true) and opens the history panel under it, at (120, 60)
// of the window. Typing sets `searchQueryProvider`: the first character of a
// new search at once, together with a visit to the results page ("search");
// later edits 500 ms after the last keystroke (the Debouncer's own slot
// "search_query_change"), without a route change. Enter stores the text,
// exactly as typed ("" too), as the newest search keyword; the clear icon
// empties text and query at once.
//
// Hover and focus: every change of the field's hovered/focused state cancels
// every pending debounced action and schedules, in the Debouncer's shared
// slot and 300 ms later, the show action (hovered) or the collapse check
// (not hovered). The collapse check collapses the box and empties the query
// when the text is empty and the field unfocused; otherwise it closes only
// the panel. Entering or moving over the panel cancels the pending actions,
// leaving it schedules the collapse check: the pointer may pass from the
// box into the panel within 300 ms.
//
// The panel is the window's one hover overlay, held in
// `search_widget::overlayEntryProvider()` (ui/shared/widgets/overlay_entry.h),
// which the track menu's "收藏到歌单" card shares: the box inserts a panel
// only while the slot is empty and otherwise leaves it alone; a closed panel
// stays inserted at zero height. The card removes whatever the slot holds
// before it opens, so the next hover after the card has gone inserts a new
// panel. A box that goes away takes its own panel with it.
//
// The history (newest first) is the library's `search_historys` table,
// read through `library::watchSearchHistoryItemsProvider()`; keywords are a
// flowing wrap of buttons in one list view, so thousands of them cost no
// widget each. Keywords are plain text; the shown text of a very long one is
// cut to the panel's width, while choosing it puts the whole text back.
//
// UI thread only.

#include "foundation/state.h"
#include "database/records.h"

#include <QListView>
#include <QPointer>
#include <QRectF>
#include <QVariantAnimation>
#include <QWidget>

class QLineEdit;
class QStackedWidget;
template <typename T>
class RecordListModel;

namespace search_widget {

// The box and panel animations: the app's animation length / 3 + 100 ms.
int animationMs();
// The box's width at box animation value v.
double boxWidth(double playWidth, double v);
// Where the panel stands in the window at panel animation value `t`; its
// width follows `t` only while the box animation runs.
QRectF panelGeometry(double playWidth, double t, bool boxMoving);
// The text a keyword button shows: at most a few hundred characters (never
// half an emoji), line breaks and tabs as blanks.
QString shownKeyword(const QString& keyword);

inline constexpr int kHoverDelayMs = 300;
inline constexpr int kQueryDelayMs = 500;
inline constexpr auto kQueryKey = "search_query_change";

}  // namespace search_widget

class SearchWidget;

// The keywords as a flowing wrap of buttons, top-left aligned, 8 px apart,
// with fading edges where more lies beyond.
class KeywordFlowView : public QListView {
  Q_OBJECT
 public:
  explicit KeywordFlowView(QWidget* parent = nullptr);
  void setKeywords(QList<SearchHistory> rows);
  int keywordCount() const;
  // The keyword button's rectangle (without the gap) of row `row`, in the viewport.
  QRect buttonRect(int row) const;

 Q_SIGNALS:
  void chosen(const QString& keyword);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  RecordListModel<SearchHistory>* model_;
};

// The panel under the box: "搜索记录" with the trash button over the
// keywords (or the loading, error and "No History" views).
class SearchHistoryPanel : public QWidget {
  Q_OBJECT
 public:
  SearchHistoryPanel(QWidget* overlay, SearchWidget* box);
  ~SearchHistoryPanel() override;

  // Follows the box's animations.
  void place();
  bool contentShown() const;
  SearchWidget* box() const { return box_; }
  KeywordFlowView* keywords() const { return keywords_; }
  QWidget* trashButton() const { return trash_; }
  // The view shown under the header: "loading", "error", "empty" or "keywords".
  QString state() const;

 protected:
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showRows(const QList<SearchHistory>& rows);
  void showError(const QString& message);

  QPointer<SearchWidget> box_;
  QWidget* container_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* trash_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QWidget* loading_ = nullptr;
  QWidget* error_ = nullptr;
  QWidget* empty_ = nullptr;
  KeywordFlowView* keywords_ = nullptr;
  lumo::StreamSubscription history_;
};

class SearchWidget : public QWidget {
  Q_OBJECT
 public:
  explicit SearchWidget(QWidget* parent = nullptr);
  ~SearchWidget() override;

  QLineEdit* field() const { return field_; }
  QWidget* clearButton() const { return clear_; }
  QVariantAnimation& boxAnimation() { return box_; }
  QVariantAnimation& panelAnimation() { return panel_; }
  double boxValue() const { return boxValue_; }
  double panelValue() const { return panelValue_; }
  bool boxMoving() const { return box_.state() == QAbstractAnimation::Running; }
  // This box's panel while the hover slot holds it, else null.
  SearchHistoryPanel* panel() const;

  // The show action: expand, insert the panel if the slot is empty, open it.
  void showAction();
  // The collapse check (see the header comment).
  void collapseCheck();
  // Puts `keyword` into the field and the query (the panel's buttons).
  void choose(const QString& keyword);
  // Inserts the history panel into the window when the hover slot is empty.
  void showOverlay();

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void expandedChanged(bool expanded);
  void run(QVariantAnimation& animation, bool forward);
  void statesChanged();
  void edited(const QString& text);
  void clear();
  void store();
  // Cancels every pending debounced action; a query update the cancel
  // dropped is scheduled again, so the query never lags behind the field.
  void cancelPending();
  void scheduleQuery(const QString& text);
  void dropPendingQuery();
  void layoutField();
  void followPlayWidth();

  QLineEdit* field_ = nullptr;
  QWidget* clear_ = nullptr;
  QVariantAnimation box_, panel_;
  double boxValue_ = 0, panelValue_ = 0;
  bool hovered_ = false, focused_ = false;
  bool queryPending_ = false;
};
