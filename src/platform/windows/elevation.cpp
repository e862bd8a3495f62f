#include "platform/elevation.hpp"

#include "platform/process.hpp"

namespace velmo::platform {
namespace {

// ERROR_CANCELLED: the script's own answer when the player declined the approval prompt.
constexpr std::uint32_t kDeclined = 1223;

}  // namespace

// The script asks for the approval itself (Start-Process -Verb RunAs) and passes the elevated
// program's exit code on as its own.
ElevatedOutcome run_elevated(const ElevatedRequest& request) {
  ChildSpec spec;
  spec.program = "powershell.exe";
  spec.args = {"-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden",
               "-Command", request.powershell_script};
  spec.capture_output = false;
  auto status = run_to_end(spec);
  if (!status) return {false, 0, false};
  return {status->code != kDeclined, status->code};
}

}  // namespace velmo::platform
