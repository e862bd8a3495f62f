// Starting a program that lives on by itself: not waited for, not ended with the launcher, with
// no window and its standard streams on the null device. The updated launcher is started so
// just before this one ends.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velmo::platform {

struct StartError {
  int code = 0;         // the system's error code; 0 for success
  std::string message;  // the system's text for it
  explicit operator bool() const { return code != 0; }
};

// Starts `exe` (a full path, not searched for) with `args`, each one argument in the system's
// own form, in `working_dir`. Fails when the program could not be started.
StartError start_detached(const std::filesystem::path& exe,
                          const std::vector<std::filesystem::path>& args,
                          const std::filesystem::path& working_dir);

}  // namespace velmo::platform
