/*
 * Flattens nested route nodes into tables of full locations and names, and moves through such a
 * table with a history of locations. go resolves a name, trims and extends the history, then calls
 * show; back and forward look up the current location in the history and show its neighbour. show
 * stores the new state before it emits navigated, so a listener that asks the router already gets
 * the new page. The two routers keep separate tables and histories but share the root-layer flag.
 */
#include "ui/shared/routers/router.h"

#include "foundation/log.h"
#include "foundation/storage.h"

#include <algorithm>
#include <cmath>

namespace tab_type {

QString routeName(TabType tab) {
  switch (tab) {
    case TabType::home: return QStringLiteral("home");
    case TabType::popular: return QStringLiteral("popular");
    case TabType::toplist: return QStringLiteral("toplist");
    case TabType::lightSide: return QStringLiteral("light_side");
    case TabType::darkSide: return QStringLiteral("dark_side");
  }
  // Reached only by a value that no case covers; title gives such a value an empty string instead.
  return QStringLiteral("home");
}

QString title(TabType tab) {
  switch (tab) {
    case TabType::home: return QStringLiteral("Home Page");
    case TabType::popular: return QStringLiteral("Popular");
    case TabType::toplist: return QStringLiteral("Toplist");
    case TabType::lightSide: return QStringLiteral("Light Side");
    case TabType::darkSide: return QStringLiteral("Dark Side");
  }
  return {};
}

std::optional<TabType> forLocation(const QString& location) {
  // The index found here is used directly on `all`, so this list must keep the order of `all`.
  static const QStringList locations{QStringLiteral("/"), QStringLiteral("/popular"), QStringLiteral("/toplist"),
                                     QStringLiteral("/light_side"), QStringLiteral("/dark_side")};
  const int i = locations.indexOf(location);
  if (i < 0) return std::nullopt;
  return all[static_cast<std::size_t>(i)];
}

}  // namespace tab_type

namespace {

// A child's location is its parent's plus its own path, and its name is
// the parent's name with the path appended, except where `name` says
// otherwise ("plugin_setting" under "/setting", "bilibili_ablum_detail").
// Route and page names are the established ones, "ablum" included: stored
// locations and every caller use them as spelled.
struct Node {
  // Top-level paths bring their own leading slash; a child's path has none, since flatten puts it
  // in.
  QString path;
  QString page;
  int durationMs;
  QList<Node> children;
  QString name = {};  // empty: derived
};

// Appends a node before its children, depth first. With "/search" named "search", the child
// "artist_detail" becomes "/search/artist_detail" named "searchartist_detail", and its child
// "ablum_detail" becomes "/search/artist_detail/ablum_detail" named
// "searchartist_detailablum_detail".
void flatten(const QList<Node>& nodes, const QString& parentLocation, const QString& parentName,
             QList<RouteDef>& out) {
  for (const Node& n : nodes) {
    const bool top = parentLocation.isEmpty();
    // The location "/" already ends in a slash, so its child becomes "/artist_detail" and not
    // "//artist_detail".
    const QString location = top ? n.path
                                 : (parentLocation.endsWith(QLatin1Char('/')) ? parentLocation
                                                                               : parentLocation + QLatin1Char('/')) +
                                       n.path;
    const QString name = !n.name.isNull() && !n.name.isEmpty() ? n.name : parentName + n.path;
    out.append({location, name, n.page, n.durationMs});
    // Hands down the final name, so an explicit name also shapes the derived names below it:
    // "home" on "/" yields "homeartist_detail".
    flatten(n.children, location, name, out);
  }
}

// The three detail pages nest the same way under every list page.
QList<Node> artistThenAlbum() {
  return {{QStringLiteral("artist_detail"), QStringLiteral("ArtistDetail"), 300,
           {{QStringLiteral("ablum_detail"), QStringLiteral("AlbumDetail"), 300, {}}}},
          {QStringLiteral("ablum_detail"), QStringLiteral("AlbumDetail"), 300, {}}};
}
QList<Node> neteDetail() { return {{QStringLiteral("nete_ablum_detail"), QStringLiteral("NeteAlbumDetail"), 300, {}}}; }

}  // namespace

// Home nests artist and album both ways round, while search and favorite have only the album below
// the artist; there the artist link of an album page relies on detailFallback.
QList<RouteDef> pageRoutes() {
  // The top-level routes are named without their leading slash.
  QList<Node> home{{QStringLiteral("artist_detail"), QStringLiteral("ArtistDetail"), 300,
                    {{QStringLiteral("ablum_detail"), QStringLiteral("AlbumDetail"), 300, {}}}},
                   {QStringLiteral("ablum_detail"), QStringLiteral("AlbumDetail"), 300,
                    {{QStringLiteral("artist_detail"), QStringLiteral("ArtistDetail"), 300, {}}}},
                   {QStringLiteral("plugin_setting"), QStringLiteral("PluginSetting"), 200, {}}};
  QList<Node> search = artistThenAlbum();
  // Without the explicit name this route would be called "searchbilibili_ablum_detail".
  search.append({QStringLiteral("bilibili_ablum_detail"), QStringLiteral("BilibiliAlbumDetail"), 300, {},
                 QStringLiteral("bilibili_ablum_detail")});
  // detailFallback recognises a top-level route by its name being the location without the slash,
  // so "/popular" has to be named "popular". "/" is the exception it tests for separately.
  const QList<Node> top{
      {QStringLiteral("/"), QStringLiteral("HomePage"), 300, home, QStringLiteral("home")},
      {QStringLiteral("/popular"), QStringLiteral("PopularPage"), 300, neteDetail(), QStringLiteral("popular")},
      {QStringLiteral("/light_side"), QStringLiteral("LightSidePage"), 300, neteDetail(), QStringLiteral("light_side")},
      {QStringLiteral("/toplist"), QStringLiteral("ToplistPage"), 300, neteDetail(), QStringLiteral("toplist")},
      {QStringLiteral("/dark_side"), QStringLiteral("DarkSidePage"), 300, neteDetail(), QStringLiteral("dark_side")},
      {QStringLiteral("/setting"), QStringLiteral("SettingDetails"), 300,
       {{QStringLiteral("plugin_setting"), QStringLiteral("PluginSetting"), 200, {}, QStringLiteral("plugin_setting")}},
       QStringLiteral("setting")},
      {QStringLiteral("/search"), QStringLiteral("SearchPage"), 300, search, QStringLiteral("search")},
      {QStringLiteral("/favorite"), QStringLiteral("FavoritePage"), 300, artistThenAlbum(), QStringLiteral("favorite")},
      {QStringLiteral("/scrape"), QStringLiteral("ScrapePage"), 300, {}, QStringLiteral("scrape")},
  };
  QList<RouteDef> out;
  flatten(top, {}, {}, out);
  return out;
}

QList<RouteDef> rootRoutes() {
  // The empty name keeps the shell out of reach of go, because routeNamed rejects empty names; it
  // is shown initially and by moving back in the history.
  return {{QStringLiteral("/"), QString(), QStringLiteral("DeskApp"), 0},
          {QStringLiteral("/lyric"), QStringLiteral("lyric"), QStringLiteral("LyricsPage"), 500},
          {QStringLiteral("/lyric/full_screen"), QStringLiteral("lyricfull_screen"), QStringLiteral("FullScreen"), 500},
          {QStringLiteral("/full_screen"), QStringLiteral("full_screen"), QStringLiteral("FullScreen"), 500}};
}

FkRouter::FkRouter(QList<RouteDef> routes, QObject* parent) : QObject(parent), routes_(std::move(routes)) { reset(); }

// Also sets up a new router. It emits nothing and leaves the root-layer flag alone, so a view
// already following the router is not told.
void FkRouter::reset() {
  history_ = QStringList{QStringLiteral("/")};
  const auto initial = routeAt(QStringLiteral("/"));
  // Starts from a blank state so that no extra data survives; if the table has no "/", name and
  // page stay empty.
  current_ = RouteState{};
  current_.location = QStringLiteral("/");
  if (initial) {
    current_.name = initial->name;
    current_.page = initial->page;
    current_.baseDurationMs = initial->baseDurationMs;
  }
}

std::optional<RouteDef> FkRouter::routeNamed(const QString& name) const {
  // An unnamed route must not match an empty request.
  if (name.isEmpty()) return std::nullopt;
  // The first match wins, so a second route of the same name in a table could not be reached by
  // name.
  for (const auto& r : routes_)
    if (r.name == name) return r;
  return std::nullopt;
}

std::optional<RouteDef> FkRouter::routeAt(const QString& location) const {
  for (const auto& r : routes_)
    if (r.location == location) return r;
  return std::nullopt;
}

QList<RouteDef> FkRouter::stackFor(const QString& location) const {
  // Every prefix of the path that is itself a route is a page below it.
  QList<RouteDef> stack;
  // Added apart from the loop, because "/" splits into no parts at all.
  if (auto root = routeAt(QStringLiteral("/"))) stack.append(*root);
  const QStringList parts = location.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  QString prefix;
  for (const QString& part : parts) {
    prefix += QLatin1Char('/') + part;
    // For "/lyric/full_screen" this adds "/lyric" and then "/lyric/full_screen" above the root. A
    // prefix that is no route adds no page.
    if (auto r = routeAt(prefix)) stack.append(*r);
  }
  return stack;
}

void FkRouter::checkRoot(const QString& name) {
  rootLayerFlag() = name == QLatin1String("full_screen") || name == QLatin1String("lyric");
}

// A base of 300 ms gives 150 at speed 1, 300 at speed 2 and 450 at speed 3; stored values outside
// 0 to 3 are clamped first.
int FkRouter::transitionMs(int baseDurationMs) {
  // The same four speeds as durationForAnimateSpeed: 0 (none) to 3 (2.0x).
  const int speed = std::clamp(sAnimateSpeed().get(), 0, 3);
  if (speed <= 0) return 0;
  return static_cast<int>(std::lround(baseDurationMs * speed / 2.0));
}

// Traced for "searchablum_detailartist_detail": the ending gives the kind "artist_detail", the
// start gives the top route "search", and the result is the route named "searchartist_detail".
std::optional<RouteDef> FkRouter::detailFallback(const QString& name) const {
  QString kind;
  // A bare "artist_detail" is refused, as it has no chain in front to take a top route from.
  for (const QString& k : {QStringLiteral("artist_detail"), QStringLiteral("ablum_detail")})
    if (name.endsWith(k) && name.size() > k.size()) kind = k;
  if (kind.isEmpty()) return std::nullopt;
  // The chain's top route is the top-level route whose name starts the chain.
  std::optional<RouteDef> top;
  for (const auto& r : routes_) {
    // "/" and "/search" are top routes; "/ablum_detail" (named "homeablum_detail") is not.
    const bool topLevel = r.location == QLatin1String("/") || r.location.mid(1) == r.name;
    // The longest matching name wins, so a top route whose name merely begins another's does not
    // take its chains.
    if (topLevel && !r.name.isEmpty() && name.startsWith(r.name) && (!top || r.name.size() > top->name.size()))
      top = r;
  }
  if (!top) return std::nullopt;
  // Still empty when the top route has no such detail page: "popularartist_detail" is not in the
  // table.
  return routeNamed(top->name + kind);
}

void FkRouter::go(const QString& name, std::any extra) {
  checkRoot(name);
  auto route = routeNamed(name);
  if (!route) route = detailFallback(name);
  if (!route) {
    Log::e(QStringLiteral("router: no route is named \"%1\"; staying at %2").arg(name, current_.location));
    return;
  }
  // Standing at "/search" in ["/", "/search", "/favorite"], i is 1, so "/favorite" is cut before
  // the new location is appended.
  const int i = static_cast<int>(history_.indexOf(current_.location));
  // i == -1 empties the history.
  history_.erase(history_.begin() + (i + 1), history_.end());
  // The history is complete before show emits, so listeners that ask canBack or canForward get the
  // new answer.
  history_.append(route->location);
  show(*route, std::move(extra));
}

std::optional<TabType> FkRouter::back() {
  const int i = static_cast<int>(history_.indexOf(current_.location));
  if (i > 0) {
    // The empty extra lets RouterView keep a page that is still in its stack; a page that comes
    // with extra data is built again.
    if (auto r = routeAt(history_.at(i - 1))) show(*r, {});
  }
  // Read after the move, and also when there was nowhere to go, so the caller gets the tab of the
  // location that is now current.
  return tab_type::forLocation(current_.location);
}

std::optional<TabType> FkRouter::forward() {
  const int i = static_cast<int>(history_.indexOf(current_.location));
  // Also guards against a current location that is not in the history, where i is -1.
  if (i >= 0 && i < history_.size() - 1) {
    if (auto r = routeAt(history_.at(i + 1))) show(*r, {});
  }
  return tab_type::forLocation(current_.location);
}

bool FkRouter::canBack() const { return history_.indexOf(current_.location) > 0; }

bool FkRouter::canForward() const {
  const int i = static_cast<int>(history_.indexOf(current_.location));
  return i >= 0 && i < history_.size() - 1;
}

void FkRouter::show(const RouteDef& route, std::any extra) {
  current_ = RouteState{route.location, route.name, route.page, std::move(extra), route.baseDurationMs};
  Q_EMIT navigated(current_);
}

bool& rootLayerFlag() {
  static bool flag = false;
  return flag;
}

FkRouter& router() {
  // Created on first use and held by a bare pointer, so no destructor runs for it when the process
  // ends.
  static auto* r = new FkRouter(pageRoutes());
  return *r;
}

FkRouter& rootRouter() {
  static auto* r = new FkRouter(rootRoutes());
  return *r;
}
