#pragma once

// The app's context menu for tracks, albums, artists, track lists and queue
// rows: a 142-wide kit menu anchored under the control that asked for it.
//
// - `showPopupMenu(context, entries, onResult, height)`: opens the menu
//   against `context`'s rectangle moved down by `height` (track and queue
//   rows pass -24, everything else keeps 28); `onResult` gets the chosen
//   entry's number, or none when the menu was dismissed.
// - `dropdownMenuEntry`: an icon and a text; the tap runs `onTap`.
// - `dropdownHoverEntry`: "收藏到歌单". Clicking it only closes the menu;
//   resting on it opens a card beside the menu with a field for a new list
//   name and the user's track lists. Choosing a list, or typing a name and
//   pressing Enter, adds `audios` to that list (not awaited) and closes card
//   and menu. An empty name is refused with a notice, as the rename dialog
//   does. The card closes 100 ms after the pointer leaves the entry without
//   reaching the card, and 300 ms after it leaves the card (both through the
//   Debouncer's shared slot).
//
// UI thread only. The track lists are read from the library database
// (library::database(), library/library_state.h) when the card opens.

#include "ui/kit/control_kit/icons.h"
#include "ui/kit/material/menu.h"
#include "database/records.h"

#include <QList>
#include <QPointF>
#include <QSizeF>

#include <functional>
#include <optional>

namespace popup_menu {

kit::MenuRoute* showPopupMenu(QWidget* context, QList<kit::PopupMenuItem> entries,
                              std::function<void(std::optional<int>)> onResult, double height = 28);

kit::PopupMenuItem dropdownMenuEntry(QWidget* context, int value, const IconData& icon, const QString& text,
                                     std::function<void()> onTap);

kit::PopupMenuItem dropdownHoverEntry(QWidget* context, int value, QList<Audio> audios,
                                      std::optional<QPointF> offset = std::nullopt);

// ---- the card's placement -----------------------------------------------------

constexpr QSizeF kCardSize{156, 276};
constexpr double kMenuWidth = 142;

enum class CardSide { left, middle, right };

struct CardPlacement {
  CardSide side = CardSide::left;
  QPointF offset;  // relative to the anchor's top-left
  double c = 0;    // the anchor-wide column the probe point falls in
  int n = 0;       // anchor-wide columns across the overlay
};

// `anchorWidth` W is the anchor's width; `probe` P is the anchor's point
// (W - 193, 10) in the overlay. The card goes right of the menu for an anchor
// in the left part of the window and left of it otherwise, and moves up to
// stay inside the overlay's height.
CardPlacement cardPlacement(QSizeF overlay, double anchorWidth, QPointF probe);

// The open card (tests), or null.
QWidget* openCard();

}  // namespace popup_menu
