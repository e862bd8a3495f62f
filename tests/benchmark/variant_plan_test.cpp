/*
 * Follows a benchmark request from its variants to the environment of the tool's process. A config
 * and a variant become a plan, which is a changed config plus a map of setting changes, and the
 * plans of a request start with the baseline. run_changes then adds the plan's resolution, and
 * apply_variant_settings merges the core's environment with the changes into the child and returns
 * the record of values in force. The tests compare whole maps, so an extra or missing setting
 * fails as well as a wrong one.
 */
#include "benchmark/variant_plan.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velmo::benchmark {
namespace {

// In each field "current" keeps what the config already has, so a test edits just the field it is
// about.
Variant current() { return {"current", "current", "current", "current", "current"}; }

// The value the tool's environment ends with for a name: applied in order, as the child sees it.
std::optional<std::string> tool_value(const platform::ChildSpec& tool, const std::string& name) {
  // Empty is returned both for a name that never occurs and for one whose last change removes it.
  // Names are compared exactly, so the case of the letters matters here.
  std::optional<std::string> value;
  for (const auto& change : tool.env) {
    if (change.name == name) value = change.value;
  }
  return value;
}

TEST(VariantPlans, EachVariantFieldChangesOnlyWhatItNames) {
  Config config;
  config.launch.console = "series-s";
  struct Case {
    std::string what;
    Variant variant;
    std::string console;
    std::string resolution;
    SettingChanges changes;
  };
  auto with = [](auto edit) {
    Variant v = current();
    edit(v);
    return v;
  };
  // Frame generation is turned off in each plan, the baseline included. A profile picks the
  // console, and ps5-pro is series-x plus a picture preset; the other two profiles set the preset
  // to default, because a preset of ps5-pro kept from the settings file would make series-x count
  // as ps5-pro. The resolution goes into the config and not into the changes.
  std::vector<Case> cases = {
      {"all current equals the baseline", current(), "series-s", "default", {{"frame_generation", "off"}}},
      {"ps5-pro", with([](Variant& v) { v.profile = "ps5-pro"; }), "series-x", "default",
       {{"frame_generation", "off"}, {"picture_preset", "ps5-pro"}}},
      {"series-x", with([](Variant& v) { v.profile = "series-x"; }), "series-x", "default",
       {{"frame_generation", "off"}, {"picture_preset", "default"}}},
      {"series-s", with([](Variant& v) { v.profile = "series-s"; }), "series-s", "default",
       {{"frame_generation", "off"}, {"picture_preset", "default"}}},
      {"resolution", with([](Variant& v) { v.resolution = "2560x1440"; }), "series-s", "2560x1440",
       {{"frame_generation", "off"}}},
      {"upscaling and textures",
       with([](Variant& v) {
         v.upscaler = "default";
         v.upscalerMode = "quality";
         v.textureDetail = "high";
       }),
       "series-s", "default",
       {{"frame_generation", "off"}, {"texture_detail", "high"}, {"upscaler", "default"},
        {"upscaler_mode", "quality"}}},
  };
  for (const auto& c : cases) {
    auto plan = build_variant_plan(config, Request{}, &c.variant);
    ASSERT_TRUE(plan) << c.what << ": " << plan.error().text();
    EXPECT_EQ(plan->config.launch.console, c.console) << c.what;
    EXPECT_EQ(plan->config.launch.resolution, c.resolution) << c.what;
    EXPECT_EQ(plan->changes, c.changes) << c.what;
  }
  // No variant at all and a variant with all fields current have to give equal plans.
  EXPECT_EQ(*build_variant_plan(config, Request{}, nullptr), *build_variant_plan(config, Request{}, &cases[0].variant));
}

TEST(VariantPlans, TheBaselineComesFirstAndTheFirstBadVariantEndsTheRequest) {
  Config config;
  Request request;
  // Uncapped belongs to the request and not to a variant, so frame_rate appears in the baseline
  // and in the plans after it.
  request.uncapped = true;
  Variant pro = current();
  pro.profile = "ps5-pro";
  // Two variants give three plans. The second one changes nothing, so its plan at index 2 equals
  // the baseline at index 0.
  request.variants = {pro, current()};
  auto plans = build_variant_plans(config, request);
  ASSERT_TRUE(plans);
  ASSERT_EQ(plans->size(), 3u);
  EXPECT_EQ((*plans)[0].changes, (SettingChanges{{"frame_generation", "off"}, {"frame_rate", "unlimited"}}));
  EXPECT_EQ((*plans)[1].config.launch.console, "series-x");
  EXPECT_EQ((*plans)[2], (*plans)[0]);

  struct Case {
    Variant variant;
    std::string error;
  };
  // The profile is matched with its case, so "Current" is as unknown as "ps6".
  Variant unknown = current(), wrong_case = current(), bad_size = current();
  unknown.profile = "ps6";
  wrong_case.profile = "Current";
  bad_size.resolution = "123x45";
  for (const auto& c : std::vector<Case>{{unknown, "Unknown benchmark profile"},
                                         {wrong_case, "Unknown benchmark profile"},
                                         {bad_size, "Choose a supported resolution"}}) {
    // The bad variant stands between a good one and another bad one. With bad_size in the middle
    // the answer is the resolution text and not the profile text of the last, so checking stops at
    // the first failure.
    request.variants = {current(), c.variant, unknown};
    auto refused = build_variant_plans(config, request);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), c.error);
  }
}

TEST(VariantPlans, ARunAddsThePlansResolutionUnlessLeftToTheGame) {
  VariantPlan plan{Config{}, {{"frame_generation", "off"}}};
  // Both words leave the resolution to the game, so no entry is added and the tool is not told
  // one.
  for (std::string resolution : {"default", "current"}) {
    plan.config.launch.resolution = resolution;
    EXPECT_EQ(run_changes(plan), plan.changes) << resolution;
  }
  plan.config.launch.resolution = "1920x1080";
  EXPECT_EQ(run_changes(plan).at("resolution"), "1920x1080");
}

TEST(VariantSettings, TheToolGetsTheCoresEnvironmentAndTheRunsChanges) {
  Config config;
  config.launch.console = "series-x";
  config.launch.hdr = "on";
  CoreCommand core;
  // The list is applied in order: the upscaler is removed, then set to dlss, so the core's final
  // value is dlss. The byte 0xff never occurs in UTF-8, which makes the texture value unusable for
  // the record.
  core.env = {{"TAVERIN_UPSCALER", std::nullopt},
              {"TAVERIN_GAME_DIR", "/games/z"},
              {"TAVERIN_UPSCALER", "dlss"},
              {"taverin_reflex", "on"},
              {"TAVERIN_TEXTURE_DETAIL", std::string("\xff")},
              {"TAVERIN_DLSS_PRESET", "k"}};
  platform::ChildSpec tool;
  // The written values rank below the core's: reflex is off here but on in the core, and on wins.
  // Texture detail falls back to low because the core's value cannot be read as text.
  SettingValues written{{"texture_detail", "low"}, {"picture_preset", "ps5-pro"}, {"reflex", "off"}};
  // Changes rank above the core, so upscaler is recorded as default although the core ends with
  // dlss.
  SettingChanges changes{{"frame_generation", "off"}, {"frame_rate", "unlimited"}, {"upscaler", "default"}};
  auto settings = apply_variant_settings(tool, core, config, written, changes);

  EXPECT_EQ(settings, (std::map<std::string, std::string>{
                          {"dlss_preset", "k"},
                          {"frame_generation", "off"},
                          {"frame_generator", "default"},
                          {"frame_rate", "unlimited"},
                          {"hdr", "on"},
                          {"picture_preset", "ps5-pro"},
                          {"profile", "ps5-pro"},  // series-x with the written ps5-pro preset
                          {"reflex", "on"},        // the core's value, whatever the name's case
                          {"resolution", "default"},
                          {"texture_detail", "low"},  // the core's value is not text
                          {"upscaler", "default"},
                          {"upscaler_mode", "default"}}));
  EXPECT_EQ(tool_value(tool, "TAVERIN_GAME_DIR"), "/games/z");
  // The record keeps the word "unlimited", while the environment carries a number for it.
  EXPECT_EQ(tool_value(tool, "TAVERIN_FRAME_RATE"), "1000");
  EXPECT_EQ(tool_value(tool, "TAVERIN_FRAME_GENERATION"), "off");
  EXPECT_EQ(tool_value(tool, "TAVERIN_UPSCALER"), std::nullopt);  // a change to default removes it
  // The core's spelling of the name is passed on unchanged, even though the record recognised it
  // in lower case.
  EXPECT_EQ(tool_value(tool, "taverin_reflex"), "on");
}

TEST(VariantSettings, WithoutChangesTheRecordFollowsTheCoreThenTheFileThenDefault) {
  Config config;  // series-s, resolution default, hdr off
  CoreCommand core;
  // The config leaves the resolution at default, so the recorded 1920x1080 can only come from the
  // core.
  core.env = {{"TAVERIN_RESOLUTION", "1920x1080"}};
  platform::ChildSpec tool;
  auto settings = apply_variant_settings(tool, core, config, {{"upscaler", "fsr"}, {"picture_preset", "ps5-pro"}}, {});
  EXPECT_EQ(settings.at("resolution"), "1920x1080");
  EXPECT_EQ(settings.at("upscaler"), "fsr");
  EXPECT_EQ(settings.at("reflex"), "default");
  EXPECT_EQ(settings.at("profile"), "series-s");  // the ps5-pro preset counts only on series-x
  EXPECT_EQ(settings.at("hdr"), "off");
  EXPECT_EQ(settings.at("dlss_preset"), "default");
  // The record has the same twelve settings whether or not anything set them; the ones without a
  // source read "default".
  EXPECT_EQ(settings.size(), 12u);
  // Without changes nothing is added to the environment the core supplies.
  EXPECT_EQ(tool.env.size(), core.env.size());
}

}  // namespace
}  // namespace velmo::benchmark
