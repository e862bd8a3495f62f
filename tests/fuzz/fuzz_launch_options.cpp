// The launch-options text the player types: only well-formed TAVERIN_ names reach the core's
// environment, each once, with values that cannot break out of their variable, and the pairs
// read from their own written form come back the same.
#include <set>
#include <string>

#include "fuzz/driver.hpp"
#include "settings/launch_options.hpp"

namespace {

bool valid_name(std::string_view name) {
  constexpr std::string_view prefix = "TAVERIN_";
  if (!name.starts_with(prefix) || name.size() <= prefix.size() || name.size() > prefix.size() + 64) {
    return false;
  }
  for (char c : name.substr(prefix.size())) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

void one(std::string_view input) {
  auto pairs = velmo::parse_launch_options(input);
  std::set<std::string> names;
  std::string written;
  for (const auto& [name, value] : pairs) {
    FUZZ_CHECK(valid_name(name), "the name \"{}\" was taken", name);
    FUZZ_CHECK(names.insert(name).second, "{} was taken twice", name);
    FUZZ_CHECK(value.find_first_of(std::string_view("\0\"\r\n;", 5)) == std::string::npos,
               "the value of {} holds a separator or a quote", name);
    written += name + "=\"" + value + "\";";
  }
  FUZZ_CHECK(velmo::parse_launch_options(written) == pairs, "the written form {} reads otherwise",
             written);
  // Given twice, the text means what it means once: the later of two equal names wins.
  std::string twice = std::string(input) + "\n" + std::string(input);
  FUZZ_CHECK(velmo::parse_launch_options(twice) == pairs, "the text given twice reads otherwise");
}

}  // namespace

int main(int argc, char** argv) {
  return velmo::fuzz::run(argc, argv,
                          {.name = "launch_options",
                           .one = one,
                           .dictionary = {"TAVERIN_", "=", ";", "\n", "\r", "\"", "'", " ",
                                          "\xC2\xA0", "\xE3\x80\x80", "TAVERIN_LOG", "TAVERIN_GAME_DIR",
                                          std::string(1, '\0'), "_", "a", "9"},
                           .max_len = 2048});
}
