#pragma once

// Fading edges of a scrolling view: the content under the leading and
// trailing tenth of the visible height blends into the page background.
//
// The fade is a transparent layer stacked over the view's viewport, so it
// works for any scroll area (list views, scroll areas of widgets) and the
// viewport's own painting stays as it is. An edge fades only while there is
// content beyond it: at the top of the list the first row shows in full.
// The colour is the theme's surface, or what `colour` gives for a view on
// another background (a card), read at paint time.
//
// UI thread only.

#include <QColor>
#include <QWidget>

#include <functional>

class QAbstractScrollArea;
class QScrollBar;

class EdgeFade : public QWidget {
  Q_OBJECT
 public:
  // Lays a fade over `area`'s viewport; the area owns it.
  static EdgeFade* install(QAbstractScrollArea* area, std::function<QColor()> colour = {});

  // Each edge's share of the visible height.
  static constexpr double kExtent = 0.1;

  bool leadingShown() const;
  bool trailingShown() const;
  // What the edges fade into now.
  QColor colour() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  EdgeFade(QAbstractScrollArea* area, std::function<QColor()> colour);
  void follow();

  // The area's own, so they go before this fade does.
  QWidget* viewport_;
  QScrollBar* bar_;
  std::function<QColor()> colour_;
};
