#pragma once

// The short notices a source shows the user ("无法连接 Subsonic：连接超时"
// when a media server stops answering). They go to the app's toast layer
// (foundation/toast.h), shown at the top for 3 s; tests install a handler to
// see what was shown. A refused login is told at the login form instead.

#include "database/enums.h"

#include <QString>

#include <exception>

#include <functional>

namespace source_toast {

using Handler = std::function<void(const QString&)>;

void show(const QString& text);
// Why a request failed, as the user may read it: redacted (Log::redact), and
// every address cut before its query or fragment, so no token, salt or
// cookie of a failed request reaches the screen.
QString redactedReason(const QString& reason);
// "登录失败：<reason>" (failure.h), for the login form or a toast.
QString loginFailureText(const std::exception& e);
// Returns the previous handler; an empty one restores the log fallback.
Handler setHandler(Handler handler);

// A request to the media server of `kind` failed with `error`. The first
// failure of a run shows "无法连接 <name>：<reason>" (failure.h: the cause in
// the interface's language, never the server's own words or an address);
// the run lasts until the server answers (`serverAnswered`), and its later
// failures show nothing. <name> is the kind's name in the plugin catalogue
// ("Subsonic"): the card the user logged in with, where an address may mean
// nothing to them.
void serverFailed(PluginType kind, const std::exception_ptr& error);
// The name of `kind` as the user knows it ("Subsonic", "阿里云盘").
QString nameOf(PluginType kind);
// The media server of `kind` answered: its next failure starts a new run.
void serverAnswered(PluginType kind);

}  // namespace source_toast
