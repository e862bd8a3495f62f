// Registry values of the current user. Windows asks reg.exe; here a small store in the
// launcher's data folder stands in, so that a fix followed by a check shows the change.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace velmo::platform {

// Where the stand-in store keeps its values (set once at start-up; unused on Windows).
void set_registry_store_folder(const std::filesystem::path& folder);

// The raw output of a query of one value, in reg.exe's form, or nothing when it cannot run.
std::optional<std::string> registry_query_output(const std::string& key, const std::string& value);

// True where the store stands in for the registry: no elevated script writes into it, so the
// launcher records what an approved machine-wide change would have written.
bool registry_is_stand_in();

struct RegistryWriteResult {
  bool written = false;
  bool started = true;  // false: reg.exe could not be started, so Windows was never asked
  explicit operator bool() const { return written; }
};

// Writes one value (type as reg.exe names it, such as REG_SZ or REG_DWORD). True on success.
RegistryWriteResult registry_set(const std::string& key, const std::string& value, const std::string& type,
                                 const std::string& data);

}  // namespace velmo::platform
