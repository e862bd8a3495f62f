#include "platform/elevation.hpp"

#include <optional>
#include <string>
#include <system_error>

#include "platform/process.hpp"

namespace velmo::platform {
namespace {

// pkexec's own answers: the player dismissed the prompt, or approval could not be obtained.
constexpr std::uint32_t kPkexecDismissed = 126;
constexpr std::uint32_t kPkexecNotAuthorized = 127;

// pkexec starts its program in the target user's home whatever folder it was started in, so
// the folder is entered by env on the elevated side. An absolute path: no program search runs
// with administrator rights.
constexpr const char* kEnv = "/usr/bin/env";

// The program as env is to run it from inside `folder`, or nothing when env would take it for
// a variable: env reads every leading word with a '=' as one.
std::optional<std::string> program_for_env(const std::filesystem::path& program,
                                           const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::path whole = std::filesystem::absolute(program, ec);
  if (ec) return std::nullopt;
  std::string text = whole.string();
  if (text.find('=') == std::string::npos) return text;
  std::string name = program.filename().string();
  if (program.parent_path() == folder && name.find('=') == std::string::npos) return "./" + name;
  return std::nullopt;
}

}  // namespace

ElevatedOutcome run_elevated(const ElevatedRequest& request) {
  ChildSpec spec;
  spec.program = "pkexec";  // searched for on the program path; missing means declined
  if (request.working_dir.empty()) {
    spec.args.push_back(request.program.string());
  } else {
    auto program = program_for_env(request.program, request.working_dir);
    if (!program) return {};  // it cannot be started safely: as good as a failed start
    spec.args = {kEnv, "-C", request.working_dir.string(), "--", *program};
  }
  spec.args.insert(spec.args.end(), request.args.begin(), request.args.end());
  spec.capture_output = false;
  auto status = run_to_end(spec);
  if (!status) return {};
  if (status->code == kPkexecDismissed || status->code == kPkexecNotAuthorized) return {};
  return {true, status->code};
}

}  // namespace velmo::platform
