/*
 * Checks the settings table against a second copy written out here, then the definitions and the
 * value parser that go with it. The table holds 26 core rows, each with an environment variable,
 * followed by 88 title rows without one. Rows are compared by position, so an insertion or a swap
 * fails even when each row is right by itself. A new or changed setting therefore needs its place,
 * choices and restart need updated here too, along with the fixed counts.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "settings/setting_specs.hpp"

namespace velmo {
namespace {

// Looks up a row for the tests. An unknown key records a failure and gives an empty row instead of
// a null pointer, so the test can go on; that row is static because a reference to it is returned.
const SettingSpec& row(std::string_view key) {
  const SettingSpec* r = find_setting(key);
  EXPECT_NE(r, nullptr) << key;
  static const SettingSpec none;
  return r ? *r : none;
}

TEST(SettingSpecs, TheTableHoldsItsRowsInOrderWithUniqueKeysAndRealTexts) {
  const auto& t = setting_specs();
  // The total is asserted first, since the fixed indexes below would otherwise read past the end
  // of a shorter table.
  ASSERT_EQ(t.size(), 114u);
  EXPECT_EQ(t.front().key, "language");
  EXPECT_EQ(t[25].key, "trainer");
  EXPECT_EQ(t[26].key, "scaling_mode");
  EXPECT_EQ(t[32].key, "sync_interval");
  EXPECT_EQ(t[33].key, "desired_fps");
  EXPECT_EQ(t.back().key, "texture_level_bias");
  // The sets gather keys and labels seen so far; insert reports false for a repeat, which the loop
  // turns into a failure naming the row.
  std::set<std::string_view> keys, labels;
  for (size_t i = 0; i < t.size(); ++i) {
    const auto& r = t[i];
    EXPECT_TRUE(keys.insert(r.key).second) << r.key;
    EXPECT_TRUE(labels.insert(r.label).second) << r.label;
    EXPECT_FALSE(r.choices.empty()) << r.key;
    EXPECT_GE(r.description.size(), 40u) << r.key;
    // Three borders by index: rows 0 to 25 have a variable, rows 26 to 32 are title settings shown
    // as normal ones, and from row 33, desired_fps, on all are advanced.
    EXPECT_EQ(r.variable.has_value(), i < 26) << r.key;
    EXPECT_EQ(r.advanced, i >= 33) << r.key;
    // A reason is given exactly when restart is 2: such a row must have one, and a row with 0 or 1
    // must not.
    EXPECT_EQ(r.reason.empty(), r.restart != 2) << r.key;
  }
  EXPECT_EQ(row("scaling_mode").label, "Render scale (title's)");
  EXPECT_EQ(row("timecycle_quality").label, "Time-of-day quality");
  // These variables do not follow from their keys, trainer being TAVERIN_MENU for example, so a
  // rename of a key must not be carried over to its variable.
  EXPECT_EQ(row("neural_intensity").variable, "TAVERIN_DLSS_NR_INTENSITY");
  EXPECT_EQ(row("trainer").variable, "TAVERIN_MENU");
  EXPECT_EQ(row("upscaler_mode").variable, "TAVERIN_UPSCALER_SCALE");
}

// Every row against the catalogue the core understands: a row out of place changes the order of
// the definitions and of new settings.ini lines, a wrong variable or choice reaches the core.
TEST(SettingSpecs, EveryRowInItsPlaceWithItsVariableChoicesAndRestartNeed) {
  // What one core row must look like. Tag 6 is shared by the four rows neural_intensity,
  // neural_tone, neural_structure and neural_skin, and detail tells them apart with 0 to 3. The
  // other tags each belong to one core row, and detail is not compared for them.
  struct CoreRow {
    std::string_view key, variable;
    int tag, detail, restart;
    std::vector<std::string_view> choices;
  };
  // Stands in table order, and so do the choices within each row, because both are compared
  // position by position.
  const CoreRow core_rows[] = {
      {"language", "TAVERIN_LANGUAGE", 21, 0, 0, {"en", "de", "fr", "pl", "tr", "zh-CN", "zh-TW", "es", "pt-BR", "ru", "it"}},
      {"resolution", "TAVERIN_RESOLUTION", 22, 0, 2, {"3840x2160", "5120x1440", "3440x1440", "2560x1440", "1920x1080", "1664x936", "1280x720"}},
      {"frame_rate", "TAVERIN_FRAME_RATE", 0, 0, 0, {"30", "40", "60", "unlimited"}},
      {"upscaler", "TAVERIN_UPSCALER", 3, 0, 1, {"off", "dlss", "fsr", "dittosr"}},
      {"upscaler_mode", "TAVERIN_UPSCALER_SCALE", 1, 0, 1, {"native", "ultra quality", "quality", "balanced", "performance", "ultra performance"}},
      {"upscaler_sharpening", "TAVERIN_SHARPENING", 4, 0, 0, {"off", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"}},
      {"dlss_rr", "TAVERIN_DLSS_RR", 9, 0, 0, {"off", "on"}},
      {"frame_warp", "TAVERIN_FRAME_WARP", 8, 0, 0, {"off", "on"}},
      {"neural_rendering", "TAVERIN_DLSS_NR", 5, 0, 0, {"off", "on"}},
      {"neural_intensity", "TAVERIN_DLSS_NR_INTENSITY", 6, 0, 0, {"0", "0.25", "0.5", "0.75", "1"}},
      {"neural_tone", "TAVERIN_DLSS_NR_TONE", 6, 1, 0, {"0", "0.25", "0.5", "0.75", "1"}},
      {"neural_structure", "TAVERIN_DLSS_NR_STRUCTURE", 6, 2, 0, {"0", "0.25", "0.5", "0.75", "1"}},
      {"neural_skin", "TAVERIN_DLSS_NR_SKIN", 6, 3, 0, {"0", "0.25", "0.5", "0.75", "1"}},
      {"neural_style", "TAVERIN_DLSS_NR_STYLE", 7, 0, 0, {"style 1", "style 2", "style 3"}},
      {"hud_placement", "TAVERIN_HUD_PLACEMENT", 11, 0, 0, {"centered", "screen edges"}},
      {"hud_scale", "TAVERIN_HUD_SCALE", 12, 0, 0, {"50%", "75%", "100%", "125%", "150%"}},
      {"exposure", "TAVERIN_EXPOSURE", 10, 0, 0, {"-2.0", "-1.5", "-1.0", "-0.75", "-0.5", "-0.25", "0.0", "+0.25", "+0.5", "+0.75", "+1.0", "+1.5", "+2.0"}},
      {"no_vignette", "TAVERIN_NO_VIGNETTE", 19, 0, 2, {"off", "on"}},
      {"frame_generation", "TAVERIN_FRAME_GENERATION", 13, 0, 0, {"off", "2x", "3x", "4x", "5x", "6x"}},
      {"frame_generator", "TAVERIN_FRAME_GENERATOR", 14, 0, 0, {"dlss", "fsr", "mvfg", "ditto", "xefg"}},
      {"reflex", "TAVERIN_REFLEX", 2, 0, 0, {"off", "on", "boost"}},
      {"texture_detail", "TAVERIN_TEXTURE_DETAIL", 15, 0, 0, {"full", "1 level down", "2 levels down"}},
      {"picture_preset", "TAVERIN_PICTURE_PRESET", 17, 0, 2, {"ps5-pro"}},
      {"nvapi_cvv", "TAVERIN_CVV", 16, 0, 2, {"off", "on"}},
      {"first_person", "TAVERIN_FIRST_PERSON", 18, 0, 0, {"off", "on"}},
      {"trainer", "TAVERIN_MENU", 20, 0, 0, {"off", "on"}},
  };
  // Continues the table where the core rows end. The position matters twice: for the order itself
  // and for the advanced flag, which starts at index 7 of this list, row 33 of the table.
  const std::vector<std::string_view> title_keys = {
      "scaling_mode", "taa", "motion_blur", "motion_blur_limit", "motion_blur_scale", "gamma",
      "sync_interval", "desired_fps", "directional_shadow_quality", "global_illumination_quality",
      "graphics_quality_preset", "lighting_quality", "local_shadow_quality", "mirror_quality",
      "particle_quality", "reflection_quality", "subsurface_scatter_quality", "tessellation",
      "texture_quality", "volumetrics_quality", "water_quality", "async_compute_enabled",
      "alpha_transmission", "bvh_quality", "damage_models_enabled", "decal_quality",
      "decoration_texture_shift", "deepsurface_quality", "directional_screen_space_shadow_quality",
      "fur_display_quality", "grass_lod", "hair_gpu_memory_budget", "hair_simulation_quality",
      "object_detail_distance", "texture_distance_all", "texture_distance_high_mat",
      "texture_distance_medium_mat", "texture_distance_low_mat", "texture_distance_buildings",
      "texture_distance_objects", "texture_distance_hd_models", "texture_distance_lone_hd",
      "texture_distance_distant", "texture_distance_far_1", "texture_distance_far_2",
      "texture_distance_far_3", "texture_distance_far_4", "small_cull_threshold",
      "texture_upgrades_a_frame", "texture_streaming_quality",
      "lens_flares_screen_res_div_exponent", "people_texture_limit", "people_props_texture_limit",
      "pom_quality", "rt_directional_shadows", "rt_local_shadows", "rt_lod_light_shadows",
      "rt_dynamic_shadows", "shadow_alpha_shadow_quality", "shadow_alpha_tinted_shadows",
      "shadow_grass_shadows", "shadow_long_shadows", "shadow_particle_shadows",
      "shadow_soft_shadows", "sharpen_intensity", "ssro_sample_count", "transfer_queues_enabled",
      "tree_quality", "tree_tessellation_enabled", "imposter_quality", "vehicle_lod_bias",
      "vehicle_texture_limit", "vehicle_hd_count", "volumetrics_lighting_quality",
      "volumetrics_raymarch_resolution_unclamped", "water_lighting_quality",
      "water_reflection_res_x", "water_reflection_res_y", "water_reflection_ssr",
      "water_simulation_quality", "water_surface_wave_sim_quality", "water_tessellation_quality",
      "weapon_texture_limit", "world_height_shadow_quality", "map_msaa", "vrs_enabled",
      "timecycle_quality", "texture_level_bias",
  };
  using Texts = std::vector<std::string_view>;
  const Texts on_off = {"off", "on"}, quality = {"low", "medium", "high", "ultra"},
              zero_to_three = {"0", "1", "2", "3"},
              distance = {"0.25", "0.5", "0.75", "1", "1.5", "2", "4"};
  // The expected choices of the title rows, filled in stages: single lists here, then whole groups
  // that share one list. A later stage replaces what an earlier one stored for the same key, so a
  // key moved to another group has to leave its old one.
  std::map<std::string_view, Texts> title_choices = {
      {"scaling_mode", {"1/1", "1/2", "2/3", "3/4", "4/5", "5/6", "7/8", "9/10", "11/12", "14/15", "29/30"}},
      {"taa", {"0", "1", "2"}},
      {"motion_blur_limit", {"4", "8", "12", "16", "24", "32"}},
      {"motion_blur_scale", {"0.25", "0.5", "0.75", "1", "1.5", "2"}},
      {"sync_interval", {"1", "2", "3", "4"}},
      {"desired_fps", {"30", "40", "60"}},
      {"texture_distance_high_mat", {"0.0625", "0.125", "0.1875", "0.25", "0.375", "0.5", "1"}},
      {"texture_distance_medium_mat", {"0.125", "0.25", "0.375", "0.5", "0.75", "1", "2"}},
      {"texture_distance_distant", {"0.5", "1", "1.5", "2", "3", "4", "8"}},
      {"texture_distance_far_1", {"1", "2", "3", "4", "6", "8", "16"}},
      {"texture_distance_far_2", {"2", "4", "6", "8", "12", "16", "32"}},
      {"texture_distance_far_3", {"4", "8", "12", "16", "24", "32", "64"}},
      {"texture_distance_far_4", {"8", "16", "24", "32", "48", "64", "128"}},
      {"small_cull_threshold", {"0", "0.5", "1", "2", "4"}},
      {"texture_upgrades_a_frame", {"1", "2", "5", "10", "20", "40"}},
      {"lens_flares_screen_res_div_exponent", {"0", "1", "2", "3", "4"}},
      {"sharpen_intensity", {"0", "0.25", "0.5", "0.75", "1", "1.25", "1.5", "2"}},
      {"ssro_sample_count", {"1", "2", "4", "8"}},
      {"vehicle_lod_bias", {"-1", "-0.5", "0", "0.5", "1"}},
      {"vehicle_hd_count", {"0", "1", "2", "3", "4", "6", "8"}},
      {"water_reflection_res_x", {"256", "512", "1024", "2048"}},
      {"water_reflection_res_y", {"128", "256", "512", "1024"}},
      {"texture_level_bias", {"-2", "-1", "-0.5", "0", "0.5", "1"}},
  };
  // Owns the texts "0" to "30", since the map keeps only views of them. It has to outlive the
  // map's use, and the views are taken only after the last push_back, because a growing vector
  // moves its strings and would leave earlier views dangling.
  std::vector<std::string> gamma;
  for (int i = 0; i <= 30; ++i) gamma.push_back(std::to_string(i));
  title_choices["gamma"] = Texts(gamma.begin(), gamma.end());
  for (auto key : {"motion_blur", "async_compute_enabled", "damage_models_enabled",
                   "rt_lod_light_shadows", "rt_dynamic_shadows", "shadow_alpha_tinted_shadows",
                   "shadow_long_shadows", "shadow_particle_shadows", "transfer_queues_enabled",
                   "tree_tessellation_enabled", "volumetrics_raymarch_resolution_unclamped",
                   "water_reflection_ssr", "map_msaa", "vrs_enabled"}) {
    title_choices[key] = on_off;
  }
  // Any title key ending in "_quality" gets low to ultra. The two keys left out have that ending
  // too but take 0 to 3 further down; graphics_quality_preset does not end that way and is not
  // caught here. A new key with this ending joins the group by itself.
  for (auto key : title_keys) {
    if (key.ends_with("_quality") && key != "directional_screen_space_shadow_quality" &&
        key != "world_height_shadow_quality") {
      title_choices[key] = quality;
    }
  }
  // These names lack the ending but use the same four words.
  for (auto key : {"tessellation", "alpha_transmission", "hair_gpu_memory_budget",
                   "people_texture_limit", "people_props_texture_limit", "rt_directional_shadows",
                   "rt_local_shadows", "shadow_grass_shadows", "shadow_soft_shadows",
                   "vehicle_texture_limit", "weapon_texture_limit"}) {
    title_choices[key] = quality;
  }
  for (auto key : {"graphics_quality_preset", "decoration_texture_shift",
                   "directional_screen_space_shadow_quality", "world_height_shadow_quality"}) {
    title_choices[key] = zero_to_three;
  }
  for (auto key : {"grass_lod", "object_detail_distance", "texture_distance_all",
                   "texture_distance_low_mat", "texture_distance_buildings",
                   "texture_distance_objects", "texture_distance_hd_models",
                   "texture_distance_lone_hd"}) {
    title_choices[key] = distance;
  }
  // The 17 title rows whose restart is 1. The other title rows must have 0, and none has 2.
  const std::set<std::string_view> restart_one = {
      "scaling_mode", "taa", "motion_blur", "sync_interval", "directional_shadow_quality",
      "global_illumination_quality", "local_shadow_quality", "mirror_quality",
      "reflection_quality", "subsurface_scatter_quality", "decoration_texture_shift",
      "deepsurface_quality", "shadow_soft_shadows", "volumetrics_lighting_quality",
      "volumetrics_raymarch_resolution_unclamped", "water_lighting_quality",
      "water_simulation_quality"};

  // Pulls the choice texts out of a row in their order, so that one comparison covers the number,
  // spelling and order of the choices.
  auto texts = [](const SettingSpec& r) {
    Texts out;
    for (const auto& c : r.choices) out.push_back(c.text);
    return out;
  };
  const auto& t = setting_specs();
  // The loops below index the table by the lengths of the two lists, so a wrong total has to stop
  // the test here.
  ASSERT_EQ(t.size(), std::size(core_rows) + title_keys.size());
  for (size_t i = 0; i < std::size(core_rows); ++i) {
    const auto& want = core_rows[i];
    const auto& r = t[i];
    EXPECT_EQ(r.key, want.key) << i;
    // The variable is optional; a core row without one is unequal to any text and fails.
    EXPECT_EQ(r.variable, want.variable) << want.key;
    EXPECT_EQ(r.kind.tag, want.tag) << want.key;
    if (want.tag == 6) {
      EXPECT_EQ(r.kind.detail, want.detail) << want.key;
    }
    EXPECT_EQ(r.restart, want.restart) << want.key;
    EXPECT_EQ(texts(r), want.choices) << want.key;
    EXPECT_FALSE(r.advanced) << want.key;
  }
  // Catches a title key that got no choices and a misspelt key in the groups above, which would
  // have added an entry. It has to run before the loop, because the lookup with [] there inserts
  // an empty list for an unknown key.
  ASSERT_EQ(title_choices.size(), title_keys.size());
  for (size_t i = 0; i < title_keys.size(); ++i) {
    // Title rows start right behind the core rows, so index 0 here is row 26 of the table.
    const auto& r = t[std::size(core_rows) + i];
    EXPECT_EQ(r.key, title_keys[i]) << i;
    EXPECT_EQ(r.variable, std::nullopt) << r.key;
    EXPECT_EQ(r.kind.tag, 0) << r.key;
    EXPECT_EQ(r.restart, restart_one.contains(r.key) ? 1 : 0) << r.key;
    EXPECT_EQ(r.advanced, i >= 7) << r.key;
    EXPECT_EQ(texts(r), title_choices[r.key]) << r.key;
  }
}

TEST(SettingSpecs, ChoiceGroupsAndValues) {
  EXPECT_EQ(row("gamma").choices.size(), 31u);
  EXPECT_EQ(row("gamma").choices.back().text, "30");
  EXPECT_EQ(row("bvh_quality").choices.size(), 4u);
  EXPECT_EQ(row("world_height_shadow_quality").choices.front().text, "0");
  EXPECT_EQ(row("water_reflection_ssr").choices.back().text, "on");
  // Width and height share one number, the width in the upper part: 3840 * 65536 + 2160 =
  // 251660400. A double holds it exactly.
  EXPECT_DOUBLE_EQ(row("resolution").choices.front().value, 251660400.0);
  // Percentages are stored as factors, so 50% is 0.5.
  EXPECT_DOUBLE_EQ(row("hud_scale").choices.front().value, 0.5);
  // Index 7 is "+0.25": six negative steps and 0.0 come before it.
  EXPECT_DOUBLE_EQ(row("exposure").choices[7].value, 0.25);
  // The values of this row start at 1 and not at 0, so a choice's value is not always its index.
  EXPECT_DOUBLE_EQ(row("frame_generator").choices.front().value, 1.0);
  EXPECT_EQ(row("frame_rate").offset, 1632u);
  EXPECT_EQ(row("resolution").second_offset, 1624u);
  std::set<std::string_view> restart_one;
  // Counts from the table itself, without the list used above. Rows with a variable are left out,
  // as upscaler and upscaler_mode also have restart 1 and would make it 19.
  for (const auto& r : setting_specs()) {
    if (!r.variable && r.restart == 1) restart_one.insert(r.key);
  }
  EXPECT_EQ(restart_one.size(), 17u);
}

TEST(SettingDefinitions, DefaultTextsAndTheLaunchOnlyRow) {
  auto defs = setting_definitions();
  ASSERT_EQ(defs.size(), 114u);
  // Finds a definition by its key and returns a copy; an unknown key gives an empty definition.
  auto def = [&](std::string_view key) {
    for (const auto& d : defs) {
      if (d.key == key) return d;
    }
    return SettingDefinition{};
  };
  // Only resolution is launch-only, as the count below confirms, although no_vignette,
  // picture_preset and nvapi_cvv have restart 2 as well. The flag therefore does not simply follow
  // from restart.
  EXPECT_TRUE(def("resolution").launchOnly);
  EXPECT_EQ(def("resolution").defaultDetail, std::nullopt);
  // Both rows have kind tag 6 but different defaults, so the default cannot be chosen by the tag
  // alone.
  EXPECT_EQ(def("neural_intensity").defaultDetail, "1");
  EXPECT_EQ(def("neural_skin").defaultDetail, "0.5");
  // A row may have no default text; it is then absent, not empty.
  EXPECT_EQ(def("frame_rate").defaultDetail, std::nullopt);
  EXPECT_EQ(def("upscaler").defaultDetail, "DLSS where the card has it, else FSR");
  EXPECT_EQ(def("language").defaultDetail, "auto");
  EXPECT_EQ(def("trainer").defaultDetail, "off");
  EXPECT_EQ(def("gamma").defaultDetail, std::nullopt);
  int launch_only = 0;
  // Each true adds 1, so the sum is the number of launch-only rows.
  for (const auto& d : defs) launch_only += d.launchOnly;
  EXPECT_EQ(launch_only, 1);
  auto j = setting_definition_json(def("hud_scale"));
  // The dumped text is compared whole, so the order of the fields counts too. The description goes
  // through the JSON library's own dump to get the same quoting and escapes, which lets its
  // wording change without touching this test.
  EXPECT_EQ(j.dump(),
            R"({"key":"hud_scale","label":"HUD scale","description":)" +
                nlohmann::json(def("hud_scale").description).dump() +
                R"(,"choices":["50%","75%","100%","125%","150%"],"defaultDetail":"100%",)"
                R"("advanced":false,"launchOnly":false})");
}

TEST(NormalizeSettingValue, WordsNumbersAndShortForms) {
  // One input for a row and the spelling it must be turned into; no expected value means that the
  // input is refused.
  struct Case {
    const char* key;
    const char* text;
    std::optional<std::string> expected;
  };
  // Words match in any letter case, and "default" is accepted and written in lower case. Numbers
  // are matched by value: "2" gives fsr, "0.50" gives 50% and "0.25" gives +0.25. A small
  // difference is tolerated, so 12.00001 is 12 and 0.6667 is quality, but 0.67 is too far off.
  // Short forms such as 4K or 720p work for resolution, while motion_blur refuses 1080p instead of
  // reading its leading digits. Empty text and "nan" match nothing.
  const Case cases[] = {
      {"resolution", "4K", "3840x2160"},
      {"resolution", "2160p", "3840x2160"},
      {"resolution", "1080P", "1920x1080"},
      {"resolution", "720p", "1280x720"},
      {"resolution", "DEFAULT", "default"},
      {"resolution", "1920X1080", "1920x1080"},
      {"resolution", "800x600", std::nullopt},
      {"upscaler", "DLSS", "dlss"},
      {"upscaler", "3", "dittosr"},
      {"upscaler", "2", "fsr"},
      {"upscaler", "0.5", std::nullopt},
      {"upscaler", "Default", "default"},
      {"upscaler_mode", "0.6667", "quality"},
      {"upscaler_mode", "0.67", std::nullopt},
      {"upscaler_mode", "Ultra Performance", "ultra performance"},
      {"gamma", "12.00001", "12"},
      {"frame_rate", "1000", "unlimited"},
      {"hud_scale", "0.50", "50%"},
      {"exposure", "0.25", "+0.25"},
      {"exposure", "+0.25", "+0.25"},
      {"motion_blur", "1", "on"},
      {"motion_blur", "1080p", std::nullopt},
      {"texture_quality", "2", "high"},
      {"texture_quality", "", std::nullopt},
      {"sync_interval", "nan", std::nullopt},
  };
  for (const auto& c : cases) {
    // The result is the table's own spelling and not the input, so whatever form was typed, one
    // form comes out.
    EXPECT_EQ(normalize_setting_value(row(c.key), c.text), c.expected) << c.key << " " << c.text;
  }
}

}  // namespace
}  // namespace velmo
