#include "ui/shared/routers/router_view.h"

#include "ui/kit/retire.h"
#include "foundation/log.h"

#include <QGraphicsOpacityEffect>
#include <QResizeEvent>

QHash<QString, PageFactory>& pageRegistry() {
  static QHash<QString, PageFactory> registry;
  return registry;
}

RouterView::RouterView(FkRouter& router, QWidget* parent) : QWidget(parent), router_(router) {
  fade_.setEasingCurve(QEasingCurve::Linear);
  connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    if (!fading_) return;
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(fading_->graphicsEffect())) effect->setOpacity(v.toDouble());
  });
  connect(&fade_, &QVariantAnimation::finished, this, &RouterView::finishTransition);
  connect(&router_, &FkRouter::navigated, this, [this](const RouteState& s) { follow(s, true); });
  follow(router_.currentState(), false);
}

RouterView::~RouterView() { fade_.stop(); }

QWidget* RouterView::topPage() const { return pages_.isEmpty() ? nullptr : pages_.last().widget.data(); }
QString RouterView::topKey() const { return pages_.isEmpty() ? QString() : pages_.last().key; }
bool RouterView::isAnimating() const { return fade_.state() == QAbstractAnimation::Running; }

QWidget* RouterView::make(const RouteState& state) {
  const auto factory = pageRegistry().value(state.page);
  QWidget* page = factory ? factory(state) : nullptr;
  if (!page) {
    Log::e(QStringLiteral("router: no page is registered as %1 (%2)").arg(state.page, state.location));
    page = new QWidget;
  }
  page->setParent(this);
  page->setObjectName(page->objectName().isEmpty() ? state.page : page->objectName());
  // Opaque, so a page fading in hides the one below it. The fill is the
  // application palette's window colour, which follows the theme's surface
  // (a palette of the page's own would keep the colour of its build).
  page->setAutoFillBackground(true);
  return page;
}

QList<HeroFlight*> RouterView::flights() const {
  QList<HeroFlight*> out;
  for (const auto& f : flights_)
    if (f) out.append(f);
  return out;
}

void RouterView::follow(const RouteState& state, bool animate) {
  if (isAnimating()) {
    fade_.stop();
    finishTransition();
  }
  for (const auto& f : flights_)
    if (f) f->land();
  flights_.clear();
  const bool flying = animate && FkRouter::transitionMs(state.baseDurationMs) > 0;
  const auto departures = flying ? hero::tagged(topPage()) : QHash<QString, QPointer<QWidget>>();
  const QList<RouteDef> stack = router_.stackFor(state.location);
  // Keep the pages below that stay in the stack; the page of the location
  // itself is made again when it comes with new extra data.
  int keep = 0;
  while (keep < stack.size() && keep < pages_.size() && pages_[keep].key == stack[keep].location && pages_[keep].widget &&
         !(keep == stack.size() - 1 && state.extra.has_value()))
    ++keep;

  QWidget* oldTop = topPage();
  for (int i = keep; i < pages_.size(); ++i) leaving_.append(pages_[i].widget);
  pages_.erase(pages_.begin() + keep, pages_.end());

  for (int i = keep; i < stack.size(); ++i) {
    RouteState s;
    s.location = stack[i].location;
    s.name = stack[i].name;
    s.page = stack[i].page;
    s.baseDurationMs = stack[i].baseDurationMs;
    if (i == stack.size() - 1) s.extra = state.extra;
    pages_.append({s.location, make(s)});
  }
  layoutPages();

  QWidget* newTop = topPage();
  const int ms = animate && newTop != oldTop ? FkRouter::transitionMs(state.baseDurationMs) : 0;
  lastTransitionMs_ = ms;
  // Only the tags both pages carry are pictured, while the leaving page
  // still stands as the user saw it.
  const auto landings = ms > 0 ? hero::tagged(newTop) : QHash<QString, QPointer<QWidget>>();
  const QHash<QString, hero::Sighting> heroes = hero::sight(departures, landings, this);
  for (const auto& p : pages_)
    if (p.widget) p.widget->setVisible(p.widget == newTop);
  if (ms <= 0 || !newTop) {
    finishTransition();
    return;
  }
  // A new page fades in over the old one; a page that only uncovers the one
  // below it fades out.
  const bool newPage = keep < stack.size();
  fadingIn_ = newPage;
  fading_ = newPage ? newTop : oldTop;
  if (!fading_) {
    finishTransition();
    return;
  }
  if (oldTop && oldTop != newTop) {
    oldTop->setVisible(true);
    if (newPage) oldTop->stackUnder(newTop);
    else oldTop->raise();
  }
  for (auto it = heroes.begin(); it != heroes.end(); ++it)
    if (QWidget* to = landings.value(it.key())) flights_.append(new HeroFlight(this, it.key(), it.value(), to, ms));
  auto* effect = new QGraphicsOpacityEffect(fading_);
  effect->setOpacity(newPage ? 0.0 : 1.0);
  fading_->setGraphicsEffect(effect);
  fade_.setDuration(ms);
  fade_.setStartValue(newPage ? 0.0 : 1.0);
  fade_.setEndValue(newPage ? 1.0 : 0.0);
  fade_.start();
}

void RouterView::finishTransition() {
  if (fading_) fading_->setGraphicsEffect(nullptr);
  fading_ = nullptr;
  // Without a fade this runs inside the leaving page's own handler (a back click).
  for (auto& w : leaving_) kit::retire(w);
  leaving_.clear();
  QWidget* top = topPage();
  for (const auto& p : pages_)
    if (p.widget) p.widget->setVisible(p.widget == top);
  if (top) top->raise();
}

void RouterView::layoutPages() {
  for (const auto& p : pages_)
    if (p.widget) p.widget->setGeometry(rect());
  for (const auto& w : leaving_)
    if (w) w->setGeometry(rect());
}

void RouterView::resizeEvent(QResizeEvent*) { layoutPages(); }
