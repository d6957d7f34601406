#pragma once

// A yes-or-no question over the window: a dimmed barrier and a card with a
// title, an optional line of explanation, and "确定" and "取消". "取消",
// Escape and a click on the barrier close it; "确定" runs `onConfirm` and
// leaves closing to it (the card stays while a long action runs).
//
// UI thread only. It deletes itself when closed.

#include <QWidget>

#include <functional>

class ConfirmDialog : public QWidget {
  Q_OBJECT
 public:
  ConfirmDialog(QWidget* context, const QString& title, const QString& message, std::function<void()> onConfirm);
  void close();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void place();
  QWidget* card_ = nullptr;
};
