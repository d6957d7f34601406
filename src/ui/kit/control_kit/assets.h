#pragma once

// Application assets: pictures compiled into the program as Qt resources
// under ":/assets/...".
//
// Names are the asset paths screens use ("assets/audio/icon_max.png"). The
// artwork is drawn as SVG; a name whose raster file is not among the
// resources resolves to the SVG of the same base name, so "icon_max.png"
// and "icon_max.svg" are the same picture.

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <utility>

namespace assets {

// The resource path of an asset name, or empty when there is none.
// Registers the compiled-in resources (idempotent; every call below does it).
void ensureRegistered();
QString resolve(const QString& name);
bool exists(const QString& name);
// The asset drawn at `size` (its own size when empty); a null image when missing.
QImage load(const QString& name, const QSize& size = {});

// Drawing pictures ahead, on another thread, for the first screen.
//
// `expect` notes pictures (name and size; a pair listed twice is kept for
// two loads) that the calling thread will soon load; `drawExpected`, run on
// a worker, draws them in that order and keeps each for its loads. A `load`
// of a noted picture takes the kept one, waits for it while it is being
// drawn, or draws it itself if the worker has not begun it yet: whichever
// thread draws, the picture is the same. `forgetExpected` drops what no load
// took (a picture of another size, a screen that did not show). With nothing
// noted a load costs one look at a flag more.
using Picture = std::pair<QString, QSize>;
void expect(const QList<Picture>& pictures);
void drawExpected();
void forgetExpected();

}  // namespace assets
