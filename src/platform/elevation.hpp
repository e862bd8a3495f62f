// Running one program with administrator rights after the player approves it. Windows asks
// through PowerShell's RunAs start (its prompt); here pkexec asks where it is installed, and
// without it the request counts as declined.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velmo::platform {

struct ElevatedRequest {
  std::filesystem::path program;
  std::vector<std::string> args;
  std::filesystem::path working_dir;
  // The same start as PowerShell script text, for the system that elevates through PowerShell.
  std::string powershell_script;
};

struct ElevatedOutcome {
  // It ran with administrator rights. False when the player declined, when approval cannot be
  // asked on this system, or when the elevated start failed in any other way.
  bool accepted = false;
  std::uint32_t exit_code = 0;  // the program's, when accepted
  // False when what asks for the approval (PowerShell on Windows) could not be started at all:
  // nothing was asked, which is not the player declining.
  bool started = true;
};

// Blocks until the program has ended (the prompt may stay open as long as the player takes).
ElevatedOutcome run_elevated(const ElevatedRequest& request);

}  // namespace velmo::platform
