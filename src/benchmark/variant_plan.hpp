// What one benchmark run applies: the launcher configuration and the game-setting changes of
// the baseline or of one variant, and the tool's environment with the settings its record keeps.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "benchmark/records.hpp"
#include "main/error.hpp"
#include "platform/process.hpp"
#include "process/core_command.hpp"
#include "settings/config.hpp"
#include "settings/settings_ini.hpp"

namespace velmo::benchmark {

struct VariantPlan {
  Config config;
  SettingChanges changes;  // ordered by key
  bool operator==(const VariantPlan&) const = default;
};

// The baseline when `variant` is null.
Result<VariantPlan> build_variant_plan(const Config& config, const Request& request,
                                       const Variant* variant);
// The baseline first, then one plan per variant in order; the first error is the request's.
Result<std::vector<VariantPlan>> build_variant_plans(const Config& config, const Request& request);

// The plan's changes for one run, with the plan's launch resolution unless it is left to the
// game.
SettingChanges run_changes(const VariantPlan& plan);

// Sets the tool's environment from the core's play command and the run's changes; gives the
// twelve settings the run's record keeps.
std::map<std::string, std::string> apply_variant_settings(platform::ChildSpec& tool,
                                                          const CoreCommand& core,
                                                          const Config& plan_config,
                                                          const SettingValues& written,
                                                          const SettingChanges& changes);

}  // namespace velmo::benchmark
