#pragma once

// Recording fakes of the host window and tray: every call is appended to a
// shared journal ("window.setSize 1300x800", "tray.setIcon :/..."), so a test
// can check what start-up asked for and in which order.

#include "platform/screens.h"
#include "platform/tray.h"
#include "platform/window_host.h"

#include <QSize>
#include <QStringList>

#include <functional>
#include <vector>

namespace lumo::test {

// Setters do not call the listeners; those hear from resizeTo, finishResize and finishMove. The
// journal pointer is borrowed, so the list must outlive the fake.
class FakeWindowHost : public platform::WindowHost {
 public:
  explicit FakeWindowHost(QStringList* journal) : journal_(journal) {}

  void whenReadyToShow(std::function<void()> action) override {
    note("whenReadyToShow");
    readyActions.push_back(std::move(action));
  }
  // Runs what whenReadyToShow queued, as the host would once ready.
  void becomeReady() {
    // The queue is moved out before anything runs, so an action may call whenReadyToShow again:
    // the new action lands in the emptied member and waits for the next becomeReady, and the
    // loop's vector stays unchanged.
    auto actions = std::move(readyActions);
    readyActions.clear();
    for (auto& a : actions) a();
  }

  void afterFirstFrame(std::function<void()> action) override {
    note("afterFirstFrame");
    frameActions.push_back(std::move(action));
  }
  // Runs what afterFirstFrame queued, as the host would once the window has painted.
  void paintFirstFrame() {
    // Same hand-over as in becomeReady, on a separate queue, so a test decides which of the two
    // moments comes first.
    auto actions = std::move(frameActions);
    frameActions.clear();
    for (auto& a : actions) a();
  }
  QRect availableArea() const override { return available; }

  void setTitleBarHidden(bool hidden) override {
    titleBarHidden = hidden;
    // A bool is written as a number, so hiding the bar gives "window.setTitleBarHidden 1" and
    // showing it ends in 0. The other bool setters follow this form.
    note(QStringLiteral("setTitleBarHidden %1").arg(hidden));
  }
  bool isFullScreen() const override { return fullScreen; }
  void setFullScreen(bool on) override {
    fullScreen = on;
    note(QStringLiteral("setFullScreen %1").arg(on));
  }
  bool isMaximized() const override { return maximized; }
  void unmaximize() override {
    maximized = false;
    note("unmaximize");
  }
  bool isMinimized() const override { return minimized; }
  void restore() override {
    minimized = false;
    note("restore");
  }
  QSize size() const override { return size_; }
  void setSize(const QSize& s) override {
    size_ = s;
    note(QStringLiteral("setSize %1x%2").arg(s.width()).arg(s.height()));
  }
  void setMinimumSize(const QSize& s) override {
    minimum = s;
    note(QStringLiteral("setMinimumSize %1x%2").arg(s.width()).arg(s.height()));
  }
  void setResizable(bool r) override {
    resizable = r;
    note(QStringLiteral("setResizable %1").arg(r));
  }
  void setIgnoreMouseEvents(bool ignore) override { note(QStringLiteral("setIgnoreMouseEvents %1").arg(ignore)); }
  void setBackground(const QColor& colour) override {
    background = colour;
    // name() gives "#rrggbb" without alpha; a test that cares about transparency must read
    // `background`.
    note(QStringLiteral("setBackground %1").arg(colour.name()));
  }
  void show() override {
    visible = true;
    note("show");
  }
  void focus() override { note("focus"); }
  bool isVisible() const override { return visible; }
  void close() override {
    visible = false;
    note("close");
  }
  QRect bounds() const override { return QRect(position, size_); }
  void moveTo(const QPoint& p) override {
    position = p;
    note(QStringLiteral("moveTo %1,%2").arg(p.x()).arg(p.y()));
  }
  void maximize() override {
    // Only the flag changes: size_ and position keep their values, so bounds() still gives the
    // normal rectangle and unmaximize() has nothing to restore.
    maximized = true;
    note("maximize");
  }
  void minimize() override {
    minimized = true;
    note("minimize");
  }
  bool isAlwaysOnTop() const override { return alwaysOnTop; }
  void setAlwaysOnTop(bool on) override {
    alwaysOnTop = on;
    note(QStringLiteral("setAlwaysOnTop %1").arg(on));
  }
  void setSkipTaskbar(bool skip) override {
    skipTaskbar = skip;
    note(QStringLiteral("setSkipTaskbar %1").arg(skip));
  }
  void startDragging() override { note("startDragging"); }
  // The edges are written as their Qt flag sum: right (4) with bottom (8) gives "startResizing
  // 12".
  void startResizing(Qt::Edges edges) override { note(QStringLiteral("startResizing %1").arg(int(edges))); }
  void addListener(platform::WindowListener* l) override { listeners.push_back(l); }
  // Removes every occurrence of the pointer, so a listener added twice is gone after one call.
  void removeListener(platform::WindowListener* l) override { std::erase(listeners, l); }

  // What the host would report: a resize step, then the end of a resize or move.
  void resizeTo(const QSize& s) {
    // Unlike setSize, this changes the size without a journal line, since it plays the user's or
    // host's part and not a request by the program.
    size_ = s;
    // Iterates over a copy of the list, so a listener may add or remove listeners from inside its
    // callback.
    for (auto* l : std::vector(listeners)) l->onWindowResize();
  }
  void finishResize() {
    for (auto* l : std::vector(listeners)) l->onWindowResized();
  }
  void finishMove() {
    for (auto* l : std::vector(listeners)) l->onWindowMoved();
  }

  std::vector<platform::WindowListener*> listeners;
  QPoint position{100, 100};
  bool alwaysOnTop = false, skipTaskbar = false;
  std::vector<std::function<void()>> readyActions, frameActions;
  QRect available{0, 0, 1920, 1040};
  bool titleBarHidden = false, fullScreen = false, maximized = false, minimized = false, resizable = false,
       visible = false;
  QSize minimum;
  QColor background;

 private:
  void note(const QString& what) {
    // With a null journal the fake still keeps its state and just records nothing.
    if (journal_) journal_->append(QStringLiteral("window.") + what);
  }
  QStringList* journal_;
  QSize size_{800, 600};
};

// Plain data a test edits directly. `primary` is an index into `displays`; an index out of range,
// or an empty list, yields a default-constructed Display.
class FakeScreens : public platform::Screens {
 public:
  QPoint cursorPosition() const override { return cursor; }
  platform::Display primaryDisplay() const override { return displays.value(primary); }
  QList<platform::Display> allDisplays() const override { return displays; }

  QPoint cursor;
  // The first rectangle matches the default `available` of FakeWindowHost; the second is 40 pixels
  // taller. A test that changes one may need to change the other.
  QList<platform::Display> displays{{QStringLiteral("primary"), QRect(0, 0, 1920, 1040), QRect(0, 0, 1920, 1080)}};
  int primary = 0;
};

// Availability is fixed at construction and only reported: calls are stored and recorded even when
// it is false.
class FakeTray : public platform::Tray {
 public:
  FakeTray(QStringList* journal, bool available) : journal_(journal), available_(available) {}

  bool isAvailable() const override { return available_; }
  void setIcon(const QString& path) override {
    icon = path;
    note("setIcon " + path);
  }
  void setToolTip(const QString& text) override {
    toolTip = text;
    note("setToolTip " + text);
  }
  void setMenu(const QList<Entry>& e) override {
    entries = e;
    QStringList keys;
    for (const auto& x : e) keys << x.key;
    // Only the keys are recorded, in menu order: entries "a" and "b" give "tray.setMenu a|b".
    // Other entry data is read from `entries`.
    note("setMenu " + keys.join(QLatin1Char('|')));
  }
  void addIconClickListener(std::function<void()> l) override {
    iconListeners.push_back(std::move(l));
    note("addIconClickListener");
  }
  void clickIcon() {
    for (auto& l : iconListeners) l();
  }
  void clickEntry(const QString& key) {
    // Runs the action of every entry with this key. An entry without an action is passed over, and
    // an unknown key does nothing.
    for (const auto& e : entries)
      if (e.key == key && e.action) e.action();
  }

  QString icon, toolTip;
  QList<Entry> entries;
  std::vector<std::function<void()>> iconListeners;

 private:
  void note(const QString& what) {
    if (journal_) journal_->append(QStringLiteral("tray.") + what);
  }
  QStringList* journal_;
  bool available_;
};

}  // namespace lumo::test
