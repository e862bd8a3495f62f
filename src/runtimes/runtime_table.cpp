/*
 * Holds the fixed table of runtime packages and the small functions that read it. Each row joins a
 * source, which is either one archive or a base address for single files, with the files to
 * install and the pins they must meet. The installer and the status check take their limits,
 * lookups and reasons for refusal from here, so a change to a row alters what is downloaded,
 * accepted and shown. A package with any digest still unset is refused by missing_pin before a
 * download or an import begins.
 */
#include "runtimes/runtime_table.hpp"

#include <fmt/format.h>

namespace velmo::runtimes {
namespace {

// ---- Build data. Only the addresses that follow from the package's own name and version are
// known here (the public NuGet registry's flat container, the SDL project's release); every
// other address, the pinned commits and every digest come with the release build.

constexpr std::string_view kAgilityUrl =
    "https://api.nuget.org/v3-flatcontainer/microsoft.direct3d.d3d12/1.620.2/"
    "microsoft.direct3d.d3d12.1.620.2.nupkg";
constexpr std::string_view kSdlUrl =
    "https://github.com/libsdl-org/SDL/releases/download/release-3.4.20/SDL3-3.4.20-win32-x64.zip";

// `path` is the entry to look for inside the archive and `name` is where the file goes in the
// package folder, so D3D12Core.dll loses its build/native/bin/x64 prefix on the way.
constexpr RuntimeFileSpec kAgilityFiles[] = {
    {.name = "D3D12Core.dll", .path = "build/native/bin/x64/D3D12Core.dll", .sha256 = kNotSet},
    {.name = "LICENSE.txt", .path = "LICENSE.txt", .sha256 = kNotSet},
};
constexpr RuntimeFileSpec kSdlFiles[] = {
    {.name = "SDL3.dll", .path = "SDL3.dll", .sha256 = kNotSet},
    {.name = "LICENSE.txt", .path = "LICENSE.txt", .sha256 = kNotSet},
};
// These files carry no `path` because they do not come from an archive: the name is both the last
// part of the download address and the name on disk.
constexpr RuntimeFileSpec kDlssFiles[] = {
    {.name = "nvngx_dlss.dll", .sha256 = kNotSet},
    {.name = "nvngx_dlssg.dll", .sha256 = kNotSet},
};
constexpr RuntimeFileSpec kFsrFiles[] = {
    {.name = "amd_fidelityfx_loader_dx12.dll", .sha256 = kNotSet},
    {.name = "amd_fidelityfx_upscaler_dx12.dll", .sha256 = kNotSet},
    {.name = "amd_fidelityfx_framegeneration_dx12.dll", .sha256 = kNotSet},
};
constexpr RuntimeFileSpec kXessFiles[] = {
    {.name = "libxess_fg.dll", .path = "bin/libxess_fg.dll", .sha256 = kNotSet},
    {.name = "libxell.dll", .path = "bin/libxell.dll", .sha256 = kNotSet},
    {.name = "LICENSE.txt", .path = "LICENSE.txt", .sha256 = kNotSet},
    {.name = "third-party-programs.txt", .path = "third-party-programs.txt", .sha256 = kNotSet},
};
// `size` is an exact length. It serves as the download or extraction limit, and a file on disk of
// any other length counts as different before it is hashed.
constexpr RuntimeFileSpec kDlssNrFiles[] = {
    {.size = 266'424'944, .name = "nvngx_dlssnr.dll", .path = "nvngx_dlssnr.dll", .sha256 = kNotSet},
};
constexpr RuntimeFileSpec kLatewarpFiles[] = {
    {.size = 931'952, .name = "nvngx_latewarp.dll", .sha256 = kNotSet},
};
// `limit` is only an upper bound: a shorter file is not refused for its length, and the digest
// decides. The file has the same name as the one in dlss-nr, so the two rows need separate
// folders.
constexpr RuntimeFileSpec kDlssNrCompatFiles[] = {
    {.limit = 276'162'560, .name = "nvngx_dlssnr.dll", .path = "nvngx_dlssnr.dll", .sha256 = kNotSet},
};
// nvngx_dlssg.dll is the very file of the dlss row and carries its pin.
constexpr RuntimeFileSpec kStreamlineFiles[] = {
    {.name = "sl.interposer.dll", .path = "bin/x64/sl.interposer.dll", .sha256 = kNotSet},
    {.name = "sl.common.dll", .path = "bin/x64/sl.common.dll", .sha256 = kNotSet},
    {.name = "sl.dlss_g.dll", .path = "bin/x64/sl.dlss_g.dll", .sha256 = kNotSet},
    {.name = "sl.reflex.dll", .path = "bin/x64/sl.reflex.dll", .sha256 = kNotSet},
    {.name = "sl.pcl.dll", .path = "bin/x64/sl.pcl.dll", .sha256 = kNotSet},
    {.name = "nvngx_dlssg.dll", .path = "bin/x64/nvngx_dlssg.dll", .sha256 = kDlssFiles[1].sha256},
};
constexpr RuntimeFileSpec kMfgFiles[] = {
    {.name = "MFGUnlocker.dll", .path = "MFGUnlocker.dll", .sha256 = kNotSet},
};

// Row order is visible outside: it is the order of the status list, of installs without an id and
// of the failure lines. Ids must be unique, since a lookup returns the first match. Leaving out an
// archive's sha256 differs from giving it as kNotSet: agility and sdl leave it out and need only
// their files' pins, while xess names one and is held back until it is set. The designated
// initialisers must follow the order in which the fields are declared, as C++20 demands.
constexpr RuntimePackageSpec kPackages[] = {
    {.source = ArchiveSource{.url = kAgilityUrl, .file_name = "microsoft.direct3d.d3d12.1.620.2.nupkg"},
     .id = "agility",
     .title = "Direct3D 12 Agility SDK 1.620.2",
     .detail = "Microsoft\u2019s Direct3D 12 runtime.",
     .folder = "D3D12",
     .files = kAgilityFiles},
    {.source = ArchiveSource{.url = kSdlUrl, .file_name = "SDL3-3.4.20-win32-x64.zip"},
     .id = "sdl",
     .title = "SDL3 3.4.20",
     .detail = "Window and controller support.",
     .folder = "",
     .files = kSdlFiles},
    {.source = FilesSource{.base = kNotSet},
     .id = "dlss",
     .title = "NVIDIA DLSS 310.9.16",
     .detail = "DLSS upscaling and frame generation for GeForce RTX.",
     .folder = "dlss",
     .files = kDlssFiles},
    {.source = FilesSource{.base = kNotSet},
     .id = "fsr",
     .title = "AMD FidelityFX 2.4.0",
     .detail = "FSR upscaling and universal 2\u00d7 frame generation for any Direct3D 12 GPU.",
     .folder = "fsr",
     .files = kFsrFiles},
    {.source = ArchiveSource{.url = kNotSet, .sha256 = kNotSet, .file_name = "XeSS_SDK_3.0.2.zip"},
     .id = "xess",
     .title = "Intel XeSS Frame Generation 3.0.2",
     .detail = "Intel XeSS frame generation with XeLL (libxess_fg.dll, libxell.dll), from Intel's "
               "release: 2\u00d7 on NVIDIA and AMD, up to 4\u00d7 on Intel Arc. Downloaded only when "
               "XeFG is the frame generator; under Intel's licence (LICENSE.txt).",
     .folder = "xess",
     .files = kXessFiles,
     .license = "xess-license",
     .on_request = true},
    {.source = ArchiveSource{.size = 557'087'446,
                             .url = kNotSet,
                             .sha256 = kNotSet,
                             .file_name = "rtx-remix-for-x64-games-release-remix-1.6.1.zip"},
     .id = "dlss-nr",
     .title = "NVIDIA DLSS 5 Neural Rendering",
     .detail = "NVIDIA's nvngx_dlssnr.dll for DLSS 5 (Neural Rendering) on GeForce RTX 50, taken "
               "from NVIDIA's RTX Remix 1.6.1 release (557 MB download, 254 MB kept) and not "
               "redistributed by the launcher. Downloaded only on request.",
     .folder = "dlssnr",
     .files = kDlssNrFiles,
     .signer = "NVIDIA Corporation",
     .on_request = true},
    {.source = FilesSource{.base = kNotSet},
     .id = "dlss-latewarp",
     .title = "NVIDIA Reflex 2 Frame Warp 310.7",
     .detail = "NVIDIA's nvngx_latewarp.dll, used only by Frame Warp (off by default, F1 > Frames). "
               "Downloaded from a third-party repository, not from NVIDIA or Velmo; its SHA-256 "
               "and NVIDIA signature are checked. Downloaded only on request.",
     .folder = "dlss",
     .files = kLatewarpFiles,
     .signer = "NVIDIA Corporation",
     .on_request = true},
    {.source = ArchiveSource{.size = 745'405'590,
                             .url = kNotSet,
                             .sha256 = kNotSet,
                             .file_name = "dlss-unlocked-standalone-NR-v0.10.11.zip"},
     .id = "dlss-nr-compat",
     .title = "DLSS 5 Neural Rendering, compatibility build (unsigned, third-party, experimental, "
              "RTX 20/30/40)",
     .detail = "A compatibility build (310.9.16) of nvngx_dlssnr.dll that NVIDIA did not sign, made "
               "by third parties, for DLSS 5 (Neural Rendering) on GeForce RTX 20, 30 and 40 "
               "cards. Experimental. The game loads it itself, from its own folder, only if its "
               "SHA-256 is the one pinned here. Taken from a third-party release (745 MB "
               "download; the archive is deleted) and not redistributed by the launcher. "
               "Downloaded only on request.",
     .folder = "dlss-nr-compat",
     .files = kDlssNrCompatFiles,
     .on_request = true},
    {.source = ArchiveSource{.url = kNotSet, .sha256 = kNotSet, .file_name = "streamline-sdk-v2.14.16.zip"},
     .id = "streamline",
     .title = "NVIDIA Streamline 2.14.16",
     .detail = "NVIDIA Streamline: shows DLSS's generated frames evenly, with Reflex. What the game "
               "uses by itself for DLSS frame generation on RTX 40/50; RTX 20/30 need the MFG "
               "Unlocker too.",
     .folder = "streamline",
     .files = kStreamlineFiles},
    {.source = ArchiveSource{.url = kNotSet, .sha256 = kNotSet, .file_name = "MFGUnlocker-v1.7.3.zip"},
     .id = "mfg",
     .title = "Universal MFG-Unlocker 1.7.3",
     .detail = "Unlocks native Streamline DLSS Frame Generation (2\u00d7\u20134\u00d7) on GeForce RTX "
               "20/30 series (quennard/MFG-Unlocker).",
     .folder = "mfg",
     .files = kMfgFiles},
};

}  // namespace

// The rows have static storage, so the pointers kept in RuntimePackage::row and VerifiedFile::spec
// stay valid for the whole run.
RuntimeTable runtime_packages() { return kPackages; }

// The most bytes to accept for one file, with the exact size taking precedence over the looser
// limit. For example, dlss-nr gives 266'424'944, dlss-nr-compat gives 276'162'560, and SDL3.dll,
// which has neither, gets kFileCap.
std::uint64_t file_cap(const RuntimeFileSpec& file) {
  if (file.size) return *file.size;
  if (file.limit) return *file.limit;
  return kFileCap;
}

// A pinned size is also the limit, so a longer archive is cut off while it downloads;
// verify_archive catches a shorter one afterwards. For dlss-nr this is 557'087'446, and for sdl,
// which pins no size, kArchiveCap.
std::uint64_t archive_cap(const ArchiveSource& archive) { return archive.size.value_or(kArchiveCap); }

// On success the pointer is never null, so callers follow it without a test. The id must match
// exactly, including case.
Result<const RuntimePackageSpec*> find_runtime_package(RuntimeTable table, std::string_view id) {
  for (const auto& row : table) {
    if (row.id == id) return &row;
  }
  return fail("Unknown runtime package");
}

// Returns a sentence naming the first file or archive whose digest is unset, or nothing when the
// pins are complete. One unset digest holds back the whole package, even if its other files are
// pinned.
std::optional<std::string> missing_pin(const RuntimePackageSpec& row) {
  for (const auto& file : row.files) {
    if (!is_set(file.sha256)) return fmt::format("This build has no pinned digest for {}", file.name);
  }
  if (const auto* archive = std::get_if<ArchiveSource>(&row.source)) {
    // An archive with no digest field at all passes, because its files are still held to their own
    // pins. Only a digest that is named but unset counts as lacking.
    if (archive->sha256 && !is_set(*archive->sha256)) {
      return fmt::format("This build has no pinned digest for {}", archive->file_name);
    }
  }
  return std::nullopt;
}

// Adds the download address to what missing_pin requires. Pins are tested first, so a row lacking
// both is reported for its digest. An import calls missing_pin alone, since it needs no address.
std::optional<std::string> missing_download_data(const RuntimePackageSpec& row) {
  if (auto pin = missing_pin(row)) return pin;
  std::string_view address = std::visit(
      [](const auto& s) -> std::string_view {
        // An archive has one complete address, while single files share a base to which the
        // installer adds each name. Either one being unset means that nothing can be fetched.
        if constexpr (std::is_same_v<std::decay_t<decltype(s)>, ArchiveSource>) {
          return s.url;
        } else {
          return s.base;
        }
      },
      row.source);
  if (!is_set(address)) return fmt::format("This build has no download address for {}", row.title);
  return std::nullopt;
}

}  // namespace velmo::runtimes
