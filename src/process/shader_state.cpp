/*
 * Judges whether the shaders are prepared from two sources: what the cache folder shows on disk
 * and the setup recorded in the statistics. shader_prepare_state gathers the current fingerprint,
 * the record and the folder's evidence, and decide_prepare_state reduces them to one state. A
 * digest, GPU name or driver name that could not be learned stays absent along the way, and
 * without it the answer can never be prepared.
 */
#include "process/shader_state.hpp"

#include <atomic>
#include <system_error>

#include "main/file_digest.hpp"
#include "main/text.hpp"
#include "process/core_command.hpp"

namespace velmo {
namespace fs = std::filesystem;

SetupFingerprint fingerprint_from(const HardwareInfo& hw, std::optional<std::string> exe_sha256,
                                  const fs::path& cache_dir) {
  SetupFingerprint f;
  // A driver version of 0 counts as not learned. Kept, it would make blob_evidence look for a
  // folder with sixteen zeros and take the real one for another driver's.
  if (hw.adapter_ids && hw.adapter_ids->driver_version != 0) f.adapter_ids = hw.adapter_ids;
  f.exe_sha256 = std::move(exe_sha256);
  f.gpu = hw.gpu;
  f.driver = hw.driver;
  if (!cache_dir.empty()) f.cache_dir = cache_dir;
  return f;
}

SetupFingerprint current_prepared_for(const fs::path& core_exe, const fs::path& cache_dir,
                                      const HardwareProbe& probe) {
  // The hash wants a cancel flag; this one is never set, so nothing here cuts the hashing short.
  static const std::atomic<bool> never{false};
  std::optional<std::string> digest;
  if (!core_exe.empty()) {
    // The result has two layers, and both must hold a value: a failed read or a hash that ended
    // without a digest leaves the field absent.
    if (auto d = sha256_file_cancellable(core_exe, never); d && *d) digest = **d;
  }
  return fingerprint_from(probe(), std::move(digest), cache_dir);
}

std::optional<PreparedFor> prepared_for_of(const SetupFingerprint& f) {
  if (!f.exe_sha256 || !f.gpu || !f.driver) return std::nullopt;
  // A missing cache folder is stored as an empty text, which decide_prepare_state reads as no
  // folder to compare.
  return PreparedFor{*f.exe_sha256, *f.gpu, *f.driver,
                     f.cache_dir ? display_path(*f.cache_dir) : std::string()};
}

std::string_view shader_prepare_state_json(ShaderPrepareState s) {
  switch (s) {
    case ShaderPrepareState::prepared: return "prepared";
    case ShaderPrepareState::not_prepared: return "not_prepared";
    case ShaderPrepareState::new_driver: return "new_driver";
    case ShaderPrepareState::unknown: return "unknown";
  }
  return "unknown";
}

std::string blob_folder_prefix(const AdapterIds& ids) {
  // Vendor 0x12 and device 0xab give "blobs-0012-00ab-". The closing dash keeps a longer device
  // number from matching the prefix.
  return fmt::format("blobs-{:04x}-{:04x}-", ids.vendor, ids.device);
}

std::string blob_folder_prefix_with_driver(const AdapterIds& ids) {
  return fmt::format("{}{:016x}-", blob_folder_prefix(ids), ids.driver_version);
}

namespace {

bool records_completed_precompile(std::string_view text) {
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The word must open the line and be followed by a space. A last line without a line break
    // counts too, because substr then takes the rest of the text.
    if (line.starts_with("done ")) return true;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return false;
}

bool has_sub_folder(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  // With the error code forms, a folder that cannot be read ends the loop instead of throwing and
  // counts as having no sub folder.
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    if (it->is_directory(sec)) return true;
  }
  return false;
}

CacheEvidence blob_evidence(const fs::path& pipelines, const AdapterIds& ids) {
  const std::string adapter = blob_folder_prefix(ids);
  const std::string exact = blob_folder_prefix_with_driver(ids);
  CacheEvidence found = CacheEvidence::none;
  std::error_code ec;
  fs::directory_iterator it(pipelines, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = display_path(it->path().filename());
    if (!name.starts_with(adapter)) continue;
    std::error_code sec;
    if (!it->is_directory(sec) || !has_sub_folder(it->path())) continue;
    // This driver's folder settles the question at once. Another driver's is merely remembered,
    // since directory order is unspecified and the better match may still follow.
    if (name.starts_with(exact)) return CacheEvidence::this_driver;
    found = CacheEvidence::other_driver;
  }
  return found;
}

// What both name, links followed, by its identity: on Windows the canonical form of a path
// resolves no link or junction.
bool same_folder(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  // If the file system cannot compare identities, for example because neither folder exists, the
  // paths are compared as written.
  bool same = fs::equivalent(a, b, ec);
  if (!ec) return same;
  return a == b;
}

}  // namespace

CacheEvidence cache_evidence(const fs::path& cache_dir, const SetupFingerprint& f) {
  if (cache_dir.empty()) return CacheEvidence::no_cache_folder;
  std::error_code ec;
  const fs::path pipelines = cache_dir / "pipelines";
  if (fs::is_directory(pipelines, ec)) {
    auto recipes = read_file_bytes(pipelines / "recipes-done.txt");
    // Once the pipelines folder exists, the shaders folder is not consulted: without a done line
    // in the recipes file the answer is none.
    if (!recipes || !records_completed_precompile(*recipes)) return CacheEvidence::none;
    // Without adapter ids the blob folders cannot be matched to a driver, so the completed
    // precompile alone has to do.
    if (!f.adapter_ids) return CacheEvidence::this_driver;
    return blob_evidence(pipelines, *f.adapter_ids);
  }
  fs::directory_iterator it(cache_dir / "shaders", ec);
  if (!ec && it != fs::directory_iterator()) return CacheEvidence::shaders_only;
  return CacheEvidence::none;
}

ShaderPrepareState decide_prepare_state(CacheEvidence evidence, const Stats& stats,
                                        const SetupFingerprint& f, const fs::path& cache_dir) {
  using S = ShaderPrepareState;
  if (evidence == CacheEvidence::none) return S::not_prepared;
  if (!stats.preparedFor) {
    // A record holding just start and stop times still counts as not prepared; one of these shader
    // numbers shows that shaders were handled for a setup nobody recorded.
    bool some = stats.known || stats.madeBefore || stats.ready || stats.lastCheckSecs ||
                stats.lastFullPrecompileAt;
    return some ? S::unknown : S::not_prepared;
  }
  const PreparedFor& p = *stats.preparedFor;
  if (evidence != CacheEvidence::no_cache_folder && !p.cacheDir.empty() &&
      !same_folder(utf8_path(p.cacheDir), cache_dir)) {
    return S::not_prepared;
  }
  if (!f.exe_sha256 || !f.gpu || !f.driver) return S::unknown;
  if (*f.gpu != p.gpu) return S::not_prepared;
  // With the same GPU, a new driver under an unchanged executable gives new_driver; if the
  // executable changed as well, the answer is not_prepared.
  if (*f.driver != p.driver) return *f.exe_sha256 == p.exeSha256 ? S::new_driver : S::not_prepared;
  if (*f.exe_sha256 != p.exeSha256) return S::unknown;
  switch (evidence) {
    case CacheEvidence::this_driver:
    case CacheEvidence::no_cache_folder: return S::prepared;
    case CacheEvidence::other_driver: return S::not_prepared;
    // shaders_only ends here, as none has already returned above.
    default: return S::unknown;
  }
}

ShaderPrepareState shader_prepare_state(const fs::path& data_folder, const Config& config,
                                        const HardwareProbe& probe) {
  const fs::path cache = effective_cache_dir(config);
  const SetupFingerprint f = current_prepared_for(utf8_path(config.paths.taverinExe), cache, probe);
  const Stats stats = load_stats(data_folder);
  return decide_prepare_state(cache_evidence(cache, f), stats, f, cache);
}

}  // namespace velmo
