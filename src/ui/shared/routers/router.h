#pragma once

// Named, nested routes with a browser-like history.
//
// Two routers of one class exist for the life of the process: `router()`,
// the page router that fills the main window's page area, and
// `rootRouter()`, the root layer that shows the window shell at "/" and lays
// the lyric and full-screen pages over it. Each keeps its own history of
// locations (oldest first, starting as ["/"]); `go` cuts whatever lies after
// the current location before it appends, `back` and `forward` only move
// within the history.
//
// The router is logic only: it knows locations, names and page names. A
// widget host (ui/shared/routers/router_view.h) follows `navigated` and builds
// the pages of the current location with a fade whose length it asks of
// `transitionMs`.
//
// A detail route the table lacks (the album page's artist link on
// "searchablum_detail" asks for "searchablum_detailartist_detail") goes to
// the same kind of detail route under the chain's top route
// ("searchartist_detail"). Any other name that no route bears is logged and ignored: nothing
// navigates and the history stays as it was (the root-layer flag is still
// set from the name, as for any `go`).
//
// UI thread only. Going somewhere emits `navigated` synchronously.

#include "ui/shared/routers/tab_type.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <any>
#include <optional>

struct RouteDef {
  QString location;   // full path: "/search/artist_detail"
  QString name;       // "searchartist_detail"
  QString page;       // the page it shows: "ArtistDetail"
  int baseDurationMs = 200;
};

// What a route's page is built from.
struct RouteState {
  QString location;
  QString name;
  QString page;
  std::any extra;     // handed over by `go` only; back and forward carry none
  int baseDurationMs = 200;
  // The page key: the same route keeps its page while a child covers it.
  QString pageKey() const { return location; }
};

class FkRouter : public QObject {
  Q_OBJECT
 public:
  FkRouter(QList<RouteDef> routes, QObject* parent = nullptr);

  // Navigates to the route named `name` and records it.
  void go(const QString& name, std::any extra = {});
  // To the previous / next history entry when there is one. Both return
  // the tab of the location now shown when it is a tab location.
  std::optional<TabType> back();
  std::optional<TabType> forward();
  bool canBack() const;
  bool canForward() const;

  QString currentLocation() const { return current_.location; }
  const RouteState& currentState() const { return current_; }
  const QStringList& history() const { return history_; }
  const QList<RouteDef>& routes() const { return routes_; }

  // The route at `location` and its ancestors, outermost first: the pages
  // stacked at that location ("/search/artist_detail" -> search, artist).
  QList<RouteDef> stackFor(const QString& location) const;
  std::optional<RouteDef> routeNamed(const QString& name) const;
  std::optional<RouteDef> routeAt(const QString& location) const;
  // The route a missing detail route name falls back to, if any.
  std::optional<RouteDef> detailFallback(const QString& name) const;

  // Sets the root-layer flag to whether `name` is "full_screen" or "lyric".
  static void checkRoot(const QString& name);

  // The fade of a page change: base x "animateSpeed" / 2, rounded; 0 means
  // no transition. Read when the page is built, so a change of the setting
  // applies to the next page.
  static int transitionMs(int baseDurationMs);

  // Back to the initial location and history (tests).
  void reset();

 Q_SIGNALS:
  // The current location changed (or was entered again by `go`).
  void navigated(const RouteState& state);

 private:
  void show(const RouteDef& route, std::any extra);

  QList<RouteDef> routes_;
  QStringList history_{QStringLiteral("/")};
  RouteState current_;
};

// Whether the lyric or full-screen layer is on top: set by the last `go` on
// either router; back and forward leave it alone.
bool& rootLayerFlag();

// The page router of the main window's page area.
FkRouter& router();
// The root layer: the window shell at "/", lyric and full-screen above it.
FkRouter& rootRouter();

// The two route tables.
QList<RouteDef> pageRoutes();
QList<RouteDef> rootRoutes();
