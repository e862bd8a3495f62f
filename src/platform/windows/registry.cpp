/*
 * Reads and writes the registry by running reg.exe, so results come from its output or exit code
 * and not from registry calls.
 */
#include "platform/registry.hpp"

#include "platform/process.hpp"

namespace velmo::platform {

// The real registry needs no store of its own.
bool registry_is_stand_in() { return false; }

void set_registry_store_folder(const std::filesystem::path&) {}

std::optional<std::string> registry_query_output(const std::string& key, const std::string& value) {
  return run_capture("reg.exe", {"query", key, "/v", value});
}

RegistryWriteResult registry_set(const std::string& key, const std::string& value, const std::string& type,
                                 const std::string& data) {
  ChildSpec spec;
  spec.program = "reg.exe";
  spec.args = {"add", key, "/v", value, "/t", type, "/d", data, "/f"};
  spec.capture_output = false;
  auto status = run_to_end(spec);
  // Without a status the second flag is false, which tells a failed run from a nonzero exit code.
  if (!status) return {false, false};
  return {status->code == 0, true};
}

}  // namespace velmo::platform
