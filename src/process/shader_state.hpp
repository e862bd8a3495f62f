// Are the shaders prepared for this setup? The setup recorded when the pipeline list was last
// made, compared with the current one, and what the cache folder itself shows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "main/hardware_probe.hpp"
#include "process/stats.hpp"
#include "settings/config.hpp"

namespace velmo {

// The current setup; never stored. What could not be learned is absent.
struct SetupFingerprint {
  std::optional<AdapterIds> adapter_ids;
  std::optional<std::string> exe_sha256;
  std::optional<std::string> gpu;
  std::optional<std::string> driver;
  std::optional<std::filesystem::path> cache_dir;
};

using HardwareProbe = std::function<HardwareInfo()>;

// The fingerprint from what the probe said, the executable's digest and the cache folder.
SetupFingerprint fingerprint_from(const HardwareInfo& hw, std::optional<std::string> exe_sha256,
                                  const std::filesystem::path& cache_dir);
// Hashes the core executable and probes the hardware; slow, never fails.
SetupFingerprint current_prepared_for(const std::filesystem::path& core_exe,
                                      const std::filesystem::path& cache_dir,
                                      const HardwareProbe& probe = probe_hardware);
// The record of the setup that a completed preparation is for.
std::optional<PreparedFor> prepared_for_of(const SetupFingerprint& f);

enum class CacheEvidence { none, shaders_only, other_driver, this_driver, no_cache_folder };
enum class ShaderPrepareState { prepared, not_prepared, new_driver, unknown };
std::string_view shader_prepare_state_json(ShaderPrepareState s);

// "blobs-vvvv-dddd-" for the adapter; the driver version follows as 16 hex digits.
std::string blob_folder_prefix(const AdapterIds& ids);
std::string blob_folder_prefix_with_driver(const AdapterIds& ids);

CacheEvidence cache_evidence(const std::filesystem::path& cache_dir, const SetupFingerprint& f);
ShaderPrepareState decide_prepare_state(CacheEvidence evidence, const Stats& stats,
                                        const SetupFingerprint& f,
                                        const std::filesystem::path& cache_dir);

// Reads files and folders only; takes no lock and may run while an operation runs.
ShaderPrepareState shader_prepare_state(const std::filesystem::path& data_folder,
                                        const Config& config,
                                        const HardwareProbe& probe = probe_hardware);

}  // namespace velmo
