/*
 * Lists running programs by parsing tasklist's headerless CSV; a failed run gives an empty list.
 */
#include "platform/running_programs.hpp"

#include "platform/process.hpp"

namespace velmo::platform {

std::vector<std::string> running_program_names() {
  auto output = run_capture("tasklist.exe", {"/FO", "CSV", "/NH"});
  if (!output) return {};
  return parse_tasklist_csv(*output);
}

}  // namespace velmo::platform
