/*
 * Keeps one libmpv core in a function-local static that prepare fills, handle reads and shutdown
 * empties. The slot is filled only after initialisation succeeds, so handle returns null before
 * that and again after shutdown.
 */
#include "platform/audio_engine.h"

#include "common/utils/log.h"

#include <mpv/client.h>

#include <clocale>
#include <cstring>

namespace AudioEngine {
namespace {
mpv_handle*& core() {
  static mpv_handle* h = nullptr;
  return h;
}
}  // namespace

bool prepare(const QList<QPair<QByteArray, QByteArray>>& options) {
  if (core()) return true;
  const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
  if (!numeric || std::strcmp(numeric, "C") != 0) {
    // libmpv refuses to start under another numeric locale.
    std::setlocale(LC_NUMERIC, "C");
  }
  mpv_handle* h = mpv_create();
  if (!h) {
    Log::e("AudioEngine: mpv_create failed");
    return false;
  }
  QList<QPair<QByteArray, QByteArray>> all = {
      {"audio-client-name", "露默音乐"}, {"title", "露默音乐"}, {"audio-pitch-correction", "yes"},
      {"terminal", "no"}, {"config", "no"}, {"idle", "yes"}, {"audio-display", "no"}};
  // Caller options go last, so one that repeats a name above is set after it and wins.
  all += options;
  for (const auto& [name, value] : all) {
    // A refused option is logged and skipped; start-up goes on.
    if (const int rc = mpv_set_option_string(h, name.constData(), value.constData()); rc < 0)
      Log::e("AudioEngine: option", name, "=", value, "refused:", mpv_error_string(rc));
  }
  if (const int rc = mpv_initialize(h); rc < 0) {
    Log::e("AudioEngine: mpv_initialize failed:", mpv_error_string(rc));
    mpv_terminate_destroy(h);
    return false;
  }
  core() = h;
  Log::d("AudioEngine: ready");
  return true;
}

mpv_handle* handle() { return core(); }

void shutdown() {
  // The slot is emptied before the core is destroyed, so a second call does nothing.
  if (core()) mpv_terminate_destroy(std::exchange(core(), nullptr));
}

}  // namespace AudioEngine
