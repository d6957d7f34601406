#pragma once

// Reads a window's pixels from the X server, as a screen grab does, to tell
// from outside a program when its window shows content rather than a fill
// of one colour (kept out of the benchmark's source: Xlib's macros clash
// with Qt's names).

#include <QString>

namespace bench {

class WindowContent {
 public:
  explicit WindowContent(const QString& display);
  ~WindowContent();
  WindowContent(const WindowContent&) = delete;
  WindowContent& operator=(const WindowContent&) = delete;

  bool isOpen() const { return display_ != nullptr; }
  // How many of the window's 32 x 32 cells hold more than one colour in
  // what the server has for the window now; -1 when it cannot be read.
  // Text, pictures and edges each fill cells; a window painted in one
  // colour fills none.
  int filledCells(unsigned long window);

 private:
  struct Shared;
  void* display_ = nullptr;
  Shared* shared_ = nullptr;
};

}  // namespace bench
