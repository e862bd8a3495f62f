/*
 * Turns the result of a finished core run into one message for the player and, on a failure, fills
 * in the status fields. diagnose_exit is the entry: it first settles stops, start errors,
 * successes and panics, which need no evidence. For what remains it joins the tail of a recent
 * crashes.log with the core's fatal lines into one evidence text, and message_for_exit picks the
 * advice by exit code and then by substrings found in that text. The searches are ordered and the
 * first match wins, so moving a test changes which advice is shown. No state is kept between
 * calls.
 */
#include "process/exit_diagnosis.hpp"

#include <array>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fmt/format.h>

#include "main/text.hpp"
#include "settings/validation.hpp"

namespace velmo {
namespace fs = std::filesystem;
using sv = std::string_view;

namespace {

constexpr auto kCrashLogMaxAge = std::chrono::seconds(120);
constexpr std::size_t kCrashLogTailLines = 24;
// Both character limits are code points, counted by take_chars, not bytes. A shortened panic gets
// an ellipsis in diagnose_exit; shortened game words do not.
constexpr std::size_t kPanicChars = 160;
constexpr std::size_t kGameWordsChars = 140;

bool contains(sv text, sv what) { return text.find(what) != sv::npos; }

template <std::size_t N>
bool contains_any(sv text, const std::array<sv, N>& needles) {
  for (sv n : needles) {
    if (contains(text, n)) return true;
  }
  return false;
}

// Reads the same 32 bits as a signed number: 0xFFFFFFFF becomes "-1". The fallback message shows
// this form beside the hexadecimal one.
std::string signed_code(std::uint32_t code) {
  return std::to_string(static_cast<std::int32_t>(code));
}

// Gives nothing for a file that is missing, unreadable, too old or not valid UTF-8; the caller
// does not tell these apart. An age of exactly 120 seconds still counts as recent.
std::optional<std::string> read_recent_utf8(const fs::path& file,
                                            std::chrono::system_clock::time_point now) {
  std::error_code ec;
  auto written = fs::last_write_time(file, ec);
  if (ec) return std::nullopt;
  auto written_sys = std::chrono::file_clock::to_sys(written);
  // A file stamped later than now (a clock that moved) counts as recent.
  if (written_sys < now && now - written_sys > kCrashLogMaxAge) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || !is_valid_utf8(text)) return std::nullopt;
  return text;
}

// Expects evidence already lowered by message_for_exit, since the offsets are written with
// lower-case hex digits and the search is case-sensitive. A new offset must be lower case too, or
// it will not match.
std::string assertion_message(sv evidence) {
  if (contains(evidence, "+0x3e42541")) {
    return R"(Game Assertion (0x80000003): Missing data\ttdb\graphics\ttdb_graphics.ttpf in your game folder. Re-verify your game dump.)";
  }
  if (contains_any(evidence, std::array<sv, 2>{"+0x2237178", "+0x2237320"})) {
    return "Game Assertion (0x80000003): Missing or corrupted appdata0.rpf. Ensure "
           "game_scarlett_master.exe is in the same folder as your .rpf files.";
  }
  if (contains(evidence, "+0x2219650")) {
    return "Game Assertion (0x80000003): Series S does not support Native/DLAA upscaler mode. "
           "Set Upscaler Mode to Quality or Performance.";
  }
  if (contains_any(evidence, std::array<sv, 2>{"+0x1ce6e13", "+0x29defb1"})) {
    return "Game Assertion (0x80000003): Corrupted or truncated .rpf archive in your game "
           "folder. Re-copy your game files.";
  }
  if (contains_any(evidence, std::array<sv, 2>{"+0x2215c35", "+0x23cf683"})) {
    return "30-Second Hang Watchdog (0x80000003): First-time shader/pipeline compile took over "
           "30s. Simply click Play again \u2014 compiled shaders are already saved!";
  }
  return R"(Game Assertion / Breakpoint (0x80000003): Check data\7952987A\crashes.log for the +0x offset, or verify your game files.)";
}

// Takes lowered evidence, so module names here must be lower case. The shader case comes first and
// ignores the evidence: its advice is to run again, whichever driver the log names. For the other
// kinds a driver module outranks the game image, so a log with both "amdxc64.dll" and
// "taverin-image-" gets the AMD text.
std::string access_violation_message(Kind kind, sv evidence) {
  if (kind == Kind::shaders) {
    return "Shader preparation crashed (0xC0000005). Click Prepare Shaders again: finished "
           "shaders are kept, so it continues where it stopped. If it keeps crashing, update "
           "your GPU driver, set your Windows pagefile to System Managed, and close other heavy "
           "apps.";
  }
  if (contains(evidence, "amdxc64.dll")) {
    return "Crash (0xC0000005 in AMD shader compiler): Update your AMD Radeon driver, delete the "
           "cache folder, and try Series S.";
  }
  if (contains_any(evidence, std::array<sv, 3>{"nvwgf2umx.dll", "sl.interposer", "mfgunlocker"})) {
    return "Crash (0xC0000005 in NVIDIA / Frame Gen driver): Try turning off Built-in "
           "MFG-Unlocker or Frame Generation, and update your NVIDIA driver.";
  }
  if (contains(evidence, "taverin-image-")) {
    return "Crash (0xC0000005 inside game code): Check that your Windows pagefile is System "
           "Managed (at least 2x RAM) and verify your game .rpf files are not corrupted.";
  }
  return "Crash (0xC0000005 access violation): Try disabling Built-in MFG-Unlocker in Settings "
         "-> Upscaling, ensure Windows pagefile is System Managed, and check crashes.log in Open "
         "Logs Folder.";
}

// The game's own words, else the exception's type, found in the evidence as it was written.
std::string cpp_exception_detail(sv evidence) {
  // Needs the evidence in its original case: the text is quoted to the player, and "(C++ " would
  // not be found after lowering. The first loop covers all lines before the second starts, so the
  // game's words win even when the exception line stands earlier.
  const auto lines = split_lines(evidence);
  for (sv line : lines) {
    sv trimmed = trim_unicode(line);
    if (!trimmed.starts_with("title said:")) continue;
    // 11 is the length of "title said:". A line with nothing after the prefix is passed over, and
    // a later one may still supply the words.
    sv rest = trim_unicode(trimmed.substr(11));
    if (rest.empty()) continue;
    return fmt::format(": the game said \"{}\"", take_chars(rest, kGameWordsChars));
  }
  for (sv line : lines) {
    if (!contains(line, "0xe06d7363") && !contains(line, "0xE06D7363")) continue;
    auto at = line.find("(C++ ");
    // The first line naming the exception code decides: without a type in it the detail stays
    // empty, and later lines are not tried.
    if (at == sv::npos) return {};
    // Skips the five characters of "(C++ " and then strips the ending, brackets first because they
    // follow the word: "(C++ std::bad_alloc thrown)" leaves "std::bad_alloc".
    sv type = line.substr(at + 5);
    while (type.ends_with(')')) type.remove_suffix(1);
    while (type.ends_with(" thrown")) type.remove_suffix(7);
    return fmt::format(" ({})", type);
  }
  return {};
}

// Uses the evidence twice: as written for the quoted detail, lowered for choosing the advice. A
// driver reset is tested before memory and memory before frame generation, so evidence with both
// "887a0005" and "mfgunlocker" gets the driver advice. The codes carry no "0x", so they match with
// or without the prefix.
std::string cpp_exception_message(Kind kind, sv evidence, sv lowered) {
  std::string message = fmt::format(
      "{} stopped on an error the game or a graphics component did not handle (0xE06D7363)",
      kind_label(kind));
  message += cpp_exception_detail(evidence);
  message += ". ";
  if (contains_any(lowered, std::array<sv, 3>{"887a0005", "887a0006", "887a0007"})) {
    message +=
        "The GPU driver reset: on NVIDIA, raise the NVIDIA shader heap in Prepare the PC; use "
        "Series S on 8 GB cards, and close browsers and overlays. On AMD Radeon, support is "
        "still experimental: update your driver, and send us your logs if it keeps happening.";
  } else if (contains_any(lowered, std::array<sv, 3>{"8007000e", "bad_alloc", "out of memory"})) {
    message += "Windows ran out of memory: set your pagefile to System Managed and close other "
               "heavy apps.";
  } else if (contains_any(lowered, std::array<sv, 3>{"sl.", "mfgunlocker", "nvngx"})) {
    message += "It came from DLSS / Frame Generation: turn off Built-in MFG-Unlocker or Frame "
               "Generation and update your NVIDIA driver.";
  } else {
    message += "Update your GPU driver, try with Frame Generation and Built-in MFG-Unlocker off, "
               "and click Play again. If it keeps happening, report it on Velmo's GitHub with "
               "your logs (Console -> Open Logs Folder).";
  }
  return message;
}

// diagnose_exit returns this text unchanged as the final message, so an enumerator without a case
// here would show the player an empty one.
std::string precompile_end_text(PrecompileEnd end) {
  switch (end) {
    case PrecompileEnd::failed:
      return "Prepare Shaders ended: the pipeline list's precompile failed";
    case PrecompileEnd::stopped:
      return "Prepare Shaders ended: the pipeline list's precompile was stopped";
    case PrecompileEnd::failed_twice:
      return "Prepare Shaders ended: the pipeline list's precompile failed twice on this PC; it "
             "is not tried again until the driver or the pipeline list changes, or the shader "
             "cache is cleared";
    case PrecompileEnd::not_set_up:
      return "Prepare Shaders ended: the pipeline list's precompile could not start";
  }
  return {};
}

}  // namespace

// Steps over one lead byte and then its continuation bytes (10xxxxxx) per character, so the cut
// never falls inside a valid UTF-8 character. With n = 1, "éa" gives the two bytes of "é". A
// shorter text comes back whole.
std::string take_chars(sv text, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t count = 0; i < text.size() && count < n; ++count) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return std::string(text.substr(0, i));
}

std::string hex_code(std::uint32_t code) { return fmt::format("0x{:08x}", code); }

// Sorts codes more coarsely than message_for_exit: a breakpoint has its own message there but
// counts as other here. A panic never reaches this function, as diagnose_exit gives it its own
// reason.
CrashReason crash_reason_for(std::uint32_t exit_code) {
  switch (exit_code) {
    case kExitAccessViolation:
      return CrashReason::access_violation;
    case kExitDeviceRemoved:
    case kExitDeviceHung:
      return CrashReason::device_lost;
    case kExitCppException:
      return CrashReason::cpp_exception;
    case kExitFailFast:
      return CrashReason::fail_fast;
    case kExitUnsupportedGpu:
      return CrashReason::unsupported_gpu;
    default:
      return CrashReason::other;
  }
}

std::string crash_log_tail(sv data_dir, const fs::path& core_folder,
                           std::chrono::system_clock::time_point now) {
  // Order matters: the configured data folder is looked at before the core's folder, which joins
  // the list only if it passes the data folder check.
  std::vector<fs::path> candidates;
  if (!data_dir.empty()) {
    candidates.push_back(utf8_path(data_dir) / kTitleFolder / "crashes.log");
  }
  if (check_data_dir(path_text(core_folder))) {
    candidates.push_back(core_folder / kTitleFolder / "crashes.log");
  }
  for (const auto& candidate : candidates) {
    if (!is_regular_file_at(candidate)) continue;
    auto text = read_recent_utf8(candidate, now);
    // The first candidate that exists settles the matter. If it is old or unreadable the tail is
    // empty, and the other folder is not tried.
    if (!text) return {};
    auto lines = split_lines(*text);
    std::size_t first = lines.size() > kCrashLogTailLines ? lines.size() - kCrashLogTailLines : 0;
    std::string tail;
    for (std::size_t i = first; i < lines.size(); ++i) {
      if (i > first) tail += '\n';
      tail += lines[i];
    }
    return tail;
  }
  return {};
}

// Each fatal line starts on a new line because cpp_exception_detail works line by line and expects
// "title said:" at a line's start. The log comes first, so game words found there win over those
// in the fatal lines.
std::string evidence_text(sv crash_tail, const std::vector<std::string>& fatal_lines) {
  std::string evidence(crash_tail);
  for (const auto& line : fatal_lines) {
    evidence += '\n';
    evidence += line;
  }
  return evidence;
}

std::string message_for_exit(Kind kind, std::uint32_t exit_code, sv evidence) {
  // Lowered once for all the substring searches; only the C++ exception case also needs the
  // original text.
  const std::string lowered = ascii_lower(evidence);
  switch (exit_code) {
    case kExitDeviceRemoved:
    case kExitDeviceHung:
      return "GPU Driver Reset / Device Removed (0x887A0005): On NVIDIA, raise the NVIDIA shader "
             "heap in Prepare the PC (PLAY asks for it once). On 8 GB GPUs, use Series S and "
             "close browsers/overlays. On AMD Radeon, support is still experimental: update your "
             "driver, and send us your logs if it keeps happening.";
    case kExitBreakpoint:
      return assertion_message(lowered);
    case kExitAccessViolation:
      return access_violation_message(kind, lowered);
    case kExitFailFast:
      return "Fail-fast stop (0xC0000409): the game ended itself on a fatal error. Common causes: "
             "out of VRAM or of virtual memory (pagefile), or the integrated GPU selected. Set "
             "taverin.exe to High Performance GPU in Windows Graphics Settings, use Series S, and "
             "ensure Windows Virtual Memory (pagefile) is System Managed.";
    case kExitUnsupportedGpu:
      return "Unsupported GPU (exit 78): Your GPU does not support DirectX 12 Hardware Ray "
             "Tracing (DXR), which Zerath VI requires (RTX 20-series / RX 6000-series or newer).";
    case kExitCppException:
      return cpp_exception_message(kind, evidence, lowered);
    default:
      return fmt::format("{} ended with exit code {} ({})", kind_label(kind),
                         signed_code(exit_code), hex_code(exit_code));
  }
}

std::string diagnose_exit(const ExitContext& context, Result<RunOutcome> result,
                          ProcessStatus& status) {
  const Kind kind = context.kind;
  // A requested stop is tested before the result, so neither an error nor the non-zero code of an
  // ended process marks the status as failed.
  if (context.stop_requested) {
    return kind == Kind::play ? "Game stopped" : "Operation canceled";
  }
  if (!result) {
    status.failed = true;
    // A profile operation sets failed but leaves reason as it was, here and for non-zero exits
    // below.
    if (kind != Kind::profile) status.reason = CrashReason::other;
    return result.error().text();
  }
  const RunOutcome& outcome = *result;
  const std::uint32_t code = outcome.exit_code;
  if (code == 0 && outcome.compatibility) return "Shader translation finished in compatibility mode";
  // For a profile operation, 3 is a success and must return before failed is set. The same code
  // from another kind goes on as a failure.
  if (kind == Kind::profile && code == 3) return "NVIDIA shader profile needs no changes";
  if (code == 0) {
    if (kind == Kind::shaders && context.precompile_end) {
      return precompile_end_text(*context.precompile_end);
    }
    return fmt::format("{} finished", kind_label(kind));
  }

  status.failed = true;
  if (kind != Kind::profile) {
    status.reason = outcome.panic ? CrashReason::internal_error : crash_reason_for(code);
  }
  // Mods are reported only for a failed game run, and not when the GPU is unsupported. In all
  // other failures that reach this point the list is emptied, so names from an earlier status do
  // not linger.
  status.mods = kind == Kind::play && code != kExitUnsupportedGpu ? outcome.mods
                                                                   : std::vector<std::string>{};
  if (kind == Kind::profile && code == 2) return "NVIDIA shader profile requires administrator rights";
  if (outcome.panic) {
    std::string line = take_chars(*outcome.panic, kPanicChars);
    // take_chars returns a prefix, so a smaller byte count means that something was cut off.
    if (line.size() < outcome.panic->size()) line += "\u2026";
    return fmt::format(
        "{} stopped on an internal Velmo error ({}): {}. Update Velmo to the latest version; "
        "if it still happens, report it on Velmo's GitHub with your logs (Console \u2192 Open Logs "
        "Folder).",
        kind_label(kind), hex_code(code), line);
  }
  // Read only now, when no earlier case has answered, so successes, stops and panics cost no file
  // access.
  const std::string tail = crash_log_tail(context.data_dir, context.core_folder, context.now);
  return message_for_exit(kind, code, evidence_text(tail, outcome.fatal_lines));
}

}  // namespace velmo
