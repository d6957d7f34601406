#pragma once

// The home page's music bar: the row of chips that picks the library view
// (recent, all, artists, albums, genres, folders, cloud drives) and, for
// genres, folders and cloud drives, a second row that picks one of them.
//
// The choices live for the run (`musicBarProvider`, `genreProvider`,
// `pluginTabProvider`, and the folder chip `pathTabProvider` of
// library/local_paths.h); nothing stores them.
//
// UI thread only.

#include "foundation/state.h"
#include "database/enums.h"
#include "database/models.h"

#include <QLayout>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

lumo::StateProvider<MusicType>& musicBarProvider();
// The chosen genre name; the empty name is the chip "其他".
lumo::StateProvider<QString>& genreProvider();
lumo::StateProvider<PluginType>& pluginTabProvider();

namespace music_bar {

// A chip of the first row.
struct MusicBarButton {
  QString label;
  MusicType type;
};
// The first row's chips: "云服务" only while a cloud drive is switched on.
QList<MusicBarButton> musicBarButtons();

// The switched-on cloud drives, in the order alist, webdav, baidu, aliyun, pan123, quark.
QList<PluginType> getPlugins();
QString getPluginTitle(PluginType type);
// Whether the chip of `type` shows as chosen: the first listed drive while
// the list lacks the chosen one, else the chosen one. The choice itself is
// left as it is.
bool checkPluginFulled(PluginType type);

// The genre row's names: the distinct names in first-seen order, then the
// empty name when a local genre is among them and the empty name is not.
QStringList genreNames(const QList<Genre>& genres);

// A chip: the kit's filled button when chosen, else the simple one.
QWidget* chip(const QString& label, bool chosen, std::function<void()> onTap, double fontSize = 0);

}  // namespace music_bar

// Lays its items out left to right and wraps, `spacing` apart both ways;
// each run starts at the left, or is centred.
class WrapLayout : public QLayout {
 public:
  explicit WrapLayout(QWidget* parent = nullptr, int spacing = 8);
  void setCentred(bool centred) {
    centred_ = centred;
    invalidate();
  }
  ~WrapLayout() override;
  void addItem(QLayoutItem* item) override;
  int count() const override { return int(items_.size()); }
  QLayoutItem* itemAt(int i) const override { return items_.value(i); }
  QLayoutItem* takeAt(int i) override { return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr; }
  QSize sizeHint() const override { return minimumSize(); }
  QSize minimumSize() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
  void setGeometry(const QRect& rect) override;

 private:
  int arrange(const QRect& rect, bool apply) const;
  QList<QLayoutItem*> items_;
  int gap_;
  bool centred_ = false;
};

class MusicBar : public QWidget {
  Q_OBJECT
 public:
  explicit MusicBar(QWidget* parent = nullptr);
};
