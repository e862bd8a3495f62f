#include "platform/registry.hpp"

#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "support/temp_dir.hpp"

namespace velmo::platform {
namespace {

// The data of the output line "    NAME    TYPE    DATA" for this value, in reg.exe's own form.
std::optional<std::string> data_line(const std::string& output, const std::string& name,
                                     const std::string& type) {
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string n, t, data;
    if (!(words >> n >> t) || n != name || t != type) continue;
    std::getline(words >> std::ws, data);
    while (!data.empty() && (data.back() == '\r' || data.back() == ' ')) data.pop_back();
    return data;
  }
  return std::nullopt;
}

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    set_registry_store_folder(store_.path());
    key_ = R"(HKCU\Software\VelmoPlatformTest\run)" + std::to_string(std::random_device{}());
  }
  void TearDown() override {
#ifdef _WIN32
    run_capture("reg.exe", {"delete", key_, "/f"});
#endif
  }

  std::optional<std::string> read(const std::string& value, const std::string& type) {
    auto out = registry_query_output(key_, value);
    if (!out) return std::nullopt;
    return data_line(*out, value, type);
  }

  test::TempDir store_;
  std::string key_;
};

TEST_F(Registry, ValuesWrittenReadBackThroughTheQueryOutput) {
  const struct {
    const char* name;
    const char* type;
    const char* data;
    const char* read_back;
  } cases[] = {
      {"HwSchMode", "REG_DWORD", "2", "0x2"},
      {"GameFolder", "REG_SZ", R"(C:\Program Files\Zerath VI\)", R"(C:\Program Files\Zerath VI\)"},
      {"Quoted", "REG_SZ", R"(say "hi" now)", R"(say "hi" now)"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(registry_set(key_, c.name, c.type, c.data)) << c.name;
  }
  for (const auto& c : cases) EXPECT_EQ(read(c.name, c.type), c.read_back) << c.name;

  ASSERT_TRUE(registry_set(key_, "HwSchMode", "REG_DWORD", "1"));
  EXPECT_EQ(read("HwSchMode", "REG_DWORD"), "0x1");
}

TEST_F(Registry, AValueNeverWrittenReadsAsNothing) {
  ASSERT_TRUE(registry_set(key_, "Present", "REG_SZ", "yes"));
  EXPECT_EQ(read("Absent", "REG_SZ"), std::nullopt);
  EXPECT_EQ(read("Present", "REG_SZ"), "yes");
}

}  // namespace
}  // namespace velmo::platform
