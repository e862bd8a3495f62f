#include "platform/elevation.hpp"

#include "platform/process.hpp"

namespace velmo::platform {
namespace {

// pkexec's own answers: the player dismissed the prompt, or approval could not be obtained.
constexpr std::uint32_t kPkexecDismissed = 126;
constexpr std::uint32_t kPkexecNotAuthorized = 127;

}  // namespace

ElevatedOutcome run_elevated(const ElevatedRequest& request) {
  ChildSpec spec;
  spec.program = "pkexec";  // searched for on the program path; missing means declined
  spec.args.push_back(request.program.string());
  spec.args.insert(spec.args.end(), request.args.begin(), request.args.end());
  if (!request.working_dir.empty()) spec.working_dir = request.working_dir;
  spec.capture_output = false;
  Child child;
  int code = 0;
  std::string text;
  if (!Child::spawn(spec, child, code, text)) return {};
  ExitStatus status = child.wait();
  if (status.code == kPkexecDismissed || status.code == kPkexecNotAuthorized) return {};
  return {true, status.code};
}

}  // namespace velmo::platform
