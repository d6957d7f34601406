#pragma once

// The application root: a toast layer over a Consumer whose builder is
// `Root::build`. Every build starts plugin_service::pluginInit, stores the
// root's ref as `lumo::scaffoldRef()` and watches `appStateProvider`, then
// makes the application with the builder set by the window shell.

#include "foundation/state.h"

#include <QWidget>

#include <functional>

class Consumer;

namespace Root {

using ApplicationBuilder = std::function<QWidget*(lumo::Ref& ref)>;

// What the root shows; the main window shell sets it. The default is an
// empty page.
ApplicationBuilder& applicationBuilder();

QWidget* build(lumo::Ref& ref);

// Fills `window` with the root and its toast layer; returns the root.
Consumer* startInterface(QWidget* window);

}  // namespace Root
