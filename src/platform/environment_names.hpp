// The names of the variables in the launcher's own environment, which its children inherit.
#pragma once

#include <string>
#include <vector>

namespace velmo::platform {

// In the order the system lists them. On Linux a name is the environment's bytes as they are,
// valid text or not, so that a child's environment can drop it under that very name; on Windows
// names are UTF-16, and an unpaired surrogate becomes U+FFFD.
std::vector<std::string> environment_names();

}  // namespace velmo::platform
