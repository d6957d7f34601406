#pragma once

// The picture shown for a missing cover, as an asset name (the kit's assets
// resolve it). It is a picture of the kit, but the database gives it as the
// cover of a track list whose tracks have none, so it lives at the bottom
// layer, where every layer may name it.

#include <QString>

namespace lumo {

// A record on a plain square.
inline const QString kPlaceholderCover = QStringLiteral("assets/audio/icon_max.png");

}  // namespace lumo
