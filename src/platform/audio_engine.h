#pragma once

// The audio engine (libmpv) the player runs on: one core per process,
// prepared at start-up and torn down at exit.
//
//   AudioEngine::prepare();             // after QApplication (needs LC_NUMERIC "C")
//   mpv_handle* h = AudioEngine::handle();
//
// The player takes its own client of this core (`mpv_create_client(handle(),
// name)`) so it has its own event queue. UI thread only.

#include <QByteArray>
#include <QList>
#include <QPair>

struct mpv_handle;

namespace AudioEngine {

// Creates and initialises the core once: display name "露默音乐", pitch
// correction on, no terminal or config files. `options` are extra options
// set before initialisation (tests pass ao=null). Returns false (logged)
// when libmpv refuses; a second call changes nothing.
bool prepare(const QList<QPair<QByteArray, QByteArray>>& options = {});
mpv_handle* handle();
void shutdown();

}  // namespace AudioEngine
