#pragma once

// The widget host of an `FkRouter`: shows the pages of the router's current
// location, one over the other ("/search/artist_detail" is the search page
// with the artist page over it), and fades a page change over
// `FkRouter::transitionMs` of the route.
//
// Pages are made by name through `pageRegistry()`; a page name nobody
// registered shows an empty page and logs once. A covered page stays alive
// (and keeps its scroll position and text) until its route leaves the
// stack. Rebuilding the view (a root rebuild) makes every page anew from the
// router's current location and extra.
//
// A widget tagged for a shared-element flight (supply::buildHero) on the
// page that leaves flies to the widget of the same tag on the page that
// comes, over the same length as the fade (hero_flight.h); at speed 0 there
// is neither fade nor flight.
//
// UI thread only.

#include "ui/shared/routers/hero_flight.h"
#include "ui/shared/routers/router.h"

#include <QHash>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

using PageFactory = std::function<QWidget*(const RouteState& state)>;

// Page name ("HomePage", "DeskApp", ...) -> factory.
QHash<QString, PageFactory>& pageRegistry();

class RouterView : public QWidget {
  Q_OBJECT
 public:
  explicit RouterView(FkRouter& router, QWidget* parent = nullptr);
  ~RouterView() override;

  // The page on top and the location it shows.
  QWidget* topPage() const;
  QString topKey() const;
  int pageCount() const { return static_cast<int>(pages_.size()); }
  bool isAnimating() const;
  // The length of the fade that is running or ran last, in ms.
  int lastTransitionMs() const { return lastTransitionMs_; }
  // The flights under way.
  QList<HeroFlight*> flights() const;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  struct Page {
    QString key;
    QPointer<QWidget> widget;
  };
  void follow(const RouteState& state, bool animate);
  QWidget* make(const RouteState& state);
  void finishTransition();
  void layoutPages();

  FkRouter& router_;
  QList<Page> pages_;
  QList<QPointer<QWidget>> leaving_;
  QList<QPointer<HeroFlight>> flights_;
  QVariantAnimation fade_;
  QPointer<QWidget> fading_;
  bool fadingIn_ = true;
  int lastTransitionMs_ = 0;
};
