/*
 * Answers two commands: one gives the statistics loaded from the data folder as JSON, the other
 * takes a config argument and gives the shader state for it. Both load at each call.
 */
#include "process/process_commands.hpp"

#include "main/args.hpp"
#include "process/shader_state.hpp"
#include "process/stats.hpp"
#include "settings/config_arg.hpp"

namespace velmo {

Handler launcher_stats_handler() {
  return [](const Invocation& c) -> Reply { return stats_json(load_stats(c.state.data_folder)); };
}

Handler prepare_status_handler() {
  return [](const Invocation& c) {
    return with_args<Config>(c, {"config"}, [&](const Config& config) -> Reply {
      auto state = shader_prepare_state(c.state.data_folder, config);
      return Json{{"state", shader_prepare_state_json(state)}};
    });
  };
}

}  // namespace velmo
