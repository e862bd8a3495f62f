// The launch-options text: extra TAVERIN_ variables the player sets for the core.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmo {

struct LaunchOptionPair {
  std::string name;
  std::string value;
  bool operator==(const LaunchOptionPair&) const = default;
};

// The accepted pairs in order; a name given twice keeps its last value, at its last place.
// Never fails: parts that break the rules are dropped silently.
std::vector<LaunchOptionPair> parse_launch_options(std::string_view text);

}  // namespace velmo
