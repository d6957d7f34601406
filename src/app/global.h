#pragma once

// Global initialisation, run once by start-up before the window exists:
// the HTTP client, the settings store, the removal of the update reminder's
// keys, the text theme, and the data folders. The two background requests
// (Bilibili's device identifiers, Netease's permission check) go later, once
// the window's first frame is on the screen (`startRequests`): the first
// HTTPS request loads Qt's TLS backend with OpenSSL on the thread that makes
// it, tens of milliseconds that the first frame does not need.
//
// Data folders under the documents folder D, rewritten at every start:
// "imagePath" = D/covers, "videoPath" = D/videos, "lyricPath" = D/lyrics.
// "downloadPath" is filled only while empty: D without one trailing
// "/Documents", plus "/Downloads" (/Users/a/Documents -> /Users/a/Downloads).
// Each folder is created with its parents when missing; a folder that
// cannot be made is logged and start-up goes on.

#include <QString>

#include <functional>

namespace Global {

// The steps that reach into other libraries, in the order init runs them.
// Tests replace them to watch the order; the defaults are the real calls.
struct Steps {
  std::function<void()> httpInit;
  std::function<void()> sharedInit;
  std::function<void()> getCookie;
  std::function<void()> checkPermission;
  std::function<void()> textTheme;
};
Steps& steps();

void init();

// Sends the two background requests (getCookie, then checkPermission); not
// awaited. Start-up calls it after the window's first frame.
void startRequests();

// The text theme: a placeholder until the kit's typography replaces this
// body with its own initialisation.
void initTextTheme();

// "downloadPath" for a documents folder, by the rule above.
QString downloadFolderFor(const QString& documents);

// The three keys of an update reminder the program does not show.
extern const char* const kUpdateReminderKeys[3];

}  // namespace Global
