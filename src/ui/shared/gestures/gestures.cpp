/*
 * Decides which gesture recognizer gets each pointer. `GestureBinding::dispatch` offers a press to
 * the targets under it, whose recognizers may join that pointer's arena, then routes the event to
 * the handlers registered for the pointer, and only then moves the arena on: closed after a down,
 * swept after an up or cancel. A member can win by accepting, by being the last one left, or by
 * standing first at the sweep. A lone member's win is queued until `flush`, which runs at the end
 * of each dispatch and after each `Timer` action. Arenas, routes and the installed clock are
 * shared by all targets.
 */
#include "ui/shared/gestures/gestures.h"

#include "foundation/log.h"

#include <QStringList>
#include <QTimer>

#include <exception>

namespace gestures {

// ---------------------------------------------------------------------------
// Time

namespace {

Timers*& installed() {
  static Timers* clock = nullptr;
  return clock;
}

}  // namespace

Timers& timers() {
  return installed() ? *installed() : lumo::qtTimers();
}

// Null brings back the Qt timers. Switch only while no `Timer` is running, since `stop` cancels
// its id on whichever clock is installed at that moment.
void setTimers(Timers* clock) { installed() = clock; }

void Timer::start(int ms, std::function<void()> action) {
  // A restart replaces the pending action, so one `Timer` never has two waiting.
  stop();
  // The id is cleared before the action runs, so it may start the timer again.
  id_ = timers().start(ms, [this, action = std::move(action)] {
    id_ = 0;
    action();
    // What a timer decided may leave an arena with one member: it wins now,
    // as it would after a pointer event.
    GestureBinding::instance().arena().flush();
  });
}

void Timer::stop() {
  if (id_ != 0) timers().cancel(std::exchange(id_, 0));
}

// ---------------------------------------------------------------------------
// Arena

void GestureArena::Entry::resolve(Disposition disposition) const {
  // Resolving late is harmless: once the pointer is decided its arena is gone and the call does
  // nothing.
  if (member) GestureBinding::instance().arena().resolve(pointer, member, disposition);
}

GestureArena::Entry GestureArena::add(int pointer, ArenaMember* member) {
  // The first member creates the arena. The order of joining matters, because a sweep picks the
  // front member.
  arenas_[pointer].members.push_back(member);
  return Entry{pointer, member};
}

void GestureArena::close(int pointer) {
  auto it = arenas_.find(pointer);
  if (it == arenas_.end()) return;
  it->second.isOpen = false;
  tryToResolve(pointer, it->second);
}

void GestureArena::sweep(int pointer) {
  auto it = arenas_.find(pointer);
  if (it == arenas_.end()) return;
  // A hold outlives the pointer's up: the sweep is only noted here, and `release` carries it out.
  if (it->second.isHeld) {
    it->second.hasPendingSweep = true;
    return;
  }
  // The arena is removed before anyone is told, so a member that resolves or releases this pointer
  // from its callback finds nothing to decide twice.
  const auto members = it->second.members;
  arenas_.erase(it);
  // `forget` can leave an arena with no members.
  if (members.empty()) return;
  members.front()->acceptGesture(pointer);
  for (std::size_t i = 1; i < members.size(); ++i) members[i]->rejectGesture(pointer);
}

void GestureArena::hold(int pointer) {
  auto it = arenas_.find(pointer);
  if (it != arenas_.end()) it->second.isHeld = true;
}

void GestureArena::release(int pointer) {
  auto it = arenas_.find(pointer);
  if (it == arenas_.end()) return;
  // Cleared first, or the sweep below would just postpone itself again.
  it->second.isHeld = false;
  if (it->second.hasPendingSweep) sweep(pointer);
}

void GestureArena::resolve(int pointer, ArenaMember* member, Disposition disposition) {
  auto it = arenas_.find(pointer);
  if (it == arenas_.end()) return;  // already decided
  Arena& arena = it->second;
  auto pos = std::find(arena.members.begin(), arena.members.end(), member);
  if (pos == arena.members.end()) return;
  if (disposition == Disposition::rejected) {
    // With A, B and C in a closed arena, A's rejection leaves two and decides nothing; B's leaves
    // only C, which is queued to win at the next flush.
    arena.members.erase(pos);
    member->rejectGesture(pointer);
    // The member may have changed the arenas while it was told.
    it = arenas_.find(pointer);
    if (it != arenas_.end() && !it->second.isOpen) tryToResolve(pointer, it->second);
  } else if (arena.isOpen) {
    // While members may still join, an accept is only remembered; the first one wins when the
    // arena closes with rivals in it.
    if (!arena.eagerWinner) arena.eagerWinner = member;
  } else {
    resolveInFavorOf(pointer, member);
  }
}

void GestureArena::tryToResolve(int pointer, Arena& arena) {
  if (arena.members.size() == 1) {
    pendingDefault_.push_back(pointer);
  } else if (arena.members.empty()) {
    // `arena` dangles after this, as it does after `resolveInFavorOf`, so callers must not touch
    // it once this method returns.
    arenas_.erase(pointer);
  } else if (arena.eagerWinner) {
    resolveInFavorOf(pointer, arena.eagerWinner);
  }
}

void GestureArena::resolveInFavorOf(int pointer, ArenaMember* member) {
  auto it = arenas_.find(pointer);
  if (it == arenas_.end()) return;
  const auto members = it->second.members;
  arenas_.erase(it);
  // Losers are told before the winner, the reverse of a sweep.
  for (ArenaMember* m : members)
    if (m != member) m->rejectGesture(pointer);
  member->acceptGesture(pointer);
}

void GestureArena::flush() {
  // Pointers queued by the callbacks below land in a fresh list and wait for the next flush.
  auto pending = std::exchange(pendingDefault_, {});
  for (int pointer : pending) {
    auto it = arenas_.find(pointer);
    // The arena may have been decided since it was queued, or queued twice. A hold is not checked:
    // it delays a sweep, not the win of a last member.
    if (it == arenas_.end() || it->second.members.size() != 1) continue;
    ArenaMember* winner = it->second.members.front();
    arenas_.erase(it);
    winner->acceptGesture(pointer);
  }
}

// Drops a member from every arena without telling anyone or deciding anything.
void GestureArena::forget(ArenaMember* member) {
  for (auto it = arenas_.begin(); it != arenas_.end(); ++it) {
    auto& m = it->second.members;
    m.erase(std::remove(m.begin(), m.end(), member), m.end());
    if (it->second.eagerWinner == member) it->second.eagerWinner = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Pointer router

void PointerRouter::addRoute(int pointer, const void* owner, Handler handler) {
  // The shared pointer gives each handler an identity to compare and keeps it alive while it
  // removes its own route.
  routes_[pointer].push_back({owner, std::make_shared<Handler>(std::move(handler))});
}

void PointerRouter::removeRoute(int pointer, const void* owner) {
  auto it = routes_.find(pointer);
  if (it == routes_.end()) return;
  std::erase_if(it->second, [owner](const Route& r) { return r.owner == owner; });
  if (it->second.empty()) routes_.erase(it);
}

void PointerRouter::route(const PointerEvent& event) {
  auto it = routes_.find(event.pointer);
  if (it == routes_.end()) return;
  // Handlers add and remove routes while we walk: walk a copy and skip the
  // ones removed meanwhile.
  const auto copy = it->second;
  // A route added during the walk is not in the copy, so it first sees the next event.
  for (const Route& r : copy) {
    auto now = routes_.find(event.pointer);
    if (now == routes_.end()) return;
    const bool still = std::any_of(now->second.begin(), now->second.end(),
                                   [&](const Route& x) { return x.handler == r.handler; });
    if (still) (*r.handler)(event);
  }
}

// ---------------------------------------------------------------------------
// Detector

GestureTarget::GestureTarget(GestureCallbacks callbacks) { update(std::move(callbacks)); }

GestureTarget::~GestureTarget() {
  for (auto& [name, r] : recognizers_)
    if (auto* d = dynamic_cast<DoubleTapGestureRecognizer*>(r.get())) d->dispose();
}

void GestureTarget::setLocalMapper(std::function<QPointF(const QPointF&)> toLocal) {
  // Kept as well as passed on, so that `update` can give it to recognizers made later.
  toLocal_ = std::move(toLocal);
  for (auto& [name, r] : recognizers_) r->setLocalMapper(toLocal_);
}

QStringList GestureTarget::recognizerNames() const {
  QStringList names;
  for (const auto& [name, r] : recognizers_) names << name;
  return names;
}

void GestureTarget::update(GestureCallbacks c) {
  callbacks_ = std::move(c);
  const auto& cb = callbacks_;
  const auto devices = cb.supportedDevices;

  std::vector<std::pair<QString, std::unique_ptr<GestureRecognizer>>> next;
  // A recognizer kept under its name keeps its state across the update. Moving it out leaves null
  // in the old list, which marks it as reused. The name also vouches for the type in the casts
  // below, so each name must stay with one class.
  auto reuse = [&](const QString& name, auto make) -> GestureRecognizer* {
    for (auto& [n, r] : recognizers_)
      if (n == name && r) {
        next.emplace_back(name, std::move(r));
        return next.back().second.get();
      }
    next.emplace_back(name, make());
    return next.back().second.get();
  };

  if (cb.onTapDown || cb.onTapUp || cb.onTap || cb.onSecondaryTapDown || cb.onSecondaryTapUp || cb.onTertiaryTapUp) {
    auto* r = static_cast<TapGestureRecognizer*>(
        reuse(QStringLiteral("tap"), [&] { return std::make_unique<TapGestureRecognizer>(devices); }));
    r->callbacks = cb;
  }
  if (cb.onBackTapDown || cb.onBackTapUp || cb.onForwardTapUp) {
    auto* r = static_cast<SideTapGestureRecognizer*>(
        reuse(QStringLiteral("side_tap"), [&] { return std::make_unique<SideTapGestureRecognizer>(devices); }));
    r->onBackTapDown = cb.onBackTapDown;
    r->onBackTapUp = cb.onBackTapUp;
    r->onForwardTapUp = cb.onForwardTapUp;
  }
  if (cb.onDoubleTap || cb.onDoubleTapDown) {
    auto* r = static_cast<DoubleTapGestureRecognizer*>(reuse(
        QStringLiteral("double_tap"), [&] { return std::make_unique<DoubleTapGestureRecognizer>(primary, devices); }));
    r->onDoubleTap = cb.onDoubleTap;
    r->onDoubleTapDown = cb.onDoubleTapDown;
  }
  if (cb.onSecondaryDoubleTap) {
    auto* r = static_cast<DoubleTapGestureRecognizer*>(reuse(QStringLiteral("secondary_double_tap"), [&] {
      return std::make_unique<SecondaryDoubleTapGestureRecognizer>(devices);
    }));
    r->onDoubleTap = cb.onSecondaryDoubleTap;
    // Both double tap kinds share the base class, but only the primary one reports its down.
    r->onDoubleTapDown = nullptr;
  }
  if (cb.onPanStart) {
    auto* r = static_cast<PanGestureRecognizer*>(
        reuse(QStringLiteral("pan"), [&] { return std::make_unique<PanGestureRecognizer>(devices); }));
    r->onStart = cb.onPanStart;
  }
  if (cb.onLongPress || cb.onSecondaryLongPress) {
    auto* r = static_cast<LongPressGestureRecognizer*>(
        reuse(QStringLiteral("long_press"), [&] { return std::make_unique<LongPressGestureRecognizer>(devices); }));
    r->onLongPress = cb.onLongPress;
    r->onSecondaryLongPress = cb.onSecondaryLongPress;
  }
  // Reused recognizers still carry the device set of the previous update.
  for (auto& [name, r] : next) {
    r->setSupportedDevices(devices);
    r->setLocalMapper(toLocal_);
  }
  // Going from tap and pan to tap and long press, only pan is still non-null here and gets
  // dropped.
  for (auto& [name, r] : recognizers_)
    if (r)
      if (auto* d = dynamic_cast<DoubleTapGestureRecognizer*>(r.get())) d->dispose();
  recognizers_ = std::move(next);
}

void GestureTarget::handlePointerDown(const PointerEvent& down) {
  for (auto& [name, r] : recognizers_) r->addPointer(down);
}

GestureBinding& GestureBinding::instance() {
  static GestureBinding binding;
  return binding;
}

void GestureBinding::dispatch(const PointerEvent& event, const QList<GestureTarget*>& hitPath) {
  if (event.type == PointerEvent::Type::down)
    for (GestureTarget* t : hitPath) t->handlePointerDown(event);
  // Routing comes before the arena step, so routes added during the press see the down itself, and
  // recognizers can accept or reject on an up before the sweep picks the front member.
  router_.route(event);
  if (event.type == PointerEvent::Type::down) arena_.close(event.pointer);
  else if (event.type == PointerEvent::Type::up || event.type == PointerEvent::Type::cancel) arena_.sweep(event.pointer);
  arena_.flush();
}

}  // namespace gestures
