#pragma once

// `HotkeyPage`, the settings category "快捷操作": two fixed tables (the
// window's mouse operations, the keyboard hotkeys) and the switch that
// turns the system-wide hotkeys on or off. The bindings are made elsewhere
// (`LuHotkey::init`, the window shell); this page describes them and
// registers the hotkeys again when the switch changes.
//
// UI thread only.

#include "foundation/state.h"

#include <QStringList>
#include <QWidget>

namespace hotkey_page {
// In the interface language of the moment.
QStringList mouseTexts();
QStringList keyboardTexts();
// A cell's height in a grid whose inside is `width` wide: just under 40.
double cellHeight(double width);
}  // namespace hotkey_page

// A two-column table in a bordered, rounded box whose colour shows through
// the gaps between the cells as lines. The first two texts are the column
// headings.
class HotkeyGrid : public QWidget {
  Q_OBJECT
 public:
  HotkeyGrid(const QStringList& texts, double rowGap, QWidget* parent = nullptr);
  QList<QWidget*> cells() const { return cells_; }

 protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  QList<QWidget*> cells_;
  double rowGap_;
};

class HotkeyPage : public QWidget {
  Q_OBJECT
 public:
  explicit HotkeyPage(QWidget* parent = nullptr);

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  // What the hotkeys are registered through: this page, which rebuilds
  // nothing when a provider changes.
  class PageRef : public lumo::Ref {
   public:
    explicit PageRef(QObject* page) : page_(page) {}
    QObject* context() override { return page_; }
    void markNeedsBuild() override {}

   private:
    QObject* page_;
  };
  PageRef ref_{this};
  QWidget* mouseTitle_;
  HotkeyGrid* mouseGrid_;
  QWidget* keyboardRow_;
  HotkeyGrid* keyboardGrid_;
};
