#pragma once

// The main window's tabs. The index is stored with cached online album
// cards (the `type` column of "nete_albums"), so the order never changes.

#include <QString>

#include <array>
#include <optional>

enum class TabType { home = 0, popular = 1, toplist = 2, lightSide = 3, darkSide = 4 };

namespace tab_type {

inline constexpr std::array<TabType, 5> all{TabType::home, TabType::popular, TabType::toplist, TabType::lightSide,
                                            TabType::darkSide};

// The page router's route name of the tab: "home", "popular", ...
QString routeName(TabType tab);
// The rail's title: "Home Page", "Popular", "Toplist", "Light Side", "Dark Side".
QString title(TabType tab);
// The tab whose page sits at `location` ("/", "/popular", ...), if any.
std::optional<TabType> forLocation(const QString& location);

}  // namespace tab_type
