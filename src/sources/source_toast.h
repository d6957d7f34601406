#pragma once

// The short notices a source shows the user ("信息不OK" on a refused login,
// "无法连接 Subsonic：..." when a media server stops answering). They go to
// the app's toast layer (foundation/toast.h), shown at the top for 3 s;
// tests install a handler to see what was shown.

#include "database/enums.h"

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

// A request to the media server of `kind` failed with `reason`. The first
// failure of a run shows "无法连接 <name>：<reason>"; the run lasts until the
// server answers (`serverAnswered`), and its later failures show nothing.
// <name> is the kind's name in the plugin catalogue ("Subsonic"): the card
// the user logged in with, where an address may mean nothing to them.
// <reason> is redacted (Log::redact) and every address in it is cut before
// its query, so no token, salt or user name reaches the screen.
void serverFailed(PluginType kind, const QString& reason);
// The media server of `kind` answered: its next failure starts a new run.
void serverAnswered(PluginType kind);

}  // namespace source_toast
