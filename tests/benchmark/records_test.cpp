#include "benchmark/records.hpp"

#include <gtest/gtest.h>

namespace velmo::benchmark {
namespace {

const std::string kMeta = R"({"batch":"series-1","variant":1,"repeat":2,"warmup":false,"warmed":true,)"
                          R"("started":1700000000,"duration":95,"track":"docks","note":"n","status":"complete",)"
                          R"("message":null,"settings":{"hdr":"off","upscaler":"dlss"},"velmo":"2.1.4",)"
                          R"("nevrel":"0.7.2","adapter":"NVIDIA GeForce RTX 4070"})";

// kMeta with one member taken out, or replaced.
std::string meta_without(const std::string& key) {
  auto j = nlohmann::ordered_json::parse(kMeta);
  j.erase(key);
  return j.dump();
}

TEST(RunMetadata, ReadsStrictlyAndWritesItsFieldsInOrder) {
  std::string message;
  auto m = parse_metadata(kMeta, &message);
  ASSERT_TRUE(m) << message;
  EXPECT_EQ(metadata_json(*m).dump(), kMeta);

  struct Case {
    const char* what;
    std::string text;
    std::string error;  // empty: reads
  };
  const Case cases[] = {
      {"no duration, message or adapter", meta_without("duration"), ""},
      {"no message", meta_without("message"), ""},
      {"no adapter", meta_without("adapter"), ""},
      {"no warmed", meta_without("warmed"), "missing field `warmed`"},
      {"no settings", meta_without("settings"), "missing field `settings`"},
      {"no velmo", meta_without("velmo"), "missing field `velmo`"},
      {"note twice", R"({"note":"a",)" + kMeta.substr(1), "duplicate field `note`"},
      {"an unknown key of any value", R"({"extra":[1,{"x":2}],)" + kMeta.substr(1), ""},
      {"repeat past 8 bits", std::string(kMeta).replace(kMeta.find("\"repeat\":2"), 10, "\"repeat\":256"),
       "invalid value: integer `256`, expected u8"},
      {"a fraction for a whole number", std::string(kMeta).replace(kMeta.find("\"variant\":1"), 11, "\"variant\":1.0"),
       "invalid type"},
      {"a second value after it", kMeta + " {}", "syntax"},
      {"white space after it", kMeta + " \r\n\t", ""},
      {"the array form, short", R"(["b",0,0,false,false,1,null,"t","n","complete",null,{},"v","n"])",
       "invalid length 14, expected struct Metadata with 15 elements"},
      {"the array form", R"(["b",0,0,false,false,1,null,"t","n","complete",null,{},"v","n",null])", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    auto r = parse_metadata(c.text, &why);
    if (c.error.empty()) {
      EXPECT_TRUE(r) << why;
    } else {
      EXPECT_FALSE(r);
      EXPECT_NE(why.find(c.error), std::string::npos) << why;
    }
  }
  // A key repeated inside the settings keeps its last value.
  auto twice = parse_metadata(std::string(kMeta).replace(kMeta.find("\"hdr\":\"off\""), 11, R"("hdr":"off","hdr":"on")"));
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->settings.at("hdr"), "on");
}

TEST(RunReport, ReadsTheToolsReport) {
  const std::string summary = R"({"fps_mean":60,"frametime_p95_ms":18.5,"frametime_p99_ms":22.25})";
  auto r = parse_report(R"({"status":"complete","track":{"sha256":"ab"},"summary":)" + summary +
                        R"(,"passes":[{"name":"harbour","summary":null}]})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->summary->fps_mean, 60.0);
  EXPECT_EQ(summary_json(r->summary).dump(), R"({"fps_mean":60.0,"frametime_p95_ms":18.5,"frametime_p99_ms":22.25})");
  EXPECT_EQ(pass_json(r->passes.at(0)).dump(), R"({"name":"harbour","summary":null})");

  struct Case {
    const char* what;
    std::string text;
    bool reads;
  };
  const Case cases[] = {
      {"no passes: an empty list", R"({"status":"failed","track":{"sha256":"ab"}})", true},
      {"passes null", R"({"status":"failed","track":{"sha256":"ab"},"passes":null})", false},
      {"track null", R"({"status":"failed","track":null})", false},
      {"no status", R"({"track":{"sha256":"ab"}})", false},
      {"no track", R"({"status":"failed"})", false},
      {"summary null", R"({"status":"failed","track":{"sha256":"ab"},"summary":null})", true},
      {"a summary without p99", R"({"status":"x","track":{"sha256":"a"},"summary":{"fps_mean":1,"frametime_p95_ms":2}})",
       false},
      {"a pass's summary without p99",
       R"({"status":"x","track":{"sha256":"a"},"passes":[{"name":"p","summary":{"fps_mean":1,"frametime_p95_ms":2}}]})",
       false},
      {"the array form without passes", R"(["complete",null,["ab"],null])", true},
      {"the array form without summary", R"(["complete",null,["ab"]])", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(parse_report(c.text).has_value(), c.reads);
  }
}

}  // namespace
}  // namespace velmo::benchmark

namespace velmo::benchmark {
namespace {

TEST(BenchmarkRequest, DecodesThePagesRequestStrictly) {
  const nlohmann::ordered_json variant = {{"resolution", "current"}, {"profile", "series-x"},
                                          {"upscaler", "current"},    {"upscalerMode", "current"},
                                          {"textureDetail", "current"}};
  auto request = [&](nlohmann::ordered_json repeats) {
    return nlohmann::ordered_json{{"track", "docks"}, {"repeats", repeats}, {"warmup", true},
                                  {"uncapped", false}, {"note", "n"}, {"variants", {variant}}};
  };
  auto ok = decode_request(request(3));
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->variants.at(0).profile, "series-x");
  EXPECT_TRUE(decode_request(request(0)));  // read; refused later as a series

  struct Case {
    const char* what;
    nlohmann::ordered_json value;
    std::string error;
  };
  auto extra = request(1);
  extra["whatever"] = {{"deep", 1}};
  auto no_mode = request(1);
  no_mode["variants"][0].erase("upscalerMode");
  const Case cases[] = {
      {"repeats 300", request(300), "invalid value: integer `300`, expected u8"},
      {"repeats -1", request(-1), "invalid value: integer `-1`, expected u8"},
      {"repeats 1.5", request(1.5), "invalid type"},
      {"repeats 1.0", request(1.0), "invalid type"},
      {"a variant without upscalerMode", no_mode, "missing field `upscalerMode`"},
      {"too many values", nlohmann::ordered_json::array({"docks", 1, false, false, "n", nlohmann::ordered_json::array(), 7}),
       "fewer elements in array"},
      {"too few values", nlohmann::ordered_json::array({"docks", 1}), "expected struct Request with 6 elements"},
      {"an extra key", extra, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = decode_request(c.value);
    if (c.error.empty()) {
      EXPECT_TRUE(r) << r.error();
    } else {
      ASSERT_FALSE(r);
      EXPECT_NE(r.error().find(c.error), std::string::npos) << r.error();
    }
  }
}

}  // namespace
}  // namespace velmo::benchmark
