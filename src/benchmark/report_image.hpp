// Saving the report image the page drew: where the player chooses, replacing a file there whole.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "main/error.hpp"
#include "main/events.hpp"

namespace velmo::benchmark {

inline constexpr std::size_t kMaxReportImageBytes = 16 * 1024 * 1024;

// At least the eight signature bytes of a PNG, at most 16 MiB; nothing else is examined.
bool is_report_image(std::span<const std::uint8_t> bytes);
// A dialog's answer as a path: a plain path as it is, a file: URL decoded.
Result<std::string> path_from_dialog_answer(std::string_view answer);
// Asks where to save and writes the bytes there; false when the player cancelled.
Result<bool> save_report_png(const App& app, std::span<const std::uint8_t> bytes);

}  // namespace velmo::benchmark
