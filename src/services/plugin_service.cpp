/*
 * Both coroutines finish without suspending, so callers can already await them.
 */
#include "services/plugin_service.h"

namespace plugin_service {

QCoro::Task<> sourceInit() { co_return; }

QCoro::Task<> pluginInit(lumo::Ref&) { co_return; }

}  // namespace plugin_service
