#pragma once

// The pictures shown for a missing cover, as asset names (the kit's assets
// resolve them). They are pictures of the kit, but the database gives the
// large one as the cover of a track list whose tracks have none and playback
// takes the theme colour from the small one, so they live at the bottom
// layer, where every layer may name them.

#include <QString>

namespace lumo {

// A record on a plain square.
inline const QString kPlaceholderCover = QStringLiteral("assets/audio/icon_max.png");
// A note on a rounded square.
inline const QString kSmallPlaceholderCover = QStringLiteral("assets/audio/icon_min.png");

}  // namespace lumo
