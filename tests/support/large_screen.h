#pragma once

// Include in a test binary whose windows open at the stored size: the window
// is bounded by its screen's available area, and the offscreen platform's
// own screen is 800 x 800. This gives it a 1920 x 1080 screen, set before the
// test main makes the application (unless QT_QPA_PLATFORM is already set).

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

namespace lumo::test {

[[maybe_unused]] static const bool kLargeOffscreenScreen = [] {
  if (std::getenv("QT_QPA_PLATFORM")) return false;
  static const std::string path = "/tmp/lumo-test-screen-" + std::to_string(::getpid()) + ".json";
  std::atexit([] { std::remove(path.c_str()); });
  std::ofstream(path) << R"({"screens":[{"name":"large","x":0,"y":0,"width":1920,"height":1080,)"
                      << R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";
  ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).c_str(), 1);
  return true;
}();

}  // namespace lumo::test
