#pragma once

// The two requests start-up starts without waiting.
//
// `checkPermission` fetches the switch file of the online sources (its
// address is the setting `sSourceSwitchUrl`; empty means no request) and
// copies its four texts into the four permission settings. The texts are
// data from outside: stored unchanged and only ever shown as plain text.
// The video site's device identifiers are the other such request
// (bilibili_service::getCookie).
//
// UI thread. Nothing here throws: a failure is logged and the stored
// switches stay as they were.

#include <QByteArray>

#include <QCoroTask>

namespace netease_service {

// Now, in whole milliseconds since the Unix epoch: the "timestamp" query
// value of every online request.
qint64 timestamp();

// Starts `fetchSwitches` and returns at once (start-up does not wait).
void checkPermission();

// The whole fetch: request, answer, settings. Ends when the settings are
// stored (or the fetch failed).
QCoro::Task<> fetchSwitches();

// Stores the members "bilibili", "qq", "kugou", "netease" of the switch file,
// in that order, stopping at the first one missing or not a text; a body
// that is not a JSON object stores nothing. The number of texts stored.
int applySwitches(const QByteArray& body);

}  // namespace netease_service
