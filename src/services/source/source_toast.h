#pragma once

// The short notice a source shows the user ("信息不OK" on a refused login).
// The window installs the real toast at start-up; until then (and in tests
// that do not install one) the text goes to the debug log.

#include <QString>

#include <functional>

namespace source_toast {

using Handler = std::function<void(const QString&)>;

void show(const QString& text);
// Returns the previous handler; an empty one restores the log fallback.
Handler setHandler(Handler handler);

}  // namespace source_toast
