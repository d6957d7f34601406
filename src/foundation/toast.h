#pragma once

// Short messages over the main window, callable from any library:
//
//   Toast::show("登录成功");                    // a notice
//   Toast::showFailure("无法播放：" + reason);   // a failure
//
// Where a message shows is its kind's, never the caller's: notices at the
// bottom centre, failures (something could not be done, and why) at the top
// centre, and indicators (an icon alone: the pin's lock) at the top centre
// too. A message's box is as wide as its longest line, up to 480 px of
// text, beyond which it wraps.
//
// `Toast::hub()` only emits; the toast layer of the root widget
// (ui/shared/widgets/toast_layer.h) listens and draws. With no layer (tests,
// start-up before the window exists) a message is only logged at debug level.
// UI thread only.

#include <QMetaMethod>
#include <QObject>
#include <QString>

namespace Toast {

enum class Kind { notice, failure, indicator };

struct Message {
  QString text;
  QString icon;  // an image path or Qt resource (":/..."), shown above the text
  int durationMs = 2000;
  Kind kind = Kind::notice;
};

class Hub : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Whether a toast layer listens.
  bool hasLayer() const { return isSignalConnected(QMetaMethod::fromSignal(&Hub::message)); }
 Q_SIGNALS:
  void message(const Toast::Message& message);
};

Hub& hub();

void show(const QString& text, int durationMs = 2000);
void showFailure(const QString& text, int durationMs = 3000);
void show(const Message& message);

}  // namespace Toast

Q_DECLARE_METATYPE(Toast::Message)
