#pragma once

// libmpv, opened at run time.
//
// The program does not link libmpv: the library and the ~200 libraries it
// pulls in (FFmpeg, PulseAudio, GL, ...) would all be mapped before the first
// frame, for an engine nothing uses until the first play request. Instead the
// functions the program calls are resolved into one table when libmpv is
// opened.
//
// Contract
// - `preload()` starts opening libmpv on a worker thread and returns at once;
//   call it after the window shows. `done`, when given, runs on `context`'s
//   thread once the opening has ended (at once, queued, when it already has).
// - `api()` returns the table, opening libmpv on the calling thread if no
//   preload has, or waiting for a preload still running. It returns nullptr
//   when libmpv cannot be opened or lacks a function (logged once); the
//   answer never changes afterwards.
// - Both are thread-safe. The table lives until the process ends: libmpv is
//   never closed, since its threads may outlive any owner of a handle.
// - Users include <mpv/client.h> and <mpv/render_gl.h> for the types only.

#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/render_gl.h>

#include <QStringList>

#include <functional>

class QObject;

namespace mpv_library {

#define LUMO_MPV_FUNCTIONS(X) \
  X(client_api_version) \
  X(create) \
  X(initialize) \
  X(terminate_destroy) \
  X(set_option_string) \
  X(set_property) \
  X(set_property_string) \
  X(get_property) \
  X(get_property_string) \
  X(observe_property) \
  X(request_log_messages) \
  X(command) \
  X(command_node) \
  X(wait_event) \
  X(set_wakeup_callback) \
  X(error_string) \
  X(free) \
  X(free_node_contents) \
  X(render_context_create) \
  X(render_context_set_update_callback) \
  X(render_context_update) \
  X(render_context_render) \
  X(render_context_report_swap) \
  X(render_context_free)

struct Api {
#define LUMO_MPV_MEMBER(name) decltype(&::mpv_##name) name = nullptr;
  LUMO_MPV_FUNCTIONS(LUMO_MPV_MEMBER)
#undef LUMO_MPV_MEMBER
};

// Starts opening libmpv on a worker thread; returns at once. Idempotent.
void preload(QObject* context = nullptr, std::function<void()> done = {});

// The function table; see the contract above.
const Api* api();

// Whether libmpv has been opened into this process (diagnostics and tests).
bool isOpen();

// Sets, on a handle not yet initialised, what every handle of the program
// keeps off: configuration files, scripts (the built-in ones too), youtube-dl,
// key bindings, the on-screen controller, the terminal, resume files, side
// files found beside a track, unsafe playlists, and unverified TLS. Nothing
// outside the program runs on or near an address it opens. Returns the names
// of the options libmpv refused (none, normally); `who` names the handle in
// the log.
QStringList lockDown(const Api& api, mpv_handle* handle, const QString& who);

}  // namespace mpv_library
