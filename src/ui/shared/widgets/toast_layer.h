#pragma once

// The layer that shows `Toast::show` messages over a widget (the root):
// a transparent overlay that never takes the mouse, with rounded bubbles
// that go away after their duration. Several messages stack, each at its
// kind's place (foundation/toast.h).

#include "foundation/toast.h"

#include <QWidget>

class ToastLayer : public QWidget {
  Q_OBJECT
 public:
  // Covers `host` and follows its size.
  explicit ToastLayer(QWidget* host);

  int visibleCount() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void present(const Toast::Message& message);
  void relayout();
};
