#include <gtest/gtest.h>

#include <set>
#include <string>

#include "settings/setting_specs.hpp"

namespace velmo {
namespace {

const SettingSpec& row(std::string_view key) {
  const SettingSpec* r = find_setting(key);
  EXPECT_NE(r, nullptr) << key;
  static const SettingSpec none;
  return r ? *r : none;
}

TEST(SettingSpecs, TheTableHoldsItsRowsInOrderWithUniqueKeysAndRealTexts) {
  const auto& t = setting_specs();
  ASSERT_EQ(t.size(), 114u);
  EXPECT_EQ(t.front().key, "language");
  EXPECT_EQ(t[25].key, "trainer");
  EXPECT_EQ(t[26].key, "scaling_mode");
  EXPECT_EQ(t[32].key, "sync_interval");
  EXPECT_EQ(t[33].key, "desired_fps");
  EXPECT_EQ(t.back().key, "texture_level_bias");
  std::set<std::string_view> keys, labels;
  for (size_t i = 0; i < t.size(); ++i) {
    const auto& r = t[i];
    EXPECT_TRUE(keys.insert(r.key).second) << r.key;
    EXPECT_TRUE(labels.insert(r.label).second) << r.label;
    EXPECT_FALSE(r.choices.empty()) << r.key;
    EXPECT_GE(r.description.size(), 40u) << r.key;
    EXPECT_EQ(r.variable.has_value(), i < 26) << r.key;
    EXPECT_EQ(r.advanced, i >= 33) << r.key;
    EXPECT_EQ(r.reason.empty(), r.restart != 2) << r.key;
  }
  EXPECT_EQ(row("scaling_mode").label, "Render scale (title's)");
  EXPECT_EQ(row("timecycle_quality").label, "Time-of-day quality");
  EXPECT_EQ(row("neural_intensity").variable, "TAVERIN_DLSS_NR_INTENSITY");
  EXPECT_EQ(row("trainer").variable, "TAVERIN_MENU");
  EXPECT_EQ(row("upscaler_mode").variable, "TAVERIN_UPSCALER_SCALE");
}

TEST(SettingSpecs, ChoiceGroupsAndValues) {
  EXPECT_EQ(row("gamma").choices.size(), 31u);
  EXPECT_EQ(row("gamma").choices.back().text, "30");
  EXPECT_EQ(row("bvh_quality").choices.size(), 4u);
  EXPECT_EQ(row("world_height_shadow_quality").choices.front().text, "0");
  EXPECT_EQ(row("water_reflection_ssr").choices.back().text, "on");
  EXPECT_DOUBLE_EQ(row("resolution").choices.front().value, 251660400.0);
  EXPECT_DOUBLE_EQ(row("hud_scale").choices.front().value, 0.5);
  EXPECT_DOUBLE_EQ(row("exposure").choices[7].value, 0.25);
  EXPECT_DOUBLE_EQ(row("frame_generator").choices.front().value, 1.0);
  EXPECT_EQ(row("frame_rate").offset, 1632u);
  EXPECT_EQ(row("resolution").second_offset, 1624u);
  std::set<std::string_view> restart_one;
  for (const auto& r : setting_specs()) {
    if (!r.variable && r.restart == 1) restart_one.insert(r.key);
  }
  EXPECT_EQ(restart_one.size(), 17u);
}

TEST(SettingDefinitions, DefaultTextsAndTheLaunchOnlyRow) {
  auto defs = setting_definitions();
  ASSERT_EQ(defs.size(), 114u);
  auto def = [&](std::string_view key) {
    for (const auto& d : defs) {
      if (d.key == key) return d;
    }
    return SettingDefinition{};
  };
  EXPECT_TRUE(def("resolution").launchOnly);
  EXPECT_EQ(def("resolution").defaultDetail, std::nullopt);
  EXPECT_EQ(def("neural_intensity").defaultDetail, "1");
  EXPECT_EQ(def("neural_skin").defaultDetail, "0.5");
  EXPECT_EQ(def("frame_rate").defaultDetail, std::nullopt);
  EXPECT_EQ(def("upscaler").defaultDetail, "DLSS where the card has it, else FSR");
  EXPECT_EQ(def("language").defaultDetail, "auto");
  EXPECT_EQ(def("trainer").defaultDetail, "off");
  EXPECT_EQ(def("gamma").defaultDetail, std::nullopt);
  int launch_only = 0;
  for (const auto& d : defs) launch_only += d.launchOnly;
  EXPECT_EQ(launch_only, 1);
  auto j = setting_definition_json(def("hud_scale"));
  EXPECT_EQ(j.dump(),
            R"({"key":"hud_scale","label":"HUD scale","description":)" +
                nlohmann::json(def("hud_scale").description).dump() +
                R"(,"choices":["50%","75%","100%","125%","150%"],"defaultDetail":"100%",)"
                R"("advanced":false,"launchOnly":false})");
}

TEST(NormalizeSettingValue, WordsNumbersAndShortForms) {
  struct Case {
    const char* key;
    const char* text;
    std::optional<std::string> expected;
  };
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
    EXPECT_EQ(normalize_setting_value(row(c.key), c.text), c.expected) << c.key << " " << c.text;
  }
}

}  // namespace
}  // namespace velmo
