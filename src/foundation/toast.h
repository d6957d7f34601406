#pragma once

// Short messages over the main window, callable from any library:
//
//   Toast::show("登录成功");
//
// `Toast::hub()` only emits; the toast layer of the root widget
// (ui/shared/widgets/toast_layer.h) listens and draws. With no layer (tests,
// start-up before the window exists) a message is only logged at debug level.
// UI thread only.

#include <QMetaMethod>
#include <QObject>
#include <QString>

namespace Toast {

enum class Position { top, center, bottom };

struct Message {
  QString text;
  QString icon;  // an image path or Qt resource (":/..."), shown above the text
  int durationMs = 2000;
  Position position = Position::bottom;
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
void show(const Message& message);

}  // namespace Toast

Q_DECLARE_METATYPE(Toast::Message)
