#pragma once

// The application root: a toast layer over a Consumer whose builder is
// `Root::build`. Every build starts plugin_service::pluginInit, stores the
// root's ref as `lumo::scaffoldRef()` and watches `appStateProvider`, then
// makes the application with `applicationBuilder`.
//
// The application start-up builds is `rootLayer`: the root layer router with
// the window shell at "/" and the lyric and full-screen layers over it, in
// the application theme. Every build of it makes the root layer afresh from
// the routers' current locations and moves the theme to `mainTheme()` over
// 200 ms; so does each later change of the theme's inputs (seed colour and
// brightness), without a rebuild: the screens repaint in the new scheme.

#include "foundation/seam.h"
#include "foundation/state.h"

#include <QWidget>

#include <functional>

class Consumer;

namespace Root {

using ApplicationBuilder = std::function<QWidget*(lumo::Ref& ref)>;

// What the root shows: a seam that start-up fills with `rootLayer`. Empty,
// the root shows an empty page.
lumo::Seam<ApplicationBuilder>& applicationBuilder();

QWidget* build(lumo::Ref& ref);
QWidget* rootLayer(lumo::Ref& ref);

// Fills `window` with the root and its toast layer; returns the root.
Consumer* startInterface(QWidget* window);

}  // namespace Root
