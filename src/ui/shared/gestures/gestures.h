#pragma once

// The gesture layer: which gesture a press of the mouse becomes.
//
// Qt delivers presses, moves and releases; it has no notion of several
// gestures competing for one press. This file is that notion: a gesture
// arena per pointer, a pointer router, and the recognizers the app uses
// (tap, double tap, the right-button double tap, long press, pan and the
// mouse side buttons), with these constants:
//
//   tap deadline 100 ms         the down is reported even before a tap wins
//   long press 500 ms
//   movement slop 18 px         more movement is no tap and no long press,
//                               and starts a pan
//   double tap: second down within 300 ms of the first up, no farther than
//   100 px from the first down and at least 40 ms after it
//
// How a press is decided: every detector under the pointer (innermost
// first) offers the down to its recognizers; each one that wants it joins
// the pointer's arena. A recognizer that is sure accepts (the others are
// rejected); one that gives up leaves. When the button goes up the first
// one still in the arena wins, unless a double tap holds the arena while it
// waits for the second click. A lone member wins as soon as the down has
// been offered to everyone.
//
// Pointers: a mouse press starts a new pointer (a new id) and its buttons
// are the standard masks: 1 primary, 2 secondary, 4 middle, 8 back,
// 16 forward. Up and cancel events carry the buttons still held (0).
//
// The widget side (ui/shared/gestures/gesture_detector.h) turns Qt mouse events
// into `PointerEvent`s and finds the detectors under the pointer. Tests feed
// events straight into `GestureBinding::dispatch` and drive time through
// `setTimers`.
//
// UI thread only. Callbacks run synchronously inside `dispatch` or inside a
// timer; an exception thrown by a callback is logged and goes no further.

#include "foundation/timer.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace gestures {

inline constexpr int kTapDeadlineMs = 100;
inline constexpr int kLongPressMs = 500;
inline constexpr int kDoubleTapTimeoutMs = 300;
inline constexpr int kDoubleTapMinTimeMs = 40;
inline constexpr double kTouchSlop = 18.0;
inline constexpr double kDoubleTapSlop = 100.0;

enum Buttons : int { primary = 1, secondary = 2, tertiary = 4, back = 8, forward = 16 };

enum class DeviceKind { mouse, touch, stylus, invertedStylus, trackpad, unknown };

struct PointerEvent {
  enum class Type { down, move, up, cancel };
  Type type = Type::down;
  int pointer = 0;
  QPointF position;  // global, logical pixels
  int buttons = 0;
  DeviceKind kind = DeviceKind::mouse;
};

struct TapDownDetails {
  QPointF globalPosition;
  QPointF localPosition;
  DeviceKind kind = DeviceKind::mouse;
};
using TapUpDetails = TapDownDetails;
struct DragStartDetails {
  QPointF globalPosition;
  QPointF localPosition;
};

// ---------------------------------------------------------------------------
// Time

// One-shot timers (foundation/timer.h). The default runs on QTimer; tests
// install a manual clock.
using Timers = lumo::Timers;
Timers& timers();
// Null restores the QTimer clock. The clock must outlive its use.
void setTimers(Timers* clock);

// A timer handle that cancels itself when dropped or restarted.
class Timer {
 public:
  Timer() = default;
  ~Timer() { stop(); }
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  void start(int ms, std::function<void()> action);
  void stop();
  bool isActive() const { return id_ != 0; }

 private:
  int id_ = 0;
};

// ---------------------------------------------------------------------------
// Arena and pointer router

class ArenaMember {
 public:
  virtual ~ArenaMember() = default;
  virtual void acceptGesture(int pointer) = 0;
  virtual void rejectGesture(int pointer) = 0;
};

enum class Disposition { accepted, rejected };

class GestureArena {
 public:
  struct Entry {
    int pointer = 0;
    ArenaMember* member = nullptr;
    void resolve(Disposition disposition) const;
  };

  Entry add(int pointer, ArenaMember* member);
  void close(int pointer);
  void sweep(int pointer);
  void hold(int pointer);
  void release(int pointer);
  void resolve(int pointer, ArenaMember* member, Disposition disposition);
  // Runs the default resolutions queued while a down was being offered.
  void flush();
  bool hasArena(int pointer) const { return arenas_.count(pointer) > 0; }
  // Drops a member that is going away from every arena, quietly.
  void forget(ArenaMember* member);

 private:
  struct Arena {
    std::vector<ArenaMember*> members;
    bool isOpen = true;
    bool isHeld = false;
    bool hasPendingSweep = false;
    ArenaMember* eagerWinner = nullptr;
  };
  void tryToResolve(int pointer, Arena& arena);
  void resolveInFavorOf(int pointer, ArenaMember* member);
  std::map<int, Arena> arenas_;
  std::vector<int> pendingDefault_;
};

class PointerRouter {
 public:
  using Handler = std::function<void(const PointerEvent&)>;
  void addRoute(int pointer, const void* owner, Handler handler);
  void removeRoute(int pointer, const void* owner);
  void route(const PointerEvent& event);

 private:
  struct Route {
    const void* owner;
    std::shared_ptr<Handler> handler;
  };
  std::map<int, std::vector<Route>> routes_;
};

// The callbacks of a detector; an absent one means no interest.
struct GestureCallbacks {
  std::function<void(const TapDownDetails&)> onTapDown;
  std::function<void(const TapUpDetails&)> onTapUp;
  std::function<void()> onTap;
  std::function<void(const TapDownDetails&)> onSecondaryTapDown;
  std::function<void(const TapUpDetails&)> onSecondaryTapUp;
  std::function<void(const TapUpDetails&)> onTertiaryTapUp;
  std::function<void()> onDoubleTap;
  std::function<void(const TapDownDetails&)> onDoubleTapDown;
  std::function<void()> onSecondaryDoubleTap;
  std::function<void()> onLongPress;
  std::function<void()> onSecondaryLongPress;
  std::function<void(const TapDownDetails&)> onBackTapDown;
  std::function<void(const TapUpDetails&)> onBackTapUp;
  std::function<void(const TapUpDetails&)> onForwardTapUp;
  std::function<void(const DragStartDetails&)> onPanStart;
  // Empty: every kind of pointer.
  std::set<DeviceKind> supportedDevices;
};

// ---------------------------------------------------------------------------
// Recognizers

class GestureRecognizer : public ArenaMember {
 public:
  // `supportedDevices` empty: every kind.
  explicit GestureRecognizer(std::set<DeviceKind> supportedDevices = {});
  ~GestureRecognizer() override;

  void addPointer(const PointerEvent& down);
  virtual bool isPointerAllowed(const PointerEvent& down);
  void setLocalMapper(std::function<QPointF(const QPointF&)> toLocal) { toLocal_ = std::move(toLocal); }
  void setSupportedDevices(std::set<DeviceKind> devices) { supportedDevices_ = std::move(devices); }

 protected:
  virtual void addAllowedPointer(const PointerEvent& down) = 0;
  virtual void handleNonAllowedPointer(const PointerEvent&) {}
  QPointF local(const QPointF& global) const { return toLocal_ ? toLocal_(global) : global; }
  // Runs a callback; an exception is logged and swallowed.
  static void invoke(const char* name, const std::function<void()>& call);

  std::set<DeviceKind> supportedDevices_;
  std::map<int, DeviceKind> kinds_;
  std::function<QPointF(const QPointF&)> toLocal_;
};

// A recognizer that follows the pointers it tracks through the router and
// holds one arena entry per tracked pointer.
class OneSequenceGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  ~OneSequenceGestureRecognizer() override;

 protected:
  virtual void handleEvent(const PointerEvent& event) = 0;
  virtual void didStopTrackingLastPointer(int pointer) = 0;
  void startTrackingPointer(int pointer);
  void stopTrackingPointer(int pointer);
  void stopTrackingIfPointerNoLongerDown(const PointerEvent& event);
  virtual void resolve(Disposition disposition);
  void resolvePointer(int pointer, Disposition disposition);
  bool tracks(int pointer) const { return tracked_.count(pointer) > 0; }

 private:
  std::set<int> tracked_;
  std::map<int, GestureArena::Entry> entries_;
};

// One primary pointer, a deadline, and the movement slop.
class PrimaryPointerGestureRecognizer : public OneSequenceGestureRecognizer {
 public:
  enum class State { ready, possible, defunct };
  PrimaryPointerGestureRecognizer(std::optional<int> deadlineMs, std::set<DeviceKind> devices);

  void acceptGesture(int pointer) override;
  void rejectGesture(int pointer) override;

 protected:
  void addAllowedPointer(const PointerEvent& down) override;
  void handleEvent(const PointerEvent& event) override;
  void didStopTrackingLastPointer(int pointer) override;
  void resolve(Disposition disposition) override;
  virtual void handlePrimaryPointer(const PointerEvent& event) = 0;
  virtual void didExceedDeadline() {}

  State state_ = State::ready;
  std::optional<int> primaryPointer_;
  QPointF initialPosition_;
  bool gestureAccepted_ = false;

 private:
  std::optional<int> deadlineMs_;
  Timer timer_;
};

// The tap machinery shared by the ordinary taps and the side buttons.
class BaseTapGestureRecognizer : public PrimaryPointerGestureRecognizer {
 public:
  explicit BaseTapGestureRecognizer(std::set<DeviceKind> devices)
      : PrimaryPointerGestureRecognizer(kTapDeadlineMs, std::move(devices)) {}
  void acceptGesture(int pointer) override;
  void rejectGesture(int pointer) override;

 protected:
  void addAllowedPointer(const PointerEvent& down) override;
  void handlePrimaryPointer(const PointerEvent& event) override;
  void resolve(Disposition disposition) override;
  void didExceedDeadline() override { checkDown(); }
  virtual void handleTapDown(const PointerEvent& down) = 0;
  virtual void handleTapUp(const PointerEvent& down, const PointerEvent& up) = 0;
  virtual void handleTapCancel(const PointerEvent&) {}

 private:
  void checkDown();
  void checkUp();
  void reset();
  std::optional<PointerEvent> down_, up_;
  bool sentTapDown_ = false;
  bool wonArena_ = false;
};


class TapGestureRecognizer final : public BaseTapGestureRecognizer {
 public:
  using BaseTapGestureRecognizer::BaseTapGestureRecognizer;
  // Only the six tap callbacks are read.
  GestureCallbacks callbacks;
  bool isPointerAllowed(const PointerEvent& down) override;

 protected:
  void handleTapDown(const PointerEvent& down) override;
  void handleTapUp(const PointerEvent& down, const PointerEvent& up) override;
};

// The back (8) and forward (16) buttons of a mouse.
class SideTapGestureRecognizer final : public BaseTapGestureRecognizer {
 public:
  using BaseTapGestureRecognizer::BaseTapGestureRecognizer;
  std::function<void(const TapDownDetails&)> onBackTapDown;
  std::function<void(const TapUpDetails&)> onBackTapUp;
  std::function<void(const TapUpDetails&)> onForwardTapUp;
  bool isPointerAllowed(const PointerEvent& down) override;

 protected:
  void handleTapDown(const PointerEvent& down) override;
  void handleTapUp(const PointerEvent& down, const PointerEvent& up) override;
};

// A double click of one button: 1 for the ordinary double tap, 2 for
// `SecondaryDoubleTapGestureRecognizer`.
class DoubleTapGestureRecognizer : public GestureRecognizer {
 public:
  DoubleTapGestureRecognizer(int button, std::set<DeviceKind> devices);
  ~DoubleTapGestureRecognizer() override;

  std::function<void()> onDoubleTap;
  std::function<void(const TapDownDetails&)> onDoubleTapDown;

  bool isPointerAllowed(const PointerEvent& down) override;
  void acceptGesture(int) override {}
  void rejectGesture(int pointer) override;
  void dispose() { reset(); }

 protected:
  void addAllowedPointer(const PointerEvent& down) override;

 private:
  struct TapTracker {
    int pointer = 0;
    GestureArena::Entry entry;
    QPointF initialPosition;
    int initialButtons = 0;
    std::shared_ptr<bool> minTimeElapsed;  // the 40 ms countdown
    std::shared_ptr<Timer> countdown;
    bool tracking = false;
  };
  void trackTap(const PointerEvent& down);
  void handleEvent(const PointerEvent& event);
  void registerFirstTap(int pointer);
  void registerSecondTap(int pointer);
  void reject(int pointer);
  void clearTrackers();
  void reset();
  void stopTracking(TapTracker& tracker);

  int button_;
  Timer doubleTapTimer_;
  std::optional<TapTracker> firstTap_;
  std::map<int, TapTracker> trackers_;
};

class SecondaryDoubleTapGestureRecognizer final : public DoubleTapGestureRecognizer {
 public:
  explicit SecondaryDoubleTapGestureRecognizer(std::set<DeviceKind> devices)
      : DoubleTapGestureRecognizer(secondary, std::move(devices)) {}
};

class LongPressGestureRecognizer final : public PrimaryPointerGestureRecognizer {
 public:
  explicit LongPressGestureRecognizer(std::set<DeviceKind> devices)
      : PrimaryPointerGestureRecognizer(kLongPressMs, std::move(devices)) {}
  std::function<void()> onLongPress;
  std::function<void()> onSecondaryLongPress;
  bool isPointerAllowed(const PointerEvent& down) override;
  void acceptGesture(int pointer) override;

 protected:
  void handlePrimaryPointer(const PointerEvent& event) override;
  void didExceedDeadline() override;
  void didStopTrackingLastPointer(int pointer) override;

 private:
  int initialButtons_ = 0;
  bool accepted_ = false;
};

class PanGestureRecognizer final : public OneSequenceGestureRecognizer {
 public:
  using OneSequenceGestureRecognizer::OneSequenceGestureRecognizer;
  std::function<void(const DragStartDetails&)> onStart;
  bool isPointerAllowed(const PointerEvent& down) override;
  void acceptGesture(int pointer) override;
  void rejectGesture(int pointer) override;

 protected:
  void addAllowedPointer(const PointerEvent& down) override;
  void handleEvent(const PointerEvent& event) override;
  void didStopTrackingLastPointer(int pointer) override;

 private:
  enum class State { ready, possible, accepted } state_ = State::ready;
  QPointF initialPosition_, lastPosition_;
};

// ---------------------------------------------------------------------------
// The detector: a set of callbacks and the recognizers made from them


// What a detector builds: one recognizer per kind of gesture that has a
// callback, in the order tap, side tap, double tap, secondary double tap,
// pan, long press. `update` re-runs the set-up on the same recognizers
// (callbacks may change between builds), makes the ones that became needed
// and drops the ones that no longer are.
class GestureTarget {
 public:
  explicit GestureTarget(GestureCallbacks callbacks = {});
  ~GestureTarget();
  GestureTarget(const GestureTarget&) = delete;
  GestureTarget& operator=(const GestureTarget&) = delete;

  void update(GestureCallbacks callbacks);
  void setLocalMapper(std::function<QPointF(const QPointF&)> toLocal);
  // Offers a down to every recognizer in order.
  void handlePointerDown(const PointerEvent& down);
  // "tap", "side_tap", "double_tap", "secondary_double_tap", "pan", "long_press".
  QStringList recognizerNames() const;
  bool isEmpty() const { return recognizers_.empty(); }

 private:
  GestureCallbacks callbacks_;
  std::function<QPointF(const QPointF&)> toLocal_;
  std::vector<std::pair<QString, std::unique_ptr<GestureRecognizer>>> recognizers_;
};

// The one arena and router of the process, and the entry for raw events.
class GestureBinding {
 public:
  static GestureBinding& instance();
  GestureArena& arena() { return arena_; }
  PointerRouter& router() { return router_; }

  // A pointer event, with (for a down) the detectors under it, innermost first.
  void dispatch(const PointerEvent& event, const QList<GestureTarget*>& hitPath = {});

 private:
  GestureArena arena_;
  PointerRouter router_;
};

}  // namespace gestures
