#pragma once

// Taking a widget out of the window when the call may come from inside an
// event handler of that widget or of one of its children (a click that
// rebuilds the row it sits in, a Leave that closes its panel), or from a
// signal or provider watch such a handler set off.
//
// Qt still holds the widget after the handler returns: the rest of the
// delivery, the widget that gets Leave after a button release, the last
// receiver of the pointer. Deleting it there leaves Qt a dangling pointer
// and the next pointer move crashes. `retire` hides it and takes it out of
// its parent at once (so it no longer shows, takes space in a layout or
// counts among the parent's children) and deletes it once control is back
// in the event loop that was running when it was called.
//
// UI thread only.

#include <QPointer>

class QWidget;

namespace kit {

// Hides `w`, unparents it and deletes it later; null does nothing.
void retire(QWidget* w);

// The same for the widget `held` guards, which is cleared at once, as a
// delete would have cleared it: code that tests it sees the widget gone.
template <typename W>
void retire(QPointer<W>& held) {
  retire(static_cast<QWidget*>(held.data()));
  held.clear();
}

}  // namespace kit
