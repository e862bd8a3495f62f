/*
 * Builds the PC check list as a JSON array. run_pc_checks takes one system probe and one list of
 * running programs, passes them to a function per check, and turns every Row that comes back into
 * an object with the same keys. Whatever is asked of the machine goes through CheckEnv, which
 * live_check_env fills with the real calls, so the row functions hold just the thresholds and the
 * wording. Rows carry finished English in `detail`, while `measured` and `expected` keep a fixed
 * text apart from its values. The checks do not only read: the GPU preference is ensured before
 * its row is built.
 */
#include "pcsetup/pc_checks.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <span>

#include <fmt/format.h>

#include "main/hardware_probe.hpp"
#include "main/text.hpp"
#include "main/windows_helpers.hpp"
#include "platform/disk_space.hpp"
#include "platform/running_programs.hpp"
#include "process/core_command.hpp"
#include "process/gpu_preference.hpp"
#include "settings/validation.hpp"

namespace velmo::pcsetup {
namespace {

namespace fs = std::filesystem;

using Vars = std::map<std::string, std::string>;

// The values stay out of `text`, so the same case gives the same string on every PC and can be
// looked up for translation. The braces make an object, not an array, because each inner pair
// starts with a string.
Json local_text(std::string text, const Vars& vars = {}) {
  Json v = Json::object();
  for (const auto& [name, value] : vars) v[name] = value;
  return Json{{"text", std::move(text)}, {"vars", std::move(v)}};
}

// Rows are built by position, as in Row{"gpu", "Graphics card", "info", ...}, so the order of the
// first four fields matters. A row left without a fix has nothing to offer; `admin` and `reboot`
// describe what that fix needs.
struct Row {
  std::string id, title, status, detail;
  std::optional<std::string> fix;
  bool admin = false, reboot = false;
  std::optional<Json> measured, expected;

  // Missing optionals are written as null, not left out, so a reader finds all nine keys in every
  // row. Both arms of each ?: are wrapped in Json because they need a common type.
  Json json() const {
    Json j;
    j["id"] = id;
    j["title"] = title;
    j["status"] = status;
    j["detail"] = detail;
    j["fix"] = fix ? Json(*fix) : Json(nullptr);
    j["admin"] = admin;
    j["reboot"] = reboot;
    j["measured"] = measured ? *measured : Json(nullptr);
    j["expected"] = expected ? *expected : Json(nullptr);
    return j;
  }
};

// Rounds for display only: a card measured at 7.96 GiB shows as "8". The thresholds in the rows
// below compare the unrounded value.
std::string whole(double v) { return fmt::format("{:.0f}", v); }

// An empty name means the probe found no card, and the row stays at "info". `measured` is set
// before the vendor is looked at, so the NVIDIA and other-vendor cases share it and just the AMD
// case replaces it with a longer text.
Row gpu_row(const SystemProbe& p) {
  Row r{"gpu", "Graphics card", "info", "Could not be read."};
  if (p.gpu.empty()) return r;
  std::string base = fmt::format("{} · {} GB VRAM", p.gpu, whole(p.vram_gib));
  Vars vars{{"gpu", p.gpu}, {"gb", whole(p.vram_gib)}};
  r.measured = local_text("{gpu} · {gb} GB", vars);
  if (p.vendor_id == kVendorNvidia) {
    r.status = "ok";
    r.detail = base;
  } else if (p.vendor_id == kVendorAmd) {
    r.status = "info";
    r.detail = fmt::format(
        "{}. AMD Radeon support is experimental: the game can start, but we tune and test on "
        "NVIDIA. Your logs help us.",
        base);
    r.measured = local_text(
        "{gpu} · {gb} GB · AMD support is experimental: the game can start, and your logs help us",
        vars);
  } else {
    r.status = "warn";
    r.detail = fmt::format("{}. Velmo is tuned and tested on NVIDIA only.", base);
  }
  return r;
}

// The minor number is padded to two digits and compared as a number: 572 and 9 is "572.09", older
// than 572.16, while 573 and 0 is recent because the higher major number decides alone. The caller
// adds this row only when the driver version is known.
Row driver_row(const SystemProbe& p) {
  std::string version = fmt::format("{}.{:02}", p.nv_driver_major, p.nv_driver_minor);
  bool recent = p.nv_driver_major > 572 || (p.nv_driver_major == 572 && p.nv_driver_minor >= 16);
  std::string ok = fmt::format("Version {}.", version);
  Row r{"driver", "NVIDIA driver", recent ? "ok" : "warn", ok};
  if (!recent) {
    r.detail = fmt::format(
        "{} Older than {}.{:02}: update for DLSS 4 / Frame Generation and fewer driver resets.", ok,
        572, 16);
    r.fix = "Get the latest driver";
  }
  r.measured = local_text("{version}", {{"version", version}});
  r.expected = local_text("{version} or newer", {{"version", "572.16"}});
  return r;
}

// Below 11 GiB the recommendation is series-s, from there series-x; below 7 GiB the texture
// setting must also be exactly "2 levels down". So 8 GiB with series-s matches whatever the
// textures, but 6 GiB with series-s matches only with the lowered ones. `console` is compared as
// an id and shown through console_label.
Row preset_row(const SystemProbe& p, std::string_view console, std::string_view texture) {
  std::string recommended = p.vram_gib < 11.0 ? "series-s" : "series-x";
  bool matches = console == recommended && (p.vram_gib >= 7.0 || texture == "2 levels down");
  std::string label;
  Row r{"preset", "Settings for your VRAM"};
  if (p.vram_gib >= 7.0) {
    label = console_label(recommended);
    r.measured = local_text("{console}", {{"console", console_label(console)}});
    r.expected = local_text("{console}", {{"console", label}});
  } else {
    label = "Series S and Texture Detail \u22122 levels (fixes textures staying black or blurry on 6 GB cards)";
    r.measured = local_text("{console} · textures {texture}",
                            {{"console", console_label(console)}, {"texture", std::string(texture)}});
    r.expected = local_text("{console} · textures {texture}",
                            {{"console", "Series S"}, {"texture", "2 levels down"}});
  }
  if (matches) {
    r.status = "ok";
    r.detail = fmt::format("Matches the recommendation for {} GB: {}.", whole(p.vram_gib), label);
  } else {
    r.status = "warn";
    r.detail = fmt::format("Recommended for {} GB: {}.", whole(p.vram_gib), label);
    r.fix = "Apply recommended";
  }
  return r;
}

// Takes a word only when all of it is digits: from_chars stops at the first other character, so
// "4096MB" ends early and gives nothing. A sign, an empty word or a number beyond 64 bits gives
// nothing too.
std::optional<std::uint64_t> parse_unsigned(std::string_view word) {
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  if (ec != std::errc() || end != word.data() + word.size() || word.empty()) return std::nullopt;
  return v;
}

// Runs of blanks count as one separator, and blanks at the end add no empty word. The views point
// into `text`, which must outlive them.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// Clears `expected` as well, since there is no value to aim for on a system without the setting.
Row not_applicable(Row r) {
  r.status = "na";
  r.detail = "Does not apply on this system.";
  r.expected.reset();
  return r;
}

Row pagefile_row(const SystemProbe& p, const CheckEnv& env) {
  double ram = std::max(p.ram_gib, 0.0) * 1024.0;
  // Worked in MiB: RAM and pagefile together should reach 53,248, with at least 4,096 of pagefile.
  // 32 GiB of RAM gives 53,248 - 32,768 = 20,480, shown as 20 GB; 64 GiB gives the minimum, 4 GB.
  // The comparison comes before the subtraction because an unsigned difference would wrap round to
  // a huge number.
  std::uint64_t ram_mib = static_cast<std::uint64_t>(ram);
  std::uint64_t want = ram_mib > 53'248 ? 0 : 53'248 - ram_mib;
  want = std::max<std::uint64_t>(want, 4'096);
  std::uint64_t want_gb = (want + 1023) / 1024;

  Row r{"pagefile", "Windows pagefile"};
  r.expected = local_text("System managed or {gb} GB", {{"gb", std::to_string(want_gb)}});
  // Used by both "bad" outcomes. The flags match the fix for this row, which runs elevated and
  // asks for a restart.
  auto set_fix = [&] {
    r.fix = "Set to System Managed";
    r.admin = r.reboot = true;
  };
  auto value = env.reg_query(std::string(kPagefileKey), "PagingFiles");
  // The order of these two tests matters: a missing value means "does not apply" where Windows
  // settings have no meaning, but "could not be read" on Windows, where the value is expected.
  if (!value && !env.windows_settings) return not_applicable(std::move(r));
  if (!value) {
    r.status = "info";
    r.detail = "Could not be read.";
    return r;
  }
  std::vector<std::string> entries;
  std::string_view rest = *value;
  // The value arrives as one string with its entries separated by the two characters backslash and
  // zero, not by a NUL byte. The last piece has no separator after it, so the loop ends after
  // handling that piece, and empty pieces are dropped. A value with nothing in it leaves no
  // entries, which means the pagefile is off.
  for (;;) {
    size_t at = rest.find("\\0");
    std::string_view entry = trim_unicode(rest.substr(0, at));
    if (!entry.empty()) entries.emplace_back(entry);
    if (at == std::string_view::npos) break;
    rest.remove_prefix(at + 2);
  }
  if (entries.empty()) {
    r.status = "bad";
    r.detail = "Turned off. The game needs one: crashes are likely.";
    r.measured = local_text("Off");
    set_fix();
    return r;
  }
  bool managed = false;
  std::uint64_t total = 0;
  for (const auto& entry : entries) {
    // Windows writes a question mark in place of the drive letter when it manages the pagefile on
    // all drives. One managed entry settles the whole row, whatever sizes the others have.
    if (entry.starts_with('?')) {
      managed = true;
      break;
    }
    auto words = words_of(entry);
    std::vector<std::uint64_t> numbers;
    // Word 0 starts the path and is skipped; further words that are not numbers, such as the rest
    // of a path with blanks, are ignored.
    for (size_t i = 1; i < words.size(); ++i) {
      if (auto n = parse_unsigned(words[i])) numbers.push_back(*n);
    }
    // "0 0" means that Windows picks the size. An entry with no numbers also passes, since all_of
    // is true for an empty list, and that keeps back() below from being called on an empty vector.
    if (std::all_of(numbers.begin(), numbers.end(), [](auto n) { return n == 0; })) {
      managed = true;
      break;
    }
    // The last number is the maximum size in MiB, so "C:\pagefile.sys 16384 32768" adds 32,768.
    // Entries on several drives add up.
    total += numbers.back();
  }
  if (managed) {
    r.status = "ok";
    r.detail = "System managed: Windows grows it when the game needs more memory.";
    r.measured = local_text("System managed");
    return r;
  }
  std::string gb = std::to_string(total / 1024);
  r.measured = local_text("Up to {gb} GB", {{"gb", gb}});
  // Both sides are in MiB. With 16 GiB of RAM 36,864 is wanted, so a maximum of 32,768 is "bad"
  // and reads "up to 32 GB" against an expected 36.
  if (total < want) {
    r.status = "bad";
    r.detail = fmt::format(
        "Custom and small (up to {} GB). Shader preparation and the game can crash with "
        "0xC0000005 / 0xC0000409 when it runs out.",
        gb);
    set_fix();
  } else {
    r.status = "ok";
    r.detail = fmt::format("Custom, up to {} GB.", gb);
  }
  return r;
}

// Exit code 0 means the heap is raised and 1 that it is at the driver's default. With another
// code, or none, the state is unknown and the row is left out instead of guessing.
std::optional<Row> nvprofile_row(const SystemProbe& p, const fs::path& core_exe,
                                 const fs::path& core_folder, const CheckEnv& env) {
  std::uint32_t mb = nv_heap_mib_for_gib(p.vram_gib);
  auto code = env.nv_profile_check(core_exe, core_folder);
  if (!code || (*code != 0 && *code != 1)) return std::nullopt;
  Row r{"nvprofile", "NVIDIA shader heap"};
  if (*code == 0) {
    r.status = "ok";
    r.detail = "Raised for taverin.exe (no 0x887A0005 device resets from a full heap).";
    r.measured = local_text("Raised");
  } else {
    r.status = "bad";
    r.detail =
        "At the driver's 512 MiB: the game fills it and the device is lost (0x887A0005). PLAY "
        "asks to raise it.";
    r.measured = local_text("{mb} MiB (driver default)", {{"mb", "512"}});
    r.fix = "Raise it";
    r.admin = true;
  }
  r.expected = local_text("{mb} MiB", {{"mb", std::to_string(mb)}});
  return r;
}

Row gpupref_row(const fs::path& core_exe, const CheckEnv& env) {
  Row r{"gpupref", "GPU used by taverin.exe"};
  auto value = env.reg_query(std::string(kGpuPreferencesKey), path_text(core_exe));
  if (value && value->find("GpuPreference=2") != std::string::npos) {
    r.status = "ok";
    r.detail = "Set to High performance.";
    r.measured = local_text("High performance");
  } else {
    r.status = "warn";
    r.detail =
        "This PC has more than one GPU. Windows may run the game on the integrated one (very "
        "slow, or 0xC0000409 crashes).";
    r.measured = local_text("Windows chooses");
    r.fix = "Use High performance GPU";
  }
  r.expected = local_text("High performance");
  return r;
}

// The prefix has to go first, because from_chars does not accept "0x" even in base 16. Digits are
// always read as hexadecimal: "0x2" and "2" both give 2, but "10" gives 16. Trailing characters or
// more than 32 bits give nothing.
std::optional<std::uint32_t> parse_hex_dword(std::string_view text) {
  text = trim_unicode(text);
  while (text.starts_with("0x")) text.remove_prefix(2);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// Starts as "ok" with the Windows default and changes only for 2 (on) or 1 (off). On Windows a
// missing value therefore counts as the default, unlike in pagefile_row, where it counts as
// unread.
Row hags_row(const CheckEnv& env) {
  Row r{"hags", "Hardware-accelerated GPU scheduling", "ok", "Windows default."};
  r.measured = local_text("Windows default");
  auto value = env.reg_query(std::string(kGraphicsDriversKey), "HwSchMode");
  if (!value && !env.windows_settings) return not_applicable(std::move(r));
  auto mode = value ? parse_hex_dword(*value) : std::nullopt;
  if (mode == 2u) {
    r.detail = "On.";
    r.measured = local_text("On");
  } else if (mode == 1u) {
    r.status = "warn";
    r.detail = "Turned off: DLSS Frame Generation may not start.";
    r.measured = local_text("Off");
    r.fix = "Turn on";
    r.admin = r.reboot = true;
  }
  r.expected = local_text("On or Windows default");
  return r;
}

// The manifest is asked for only once a game folder is set and the check is not skipped. A file
// counts as failing when quick_check_entry reports something, so one of the wrong size is also
// missing from the "found" number.
Row gamefiles_row(const Config& config, const CheckEnv& env) {
  Row r{"gamefiles", "Game files", "info"};
  if (config.paths.gameDir.empty()) {
    r.detail = "Choose the game folder in Settings → Game & Paths first.";
    return r;
  }
  if (file_check_skipped(config.launch.advanced, env.skip_file_check_env())) {
    r.detail = "Not checked: TAVERIN_SKIP_FILE_CHECK is set.";
    return r;
  }
  const GameFiles& manifest = env.manifest();
  fs::path game_dir = utf8_path(config.paths.gameDir);
  std::vector<std::string> failing;
  for (const auto& entry : manifest) {
    if (quick_check_entry(game_dir, entry)) failing.push_back(entry.name);
  }
  std::string all = std::to_string(manifest.size());
  std::string sized = std::to_string(sized_entries(manifest));
  r.measured = local_text("{found} of {all} files",
                          {{"found", std::to_string(manifest.size() - failing.size())}, {"all", all}});
  r.expected = local_text("{all} files; {sized} sizes checked", {{"all", all}, {"sized", sized}});
  if (failing.empty()) {
    r.status = "ok";
    r.detail = fmt::format("All {} files are there; {} sizes checked.", all, sized);
    return r;
  }
  std::string names;
  // At most five names are listed and the rest counted: seven failing files give five names and "
  // (+2)".
  for (size_t i = 0; i < failing.size() && i < 5; ++i) names += (i ? ", " : "") + failing[i];
  std::string more = failing.size() > 5 ? fmt::format(" (+{})", failing.size() - 5) : "";
  r.status = "warn";
  r.detail = fmt::format(
      "Missing or of another size: {}{}. PLAY still starts; if the game stops while loading, copy "
      "the whole game again from your Xbox.",
      names, more);
  return r;
}

struct Program {
  std::string_view exe, label;
};

constexpr Program kRemappers[] = {
    {"ds4windows.exe", "DS4Windows"}, {"dsx.exe", "DSX"},         {"rewasd.exe", "reWASD"},
    {"rewasdengine.exe", "reWASD"},   {"x360ce.exe", "x360ce"},   {"joytokey.exe", "JoyToKey"},
    {"antimicrox.exe", "AntiMicroX"},
};
constexpr Program kOverlays[] = {
    {"rtss.exe", "RivaTuner Statistics Server"},
    {"msiafterburner.exe", "MSI Afterburner"},
};

// Names are compared exactly, so `running` must use the lower case of the tables. A label is
// dropped only when it equals the one just added: rewasd.exe and rewasdengine.exe show as one
// "reWASD" because they stand next to each other, and new entries that share a label must do so
// too.
std::string running_names(std::span<const Program> table, const std::vector<std::string>& running) {
  std::vector<std::string_view> labels;
  for (const auto& p : table) {
    if (std::find(running.begin(), running.end(), p.exe) == running.end()) continue;
    if (!labels.empty() && labels.back() == p.label) continue;
    labels.push_back(p.label);
  }
  std::string names;
  for (size_t i = 0; i < labels.size(); ++i) names += (i ? ", " : "") + std::string(labels[i]);
  return names;
}

Row remappers_row(const std::vector<std::string>& running) {
  Row r{"remappers", "Controller remappers"};
  std::string names = running_names(kRemappers, running);
  if (names.empty()) {
    r.status = "ok";
    r.detail =
        "None running. If buttons still feel swapped, turn off Steam Input for Velmo (when added "
        "to Steam) and the controller's own remap app (e.g. SCUF).";
    r.measured = local_text("None running");
  } else {
    r.status = "warn";
    r.detail = fmt::format(
        "{} running: it can swap triggers and bumpers or send each button twice. Close it while "
        "playing (Velmo reads Xbox, PlayStation and most pads directly).",
        names);
    r.measured = local_text("{names}", {{"names", names}});
  }
  r.expected = local_text("None running");
  return r;
}

// Gives a row only when an overlay is running, whereas remappers_row always gives one.
std::optional<Row> overlays_row(const std::vector<std::string>& running) {
  std::string names = running_names(kOverlays, running);
  if (names.empty()) return std::nullopt;
  Row r{"overlays", "Overlays", "warn",
        fmt::format("{} running: its overlay can crash Frame Generation or cost frames. Close it if "
                    "you have problems.",
                    names)};
  r.measured = local_text("{names}", {{"names", names}});
  r.expected = local_text("None running");
  return r;
}

// RAM and disk are judged apart, and either can turn the row to "warn"; nothing sets it back. The
// RAM limit is 15, not 16, so a PC that reports 15.8 GiB passes and is shown as 16.
Row memory_row(const SystemProbe& p, const Config& config, const CheckEnv& env) {
  Row r{"memory", "Memory and disk", "ok"};
  std::vector<std::string> parts;
  // Each stays empty when its figure could not be read, and `measured` below then names just what
  // is known.
  std::optional<std::string> ram, free;
  if (p.ram_gib > 0) {
    ram = whole(p.ram_gib);
    if (p.ram_gib < 15.0) {
      parts.push_back(fmt::format(
          "{} GB RAM: 16 GB or more is needed; keep the pagefile System Managed and close other apps.",
          *ram));
      r.status = "warn";
    } else {
      parts.push_back(fmt::format("{} GB RAM.", *ram));
    }
  }
  // Asked of the folder itself, never through a script that the configured path could change.
  if (fs::path cache = effective_cache_dir(config); !cache.empty()) {
    if (auto bytes = env.free_space(cache)) {
      double free_gib = static_cast<double>(*bytes) / (1024.0 * 1024.0 * 1024.0);
      free = whole(free_gib);
      if (free_gib < 20.0) {
        parts.push_back(fmt::format("Only {} GB free on the shader cache drive: keep at least 20 GB free.", *free));
        r.status = "warn";
      } else {
        parts.push_back(fmt::format("{} GB free on the shader cache drive.", *free));
      }
    }
  }
  for (size_t i = 0; i < parts.size(); ++i) r.detail += (i ? " " : "") + parts[i];
  if (ram && free) {
    r.measured = local_text("{ram} GB RAM · {free} GB free", {{"ram", *ram}, {"free", *free}});
  } else if (ram) {
    r.measured = local_text("{ram} GB RAM", {{"ram", *ram}});
  } else if (free) {
    r.measured = local_text("{free} GB free", {{"free", *free}});
  }
  r.expected = local_text("{ram} GB RAM · {free} GB free", {{"ram", "16"}, {"free", "20"}});
  return r;
}

}  // namespace

// The two lambdas name the velmo functions in full, and the second drops whatever its function
// returns, as the field's type is void.
CheckEnv live_check_env() {
  CheckEnv env;
  env.probe = probe_system;
  env.running_programs = platform::running_program_names;
  env.reg_query = reg_query_value;
  env.nv_profile_check = [](const fs::path& exe, const fs::path& folder) {
    return velmo::nv_profile_check(exe, folder);
  };
  env.ensure_gpu_preference = [](const fs::path& exe) { velmo::ensure_gpu_preference(exe); };
  env.free_space = platform::free_space_bytes;
  env.manifest = game_files_manifest;
  env.skip_file_check_env = skip_file_check_env;
#ifndef _WIN32
  env.windows_settings = false;
#endif
  return env;
}

Json run_pc_checks(const Config& config, const fs::path& core_folder, std::string_view console,
                   std::string_view texture, const CheckEnv& env) {
  // Probed once, so all rows describe the same moment and the same card.
  const SystemProbe probe = env.probe();
  const std::vector<std::string> running = env.running_programs();
  const fs::path core_exe = utf8_path(config.paths.taverinExe);
  // An empty setting is ruled out before the file test. Without the core, the heap and GPU
  // preference rows are skipped, as both are about that very file.
  const bool core_exists = !config.paths.taverinExe.empty() && is_regular_file_at(core_exe);
  const bool nvidia = probe.vendor_id == kVendorNvidia;

  Json rows = Json::array();
  rows.push_back(gpu_row(probe).json());
  if (probe.nv_driver_known) rows.push_back(driver_row(probe).json());
  if (probe.vram_gib > 0) rows.push_back(preset_row(probe, console, texture).json());
  rows.push_back(pagefile_row(probe, env).json());
  if (nvidia && core_exists) {
    if (auto row = nvprofile_row(probe, core_exe, core_folder, env)) rows.push_back(row->json());
  }
  if (probe.adapter_count >= 2 && core_exists) {
    // Checking repairs a missing preference first, so the row normally reads ok.
    env.ensure_gpu_preference(core_exe);
    rows.push_back(gpupref_row(core_exe, env).json());
  }
  if (nvidia) rows.push_back(hags_row(env).json());
  rows.push_back(gamefiles_row(config, env).json());
  rows.push_back(remappers_row(running).json());
  if (auto row = overlays_row(running)) rows.push_back(row->json());
  rows.push_back(memory_row(probe, config, env).json());
  return rows;
}

}  // namespace velmo::pcsetup
