#pragma once

// The accent colour taken from a cover.
//
// `colorByImage(source)` loads the picture through the image cache (an
// "http..." address as every view fetches it, otherwise a file path with
// every backslash turned into "/"), extracts its palette, puts all
// palette colours as swatches into play_service::colorsProvider, and returns
// the swatch of the muted colour, or blue when the palette has none. When the
// picture cannot be loaded or decoded the task throws std::runtime_error and
// nothing is written. Called on the UI thread.

#include "foundation/material_color/swatch.h"

#include <QCoroTask>
#include <QString>

QCoro::Task<material_color::MaterialSwatch> colorByImage(QString source);

// The theme's seed becomes the colour of `source` (colorByImage); when the
// picture cannot be read the failure is logged and the seed stays as it was.
QCoro::Task<> followCoverColour(QString source);
