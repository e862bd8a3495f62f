// Written once over the facility's interface, for every system.
#include "platform/process.hpp"

#include "platform/system_error.hpp"

namespace velmo::platform {

std::string PipeReader::last_error_text() const { return os_error_text(last_error_code()); }

std::optional<ExitStatus> run_to_end(const ChildSpec& spec) {
  Child child;
  int code = 0;
  std::string text;
  if (!Child::spawn(spec, child, code, text)) return std::nullopt;
  return child.wait();
}

std::optional<std::string> run_capture(const std::filesystem::path& program,
                                       const std::vector<std::string>& args) {
  ChildSpec spec;
  spec.program = program;
  spec.args = args;
  spec.discard_stderr = true;
  Child child;
  int code = 0;
  std::string text;
  if (!Child::spawn(spec, child, code, text)) return std::nullopt;
  PipeReader out = child.take_stdout();
  std::string result;
  std::byte buffer[65536];
  for (;;) {
    auto n = out.read(buffer);
    if (n <= 0) break;
    result.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
  }
  child.wait();
  return result;
}

}  // namespace velmo::platform
