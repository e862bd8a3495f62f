/*
 * Works out what each run of a request changes and hands it to the tool through environment
 * variables. A plan is a copy of the launcher configuration with a map of game-setting changes.
 * run_changes adds the plan's resolution to that map, and apply_variant_settings turns the map
 * into variables while noting the value each setting ends up with, so the same changes drive both
 * the run and its record.
 */
#include "benchmark/variant_plan.hpp"

#include <array>
#include <optional>
#include <string_view>

#include "main/text.hpp"
#include "settings/setting_specs.hpp"
#include "settings/validation.hpp"

namespace velmo::benchmark {
namespace {

constexpr std::string_view kCurrent = "current";

struct Profile {
  std::string_view name;
  std::string_view console;
  std::string_view picture_preset;
};
// "ps5-pro" and "series-x" share the console "series-x"; only the picture preset tells them apart.
constexpr std::array<Profile, 3> kProfiles = {{
    {"ps5-pro", "series-x", "ps5-pro"},
    {"series-s", "series-s", "default"},
    {"series-x", "series-x", "default"},
}};

// The game settings a run records, in the order they are worked through.
constexpr std::array<std::string_view, 9> kRecordedSettings = {
    "resolution", "picture_preset", "upscaler",  "upscaler_mode",  "texture_detail",
    "frame_generation", "frame_rate", "reflex", "frame_generator"};

// The value the core receives for this variable, names compared without letter case.
std::optional<std::string> core_sets(const CoreCommand& core, std::string_view variable) {
  // The last usable entry wins: a value of 1 followed by a removal gives nothing, and a removal
  // followed by 2 gives 2. A value that is not valid UTF-8 is passed over and leaves the earlier
  // result standing.
  std::optional<std::string> found;
  const std::string wanted = ascii_lower(variable);
  for (const auto& change : core.env) {
    if (ascii_lower(change.name) != wanted) continue;
    if (!change.value) {
      found.reset();
    } else if (is_valid_utf8(*change.value)) {
      found = change.value;
    }
  }
  return found;
}

}  // namespace

Result<VariantPlan> build_variant_plan(const Config& config, const Request& request,
                                       const Variant* variant) {
  // Works on a copy, so the caller's configuration is untouched. Frame generation is off in every
  // plan, the baseline included, and no variant field turns it back on.
  VariantPlan plan{config, {{"frame_generation", "off"}}};
  if (request.uncapped) plan.changes["frame_rate"] = "unlimited";
  if (variant) {
    // "current" in a variant's field means no change, here and in the tests below.
    if (variant->resolution != kCurrent) plan.config.launch.resolution = variant->resolution;
    if (variant->profile != kCurrent) {
      const Profile* profile = nullptr;
      for (const auto& p : kProfiles) {
        if (p.name == variant->profile) profile = &p;
      }
      if (!profile) return fail("Unknown benchmark profile");
      plan.config.launch.console = profile->console;
      plan.changes["picture_preset"] = profile->picture_preset;
    }
    if (variant->upscaler != kCurrent) plan.changes["upscaler"] = variant->upscaler;
    if (variant->upscalerMode != kCurrent) plan.changes["upscaler_mode"] = variant->upscalerMode;
    if (variant->textureDetail != kCurrent) plan.changes["texture_detail"] = variant->textureDetail;
  }
  // Checked after the variant is applied, so its resolution and console are covered along with the
  // player's own values.
  if (auto valid = validate_config(plan.config); !valid) return fail(valid.error());
  return plan;
}

Result<std::vector<VariantPlan>> build_variant_plans(const Config& config, const Request& request) {
  std::vector<VariantPlan> plans;
  auto baseline = build_variant_plan(config, request, nullptr);
  if (!baseline) return fail(baseline.error());
  plans.push_back(std::move(*baseline));
  // Variant i lands at position i + 1: three variants give four plans. An error in the last one
  // discards all the plans before it.
  for (const auto& variant : request.variants) {
    auto plan = build_variant_plan(config, request, &variant);
    if (!plan) return fail(plan.error());
    plans.push_back(std::move(*plan));
  }
  return plans;
}

SettingChanges run_changes(const VariantPlan& plan) {
  SettingChanges changes = plan.changes;
  const std::string& resolution = plan.config.launch.resolution;
  // Any other value becomes a change like the rest and so takes precedence over the resolution the
  // core would set.
  if (resolution != "default" && resolution != kCurrent) changes["resolution"] = resolution;
  return changes;
}

std::map<std::string, std::string> apply_variant_settings(platform::ChildSpec& tool,
                                                          const CoreCommand& core,
                                                          const Config& plan_config,
                                                          const SettingValues& written,
                                                          const SettingChanges& changes) {
  // The core's variables go in first so that the run's changes follow them in the list.
  tool.env.insert(tool.env.end(), core.env.begin(), core.env.end());
  std::map<std::string, std::string> settings;
  settings["profile"] = plan_config.launch.console;
  for (std::string_view key : kRecordedSettings) {
    const SettingSpec* row = find_setting(key);
    const std::optional<std::string_view> variable = row ? row->variable : std::nullopt;
    // Sources from weakest to strongest: "default", the written settings, the core's variable, the
    // run's change. If the written upscaler is A, the core sets B and the run changes it to C, the
    // record keeps C.
    std::string value = "default";
    if (auto from_core = variable ? core_sets(core, *variable) : std::nullopt) {
      value = *from_core;
    } else if (auto it = written.find(std::string(key)); it != written.end()) {
      value = it->second;
    }
    if (auto change = changes.find(std::string(key)); change != changes.end()) {
      value = change->second;
      if (variable) {
        // The removal comes first, so a change to "default" leaves the variable unset rather than
        // passing that word on. For "unlimited" as frame_rate the list gains the removal and then
        // "1000", while the record keeps "unlimited".
        tool.env.push_back({std::string(*variable), std::nullopt});
        if (value != "default") {
          const bool unlimited = key == "frame_rate" && value == "unlimited";
          tool.env.push_back({std::string(*variable), unlimited ? std::string("1000") : value});
        }
      }
    }
    settings[std::string(key)] = value;
  }
  // Gives the record back the profile's name, since its console alone would read "series-x". It
  // follows the loop because the picture preset is settled there.
  if (settings["picture_preset"] == "ps5-pro" && plan_config.launch.console == "series-x") {
    settings["profile"] = "ps5-pro";
  }
  // No plan changes these two, so the core's value counts, or else the one in the launch
  // configuration.
  settings["hdr"] = core_sets(core, "TAVERIN_HDR").value_or(plan_config.launch.hdr);
  settings["dlss_preset"] = core_sets(core, "TAVERIN_DLSS_PRESET").value_or(plan_config.launch.dlssPreset);
  return settings;
}

}  // namespace velmo::benchmark
