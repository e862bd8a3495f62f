// Emptying the core's shader cache so that the next preparation makes everything again. The
// folder is the player's choice, so only its four known sub-folders are deleted, never through a
// link, and anything that does not look like the game's cache is refused untouched.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

#include "main/error.hpp"
#include "main/launcher_state.hpp"
#include "settings/config.hpp"

namespace velmo {

// True when `folder` is `path` or holds it, component by component, ignoring letter case.
bool path_within(const std::filesystem::path& path, const std::filesystem::path& folder);

// A drive letter as the first component: "C:" or its verbatim form "\\?\C:".
bool is_drive_letter_prefix(std::string_view root_name);

// How one sub-folder is deleted; a seam through which tests make the deletion fail.
struct CacheRemoval {
  enum class What { link, file, folder };
  std::function<std::error_code(const std::filesystem::path&, What)> remove;
  static CacheRemoval real();
};

// The bytes deleted (0 when there was nothing to delete), or the refusal.
Result<std::uint64_t> clear_shader_cache(Launcher& state, const Config& config,
                                         const CacheRemoval& removal = CacheRemoval::real());


}  // namespace velmo
