// The names of the variables in the launcher's own environment, which its children inherit.
#pragma once

#include <string>
#include <vector>

namespace velmo::platform {

// In the order the system lists them; names that are not valid text get U+FFFD in their place.
std::vector<std::string> environment_names();

}  // namespace velmo::platform
