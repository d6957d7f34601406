#pragma once

// The desktop browser strings the plain Netease web requests present
// themselves with; a request takes one of them at random.

#include <QStringList>

namespace music_api {

// The five strings, in their fixed order.
const QStringList& userAgents();

}  // namespace music_api
