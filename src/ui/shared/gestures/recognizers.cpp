// The recognizers of the gesture layer (gestures.h): what each gesture makes
// of the pointer events it is offered, and when it claims or leaves the
// arena. The arena, the pointer router and the targets are in gestures.cpp.

#include "ui/shared/gestures/gestures.h"

#include "foundation/log.h"

#include <QLineF>

#include <exception>

namespace gestures {
namespace {

// Decides, for each gesture, when a press still qualifies, when to claim or leave the pointer's
// arena, and when to run the callback. A down enters through addPointer; a recognizer that wants
// it adds a route and an arena entry, and later events reach its handleEvent. Verdicts come back
// through acceptGesture and rejectGesture, possibly from inside a resolve call or after the up, so
// state is usually cleared before resolving. Taps need both a win and an up, in either order; a
// double tap holds the first click's arena while it waits; long press relies on its deadline and
// pan on movement.
double distance(const QPointF& a, const QPointF& b) { return QLineF(a, b).length(); }

}  // namespace

// ---------------------------------------------------------------------------
// Recognizer bases

GestureRecognizer::GestureRecognizer(std::set<DeviceKind> supportedDevices)
    : supportedDevices_(std::move(supportedDevices)) {}

// The arena keeps raw member pointers, so the recognizer has to leave before its memory goes.
// Derived parts are already destroyed here, which is why this must not lead to an accept or reject
// call.
GestureRecognizer::~GestureRecognizer() { GestureBinding::instance().arena().forget(this); }

void GestureRecognizer::addPointer(const PointerEvent& down) {
  kinds_[down.pointer] = down.kind;
  // This check is virtual and may have side effects: in the double tap recognizer, a refused down
  // can also end the wait for a second click.
  if (isPointerAllowed(down)) addAllowedPointer(down);
  else handleNonAllowedPointer(down);
}

bool GestureRecognizer::isPointerAllowed(const PointerEvent& down) {
  return supportedDevices_.empty() || supportedDevices_.count(down.kind) > 0;
}

// Callers go on updating their state after the callback, as registerSecondTap does with its final
// reset, so an exception must not unwind through them. The name serves only the log line.
void GestureRecognizer::invoke(const char* name, const std::function<void()>& call) {
  if (!call) return;
  try {
    call();
  } catch (const std::exception& e) {
    Log::e(QStringLiteral("gestures: %1 threw: %2").arg(QLatin1String(name), QString::fromUtf8(e.what())));
  } catch (...) {
    Log::e(QStringLiteral("gestures: %1 threw").arg(QLatin1String(name)));
  }
}

// Routes capture this and must go with it. stopTrackingPointer is avoided because it could call
// didStopTrackingLastPointer, which is pure virtual at this level once the derived part is gone.
OneSequenceGestureRecognizer::~OneSequenceGestureRecognizer() {
  for (int pointer : tracked_) GestureBinding::instance().router().removeRoute(pointer, this);
}

void OneSequenceGestureRecognizer::startTrackingPointer(int pointer) {
  auto& binding = GestureBinding::instance();
  binding.router().addRoute(pointer, this, [this](const PointerEvent& e) { handleEvent(e); });
  tracked_.insert(pointer);
  entries_[pointer] = binding.arena().add(pointer, this);
}

// Ends event delivery but leaves the arena entry in place. A tap depends on that: it stops
// tracking at the up and may win afterwards. Repeated calls for one pointer do nothing.
void OneSequenceGestureRecognizer::stopTrackingPointer(int pointer) {
  if (!tracked_.count(pointer)) return;
  GestureBinding::instance().router().removeRoute(pointer, this);
  tracked_.erase(pointer);
  if (tracked_.empty()) didStopTrackingLastPointer(pointer);
}

void OneSequenceGestureRecognizer::stopTrackingIfPointerNoLongerDown(const PointerEvent& event) {
  if (event.type == PointerEvent::Type::up || event.type == PointerEvent::Type::cancel)
    stopTrackingPointer(event.pointer);
}

void OneSequenceGestureRecognizer::resolve(Disposition disposition) {
  // The map is emptied before any entry is resolved, because a verdict can call back into this
  // recognizer and reach resolve again; the nested call then finds nothing left to settle.
  auto entries = std::exchange(entries_, {});
  for (auto& [pointer, entry] : entries) entry.resolve(disposition);
}

void OneSequenceGestureRecognizer::resolvePointer(int pointer, Disposition disposition) {
  auto it = entries_.find(pointer);
  if (it == entries_.end()) return;
  const auto entry = it->second;
  entries_.erase(it);
  entry.resolve(disposition);
}

PrimaryPointerGestureRecognizer::PrimaryPointerGestureRecognizer(std::optional<int> deadlineMs,
                                                                 std::set<DeviceKind> devices)
    : OneSequenceGestureRecognizer(std::move(devices)), deadlineMs_(deadlineMs) {}

// Only a down that arrives in the ready state becomes the primary pointer and starts the deadline.
// Further pointers are tracked and join their arenas, but leave the primary and its start position
// alone.
void PrimaryPointerGestureRecognizer::addAllowedPointer(const PointerEvent& down) {
  startTrackingPointer(down.pointer);
  if (state_ == State::ready) {
    state_ = State::possible;
    primaryPointer_ = down.pointer;
    initialPosition_ = down.position;
    if (deadlineMs_) timer_.start(*deadlineMs_, [this] { didExceedDeadline(); });
  }
}

void PrimaryPointerGestureRecognizer::handleEvent(const PointerEvent& event) {
  if (state_ == State::possible && primaryPointer_ && event.pointer == *primaryPointer_) {
    // Measured in a straight line from the press, not along the path, and exactly 18 px still
    // passes. A move of 10 px across and 15 px down is about 18.03 px, so it gives up. Only moves
    // are tested, and the test still applies after the arena has been won.
    const bool pastSlop = distance(event.position, initialPosition_) > kTouchSlop;
    if (event.type == PointerEvent::Type::move && pastSlop) {
      resolve(Disposition::rejected);
      stopTrackingPointer(*primaryPointer_);
    } else {
      handlePrimaryPointer(event);
    }
  }
  stopTrackingIfPointerNoLongerDown(event);
}

void PrimaryPointerGestureRecognizer::acceptGesture(int pointer) {
  if (primaryPointer_ && pointer == *primaryPointer_) {
    timer_.stop();
    gestureAccepted_ = true;
  }
}

// A loser turns defunct rather than ready: it ignores the rest of the press, and takes a new
// primary pointer only once its last tracked pointer has stopped.
void PrimaryPointerGestureRecognizer::rejectGesture(int pointer) {
  if (primaryPointer_ && pointer == *primaryPointer_ && state_ == State::possible) {
    timer_.stop();
    state_ = State::defunct;
  }
}

// primaryPointer_ keeps its value on purpose. A verdict can arrive after the up, and acceptGesture
// must still recognise the pointer it belongs to.
void PrimaryPointerGestureRecognizer::didStopTrackingLastPointer(int) {
  timer_.stop();
  state_ = State::ready;
}

void PrimaryPointerGestureRecognizer::resolve(Disposition disposition) {
  // Only a press in progress may turn defunct. After the up the state is ready again, and defunct
  // would then stick, since no tracked pointer is left whose end would clear it.
  if (disposition == Disposition::rejected && state_ == State::possible) {
    timer_.stop();
    state_ = State::defunct;
  }
  OneSequenceGestureRecognizer::resolve(disposition);
}

// ---------------------------------------------------------------------------
// Taps

void BaseTapGestureRecognizer::addAllowedPointer(const PointerEvent& down) {
  if (state_ == State::ready) {
    // A tap still waiting for its win is forgotten when a new press begins.
    if (down_ && up_) reset();
    // Stored before the base class starts tracking, because the deadline and the win both report
    // from down_. While another press is in progress, an extra down does not replace it.
    down_ = down;
  }
  if (down_) PrimaryPointerGestureRecognizer::addAllowedPointer(down);
}

void BaseTapGestureRecognizer::handlePrimaryPointer(const PointerEvent& event) {
  if (event.type == PointerEvent::Type::up) {
    up_ = event;
    checkUp();
  } else if (event.type == PointerEvent::Type::cancel) {
    resolve(Disposition::rejected);
    // resolve may already have reported the cancel and reset the tap; down_ is then empty and the
    // cancel is not reported twice.
    if (sentTapDown_ && down_) handleTapCancel(*down_);
    reset();
  } else if (down_ && event.buttons != down_->buttons) {
    resolve(Disposition::rejected);
    if (primaryPointer_) stopTrackingPointer(*primaryPointer_);
  }
}

// Handles a tap that won early, for instance as the only member, and is then dragged past the
// slop. The arena is already decided, so the cancel is reported from here instead of waiting for
// rejectGesture.
void BaseTapGestureRecognizer::resolve(Disposition disposition) {
  if (wonArena_ && disposition == Disposition::rejected) {
    if (down_) handleTapCancel(*down_);
    reset();
  }
  PrimaryPointerGestureRecognizer::resolve(disposition);
}

void BaseTapGestureRecognizer::acceptGesture(int pointer) {
  PrimaryPointerGestureRecognizer::acceptGesture(pointer);
  if (primaryPointer_ && pointer == *primaryPointer_) {
    // The down is reported before the win is recorded, so the up always follows it. A click
    // released after 60 ms beats the 100 ms deadline, and its down is reported here, just before
    // its up.
    checkDown();
    wonArena_ = true;
    checkUp();
  }
}

void BaseTapGestureRecognizer::rejectGesture(int pointer) {
  PrimaryPointerGestureRecognizer::rejectGesture(pointer);
  if (primaryPointer_ && pointer == *primaryPointer_) {
    // The down may have been reported at the deadline before another gesture won, so a reported
    // down does not guarantee an up.
    if (sentTapDown_ && down_) handleTapCancel(*down_);
    reset();
  }
}

void BaseTapGestureRecognizer::checkDown() {
  if (sentTapDown_ || !down_) return;
  handleTapDown(*down_);
  sentTapDown_ = true;
}

// Called from both the up and the win; whichever comes second completes the tap. The events are
// copied and the state reset first, so that a callback starting new work finds the recognizer
// idle.
void BaseTapGestureRecognizer::checkUp() {
  if (!wonArena_ || !up_ || !down_) return;
  const PointerEvent down = *down_, up = *up_;
  reset();
  handleTapUp(down, up);
}

void BaseTapGestureRecognizer::reset() {
  sentTapDown_ = false;
  wonArena_ = false;
  up_.reset();
  down_.reset();
}

bool TapGestureRecognizer::isPointerAllowed(const PointerEvent& down) {
  bool wanted = false;
  // The whole mask must match, so a press with two buttons down (1 + 2 = 3) is refused. A button
  // without a callback keeps the recognizer out of the arena, where it could otherwise win for
  // nothing.
  switch (down.buttons) {
    case primary: wanted = callbacks.onTapDown || callbacks.onTapUp || callbacks.onTap; break;
    case secondary: wanted = callbacks.onSecondaryTapDown || callbacks.onSecondaryTapUp; break;
    case tertiary: wanted = bool(callbacks.onTertiaryTapUp); break;
    default: wanted = false;
  }
  return wanted && GestureRecognizer::isPointerAllowed(down);
}

void TapGestureRecognizer::handleTapDown(const PointerEvent& down) {
  const TapDownDetails d{down.position, local(down.position), down.kind};
  if (down.buttons == primary && callbacks.onTapDown)
    invoke("onTapDown", [&] { callbacks.onTapDown(d); });
  else if (down.buttons == secondary && callbacks.onSecondaryTapDown)
    invoke("onSecondaryTapDown", [&] { callbacks.onSecondaryTapDown(d); });
}

void TapGestureRecognizer::handleTapUp(const PointerEvent& down, const PointerEvent& up) {
  const TapUpDetails d{up.position, local(up.position), up.kind};
  // Copies: a callback may rebuild the detector and replace them.
  const GestureCallbacks c = callbacks;
  // The press selects the callback, because an up carries only the buttons still held, normally 0.
  switch (down.buttons) {
    case primary:
      if (c.onTapUp) invoke("onTapUp", [&] { c.onTapUp(d); });
      if (c.onTap) invoke("onTap", [&] { c.onTap(); });
      break;
    case secondary:
      if (c.onSecondaryTapUp) invoke("onSecondaryTapUp", [&] { c.onSecondaryTapUp(d); });
      break;
    case tertiary:
      if (c.onTertiaryTapUp) invoke("onTertiaryTapUp", [&] { c.onTertiaryTapUp(d); });
      break;
    default: break;
  }
}

bool SideTapGestureRecognizer::isPointerAllowed(const PointerEvent& down) {
  bool wanted = false;
  if (down.buttons == back) wanted = onBackTapDown || onBackTapUp;
  else if (down.buttons == forward) wanted = bool(onForwardTapUp);
  return wanted && GestureRecognizer::isPointerAllowed(down);
}

void SideTapGestureRecognizer::handleTapDown(const PointerEvent& down) {
  if (down.buttons == back && onBackTapDown) {
    const TapDownDetails d{down.position, local(down.position), down.kind};
    // The copy keeps the function alive if the callback replaces onBackTapDown while it runs.
    auto call = onBackTapDown;
    invoke("onBackTapDown", [&] { call(d); });
  }
}

void SideTapGestureRecognizer::handleTapUp(const PointerEvent& down, const PointerEvent& up) {
  const TapUpDetails d{up.position, local(up.position), up.kind};
  if (down.buttons == back && onBackTapUp) {
    auto call = onBackTapUp;
    invoke("onBackTapUp", [&] { call(d); });
  } else if (down.buttons == forward && onForwardTapUp) {
    auto call = onForwardTapUp;
    invoke("onForwardTapUp", [&] { call(d); });
  }
}

// ---------------------------------------------------------------------------
// Double taps

DoubleTapGestureRecognizer::DoubleTapGestureRecognizer(int button, std::set<DeviceKind> devices)
    : GestureRecognizer(std::move(devices)), button_(button) {}

// The base destructor only drops arena membership; reset also releases the arena held for a
// waiting first tap.
DoubleTapGestureRecognizer::~DoubleTapGestureRecognizer() { reset(); }

bool DoubleTapGestureRecognizer::isPointerAllowed(const PointerEvent& down) {
  if (!firstTap_ && !onDoubleTap && !onDoubleTapDown) return false;
  // A press of another button or device between the two clicks ends the wait, which frees the
  // first click's arena for its other members.
  if (!GestureRecognizer::isPointerAllowed(down) || down.buttons != button_) {
    reset();
    return false;
  }
  return true;
}

void DoubleTapGestureRecognizer::addAllowedPointer(const PointerEvent& down) {
  if (firstTap_) {
    if (distance(down.position, firstTap_->initialPosition) > kDoubleTapSlop) {
      // Too far for a partner: ignore this down, the first tap waits on.
      return;
    }
    // The 40 ms run from the first down, not from its up. Downs at 0 and 30 ms are too close: the
    // first tap is dropped and the second press starts over as a new first tap. Downs at 0 and 200
    // ms pair up, and onDoubleTapDown runs before the second release.
    if (!*firstTap_->minTimeElapsed || down.buttons != firstTap_->initialButtons) {
      reset();
    } else if (onDoubleTapDown) {
      const TapDownDetails d{down.position, local(down.position), down.kind};
      auto call = onDoubleTapDown;
      invoke("onDoubleTapDown", [&] { call(d); });
    }
  }
  trackTap(down);
}

void DoubleTapGestureRecognizer::trackTap(const PointerEvent& down) {
  // Only the second down has to fall within the 300 ms; with the timer stopped, the second click
  // may be held longer.
  doubleTapTimer_.stop();
  auto& binding = GestureBinding::instance();
  TapTracker t;
  t.pointer = down.pointer;
  t.entry = binding.arena().add(down.pointer, this);
  t.initialPosition = down.position;
  t.initialButtons = down.buttons;
  // Trackers are copied between the map, locals and firstTap_, so the flag and its timer are
  // shared: a copy made before the 40 ms are over still sees the flag change.
  t.minTimeElapsed = std::make_shared<bool>(false);
  t.countdown = std::make_shared<Timer>();
  t.countdown->start(kDoubleTapMinTimeMs, [flag = t.minTimeElapsed] { *flag = true; });
  trackers_[down.pointer] = t;
  binding.router().addRoute(down.pointer, this, [this](const PointerEvent& e) { handleEvent(e); });
  trackers_[down.pointer].tracking = true;
}

void DoubleTapGestureRecognizer::handleEvent(const PointerEvent& event) {
  auto it = trackers_.find(event.pointer);
  if (it == trackers_.end()) return;
  if (event.type == PointerEvent::Type::up) {
    if (!firstTap_) registerFirstTap(event.pointer);
    else registerSecondTap(event.pointer);
  } else if (event.type == PointerEvent::Type::move) {
    if (distance(event.position, it->second.initialPosition) > kTouchSlop) reject(event.pointer);
  } else if (event.type == PointerEvent::Type::cancel) {
    reject(event.pointer);
  }
}

// Holding the arena stops the up from deciding it, which delays a competing single tap. With a
// press at 0 and an up at 80 ms, the timer fires at 380 ms, and only then can the tap win and
// report both its down and its up.
void DoubleTapGestureRecognizer::registerFirstTap(int pointer) {
  TapTracker t = trackers_.at(pointer);
  if (!doubleTapTimer_.isActive()) doubleTapTimer_.start(kDoubleTapTimeoutMs, [this] { reset(); });
  GestureBinding::instance().arena().hold(pointer);
  stopTracking(t);
  // Removed before clearTrackers, which would otherwise reject the tap just registered.
  trackers_.erase(pointer);
  clearTrackers();
  firstTap_ = t;
}

void DoubleTapGestureRecognizer::registerSecondTap(int pointer) {
  TapTracker t = trackers_.at(pointer);
  const TapTracker first = *firstTap_;
  // Winning both arenas rejects the single taps of both clicks. Copies are used because these
  // calls can come back into the recognizer and change its members.
  first.entry.resolve(Disposition::accepted);
  t.entry.resolve(Disposition::accepted);
  stopTracking(t);
  trackers_.erase(pointer);
  auto call = onDoubleTap;
  // The first tap is done with: forget it before the callback runs.
  firstTap_.reset();
  invoke("onDoubleTap", [&] {
    if (call) call();
  });
  // With firstTap_ empty, this stops the timer and rejects leftover trackers without touching the
  // arena just won.
  reset();
}

void DoubleTapGestureRecognizer::reject(int pointer) {
  if (firstTap_ && firstTap_->pointer == pointer && !trackers_.count(pointer)) {
    // Rejecting the waiting first tap ends the wait.
    reset();
    return;
  }
  auto it = trackers_.find(pointer);
  if (it == trackers_.end()) return;
  TapTracker t = it->second;
  // Erased before resolving, so that a rejectGesture call coming back for the same pointer finds
  // no tracker and ends there.
  trackers_.erase(it);
  t.entry.resolve(Disposition::rejected);
  stopTracking(t);
  // A failed second press also gives up the waiting first tap, for example when it moves 25 px.
  if (trackers_.empty()) reset();
}

void DoubleTapGestureRecognizer::rejectGesture(int pointer) {
  if (trackers_.count(pointer) || (firstTap_ && firstTap_->pointer == pointer)) reject(pointer);
}

void DoubleTapGestureRecognizer::clearTrackers() {
  // The ids are collected first because reject erases from trackers_ and would invalidate the
  // loop's iterator.
  std::vector<int> pointers;
  for (const auto& [p, t] : trackers_) pointers.push_back(p);
  for (int p : pointers) reject(p);
}

void DoubleTapGestureRecognizer::reset() {
  doubleTapTimer_.stop();
  if (firstTap_) {
    const TapTracker first = *firstTap_;
    firstTap_.reset();
    // Leaves before releasing the hold, so the arena is then decided among the remaining members.
    // firstTap_ is already empty, which stops a nested rejection from starting another reset.
    first.entry.resolve(Disposition::rejected);
    GestureBinding::instance().arena().release(first.pointer);
  }
  clearTrackers();
}

void DoubleTapGestureRecognizer::stopTracking(TapTracker& tracker) {
  if (!tracker.tracking) return;
  GestureBinding::instance().router().removeRoute(tracker.pointer, this);
  tracker.tracking = false;
  // The argument is usually a copy, so the stored tracker is updated too, if it still exists.
  auto it = trackers_.find(tracker.pointer);
  if (it != trackers_.end()) it->second.tracking = false;
}

// ---------------------------------------------------------------------------
// Long press

bool LongPressGestureRecognizer::isPointerAllowed(const PointerEvent& down) {
  bool wanted = false;
  if (down.buttons == primary) wanted = bool(onLongPress);
  else if (down.buttons == secondary) wanted = bool(onSecondaryLongPress);
  return wanted && GestureRecognizer::isPointerAllowed(down);
}

// Claiming the arena first makes competing gestures lose before the callback runs. On a target
// with both, a press held 600 ms reports its tap down at 100 ms and the long press at 500 ms, and
// the up brings no tap.
void LongPressGestureRecognizer::didExceedDeadline() {
  // Only the deadline makes a long press; winning the arena early (as its
  // only member, or by a sweep) does not.
  resolve(Disposition::accepted);
  accepted_ = true;
  if (primaryPointer_) PrimaryPointerGestureRecognizer::acceptGesture(*primaryPointer_);
  const auto call = initialButtons_ == secondary ? onSecondaryLongPress : onLongPress;
  invoke(initialButtons_ == secondary ? "onSecondaryLongPress" : "onLongPress", [&] {
    if (call) call();
  });
}

// Deliberately empty: the base version would stop the timer, and a long press that won early as
// the only member would then miss its deadline.
void LongPressGestureRecognizer::acceptGesture(int) {}

void LongPressGestureRecognizer::handlePrimaryPointer(const PointerEvent& event) {
  if (event.type == PointerEvent::Type::up) {
    // Leaving at an early up keeps the long press from winning when the arena is decided. After
    // the deadline there is nothing left to give up.
    if (!accepted_) resolve(Disposition::rejected);
  } else if (event.type == PointerEvent::Type::cancel) {
    resolve(Disposition::rejected);
  } else if (event.type == PointerEvent::Type::down) {
    // Recorded from the routed down, so the down must be delivered after the route is added;
    // didExceedDeadline picks its callback from this value.
    initialButtons_ = event.buttons;
  } else if (event.type == PointerEvent::Type::move && event.buttons != initialButtons_) {
    resolve(Disposition::rejected);
    if (primaryPointer_) stopTrackingPointer(*primaryPointer_);
  }
}

void LongPressGestureRecognizer::didStopTrackingLastPointer(int pointer) {
  accepted_ = false;
  PrimaryPointerGestureRecognizer::didStopTrackingLastPointer(pointer);
}

// ---------------------------------------------------------------------------
// Pan

bool PanGestureRecognizer::isPointerAllowed(const PointerEvent& down) {
  return down.buttons == primary && onStart && GestureRecognizer::isPointerAllowed(down);
}

void PanGestureRecognizer::addAllowedPointer(const PointerEvent& down) {
  startTrackingPointer(down.pointer);
  if (state_ == State::ready) {
    state_ = State::possible;
    initialPosition_ = down.position;
    // A pan that is the only member can win before any move; the start is then reported at the
    // press point.
    lastPosition_ = down.position;
  }
}

void PanGestureRecognizer::handleEvent(const PointerEvent& event) {
  if (event.type == PointerEvent::Type::move) {
    // Updated before resolving, because acceptGesture reports this position. A press at (100,100)
    // moved to (110,100) stays undecided; at (120,100) the distance is 20 px and the drag starts
    // there, not at the press.
    lastPosition_ = event.position;
    if (state_ == State::possible && distance(event.position, initialPosition_) > kTouchSlop)
      resolve(Disposition::accepted);
  } else if (event.type == PointerEvent::Type::up || event.type == PointerEvent::Type::cancel) {
    // A press that did not travel far enough leaves at the up, so that it cannot win the arena and
    // report a drag.
    if (state_ == State::possible) resolve(Disposition::rejected);
  }
  stopTrackingIfPointerNoLongerDown(event);
}

void PanGestureRecognizer::acceptGesture(int) {
  // The start is reported once; the state returns to ready only when the last tracked pointer
  // stops.
  if (state_ == State::accepted) return;
  state_ = State::accepted;
  // Reported where the drag was recognised.
  const DragStartDetails d{lastPosition_, local(lastPosition_)};
  auto call = onStart;
  invoke("onPanStart", [&] {
    if (call) call(d);
  });
}

// Losing ends tracking at once instead of waiting for the up, so later moves of that pointer
// cannot start a drag.
void PanGestureRecognizer::rejectGesture(int pointer) { stopTrackingPointer(pointer); }

void PanGestureRecognizer::didStopTrackingLastPointer(int) { state_ = State::ready; }

}  // namespace gestures
