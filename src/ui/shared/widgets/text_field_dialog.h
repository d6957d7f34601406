#pragma once

// The dialog that asks for a track list's name.
//
// Shown over the window of its parent (a dimmed barrier and a centred alert
// card), it has the title, a one-line field with the hint "请输入歌单名称"
// and the actions "取消" and "确定". "确定" with an empty field keeps the
// dialog open and shows the notice "请输入歌单名称" for 4 s; with any text
// (spaces count) it calls `onConfirm` and closes. "取消", Escape and a click
// on the barrier close it without a call. It deletes itself when closed.

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLineEdit;

namespace kit {
class Button;
}

class TextFieldDialog : public QWidget {
  Q_OBJECT
 public:
  TextFieldDialog(QWidget* parent, const QString& title, const QString& hintText,
                  std::function<void(const QString&)> onConfirm);

  // Opens the dialog over `context`'s window.
  static TextFieldDialog* show(QWidget* context, const QString& title, std::function<void(const QString&)> onConfirm,
                               const QString& hintText = QCoreApplication::translate("Shared", "请输入歌单名称"));

  QLineEdit* field() const { return field_; }
  kit::Button* cancelButton() const { return cancel_; }
  kit::Button* confirmButton() const { return confirm_; }
  QWidget* panel() const { return panel_; }
  void confirm();
  void close();

  static constexpr int kNoticeMs = 4000;

 Q_SIGNALS:
  void closed();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();
  std::function<void(const QString&)> onConfirm_;
  QWidget* panel_ = nullptr;
  QLineEdit* field_ = nullptr;
  kit::Button* cancel_ = nullptr;
  kit::Button* confirm_ = nullptr;
  QPointer<QWidget> previousFocus_;
  bool closing_ = false;
};
