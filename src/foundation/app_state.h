#pragma once

// `appStateProvider`: its value means nothing; the application root watches
// it, so flipping it rebuilds every screen while provider state and router
// locations stay (a change of the corner radius does this).

#include "foundation/state.h"

lumo::StateProvider<bool>& appStateProvider();
