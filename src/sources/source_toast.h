#pragma once

// The short notice a source shows the user ("信息不OK" on a refused login).
// It goes to the app's toast layer (foundation/toast.h), shown at the top
// for 3 s; tests install a handler to see what was shown.

#include <QString>

#include <functional>

namespace source_toast {

using Handler = std::function<void(const QString&)>;

void show(const QString& text);
// Why a request failed, as the user may read it: redacted (Log::redact), and
// every address cut before its query or fragment, so no token, salt or
// cookie of a failed request reaches the screen.
QString redactedReason(const QString& reason);
// "登录失败: " and the redacted reason.
void showLoginFailure(const QString& reason);
// Returns the previous handler; an empty one restores the log fallback.
Handler setHandler(Handler handler);

}  // namespace source_toast
