#pragma once

// Application assets: pictures compiled into the program as Qt resources
// under ":/assets/...".
//
// Names are the asset paths screens use ("assets/audio/icon_max.png"). The
// artwork is drawn as SVG; a name whose raster file is not among the
// resources resolves to the SVG of the same base name, so "icon_max.png"
// and "icon_max.svg" are the same picture.

#include <QImage>
#include <QSize>
#include <QString>

namespace assets {

// The resource path of an asset name, or empty when there is none.
// Registers the compiled-in resources (idempotent; every call below does it).
void ensureRegistered();
QString resolve(const QString& name);
bool exists(const QString& name);
// The asset drawn at `size` (its own size when empty); a null image when missing.
QImage load(const QString& name, const QSize& size = {});

}  // namespace assets
