// The bodies of the statistics and shader-state commands, as the command table routes them.
#pragma once

#include "main/bridge.hpp"

namespace velmo {

// launcher_stats: the statistics file as it is now; never fails.
Handler launcher_stats_handler();
// prepare_status {config}: {"state": "prepared" | "not_prepared" | "new_driver" | "unknown"}.
Handler prepare_status_handler();

}  // namespace velmo
