#pragma once

// The base of the long lists (tracks, albums, artists): one widget for the
// whole list, whatever its length.
//
// A list is a `RowListView` over a model; its rows are painted by a
// `RowDelegate`, which draws the hover and selection background with the
// theme's colours and leaves the content to `paintRow`. `RecordListModel<T>`
// holds the records of one list (an `Audio` list of 100,000 rows costs
// its records and nothing per row besides). Rows have one height, so the
// view lays out in constant time and scrolls by pixels (smooth wheel
// scrolling and the A-Z column work on its scroll bar).
//
// UI thread only.

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>

class RowListView : public QListView {
  Q_OBJECT
 public:
  explicit RowListView(QWidget* parent = nullptr);
};

class RowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit RowDelegate(int rowHeight, QObject* parent = nullptr);
  int rowHeight() const { return rowHeight_; }
  // Corner radius of the row background.
  void setRadius(double radius) { radius_ = radius; }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const final;

 protected:
  virtual void paintRow(QPainter& p, const QRectF& rect, const QModelIndex& index, bool hovered, bool selected) const = 0;

 private:
  int rowHeight_;
  double radius_ = 8;
};

// A row of a title over a subtitle, each one line cut with an ellipsis.
class TitleRowDelegate : public RowDelegate {
  Q_OBJECT
 public:
  using TextOf = std::function<QString(const QModelIndex&)>;
  TitleRowDelegate(TextOf title, TextOf subtitle, int rowHeight = 56, QObject* parent = nullptr);

 protected:
  void paintRow(QPainter& p, const QRectF& rect, const QModelIndex& index, bool hovered, bool selected) const override;

 private:
  TextOf title_, subtitle_;
};

// The records of one list. `display` gives the text of Qt::DisplayRole.
template <typename T>
class RecordListModel : public QAbstractListModel {
 public:
  explicit RecordListModel(std::function<QString(const T&)> display = {}, QObject* parent = nullptr)
      : QAbstractListModel(parent), display_(std::move(display)) {}

  void setRows(QList<T> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
  }
  const QList<T>& rows() const { return rows_; }
  const T& at(int row) const { return rows_.at(row); }

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    if (role == Qt::DisplayRole && display_) return display_(rows_.at(index.row()));
    return {};
  }

 private:
  std::function<QString(const T&)> display_;
  QList<T> rows_;
};
