#pragma once

// Controls that show while the pointer moves over a page: any move inside
// the page (on the page or any widget in it) fades them in, unless the fade
// is already running, and gives the program's one unkeyed debounce slot the
// fade-out, 2 s later; leaving the page fades them out at once. They start
// hidden.
//
// Also the piece both full-window pages draw: the close button in its
// translucent box (they drag the window from its top strip through
// window_tool::dragFromTopStrip).
//
// UI thread only.

#include <QObject>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class PointerFade : public QObject {
  Q_OBJECT
 public:
  static constexpr int kHideAfterMs = 2000;

  // Follows the pointer over `page`; `length` is the fade's length in ms.
  PointerFade(QWidget* page, int length);
  ~PointerFade() override;

  double value() const { return value_; }
  bool isRunning() const { return animation_.state() == QAbstractAnimation::Running; }
  // Where the fade is going: true while showing or shown.
  bool isShowing() const { return showing_; }
  void pointerMoved();
  void pointerLeft();

 Q_SIGNALS:
  void changed(double value);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void run(bool forward);

  QPointer<QWidget> page_;
  QVariantAnimation animation_;
  double value_ = 0;
  bool showing_ = false;
};

namespace full_window {

// The controls' fade length: the animation length / 3 + 100 ms.
int controlsFadeMs();
// The close button at (24, 24): a box in the surface colour at 18 % with a
// white clear icon, corners half the app's radius.
QWidget* closeButton(std::function<void()> onClose, QWidget* parent);

}  // namespace full_window
