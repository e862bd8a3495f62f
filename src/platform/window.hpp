// Queries about the launcher's own window. A window is the shell's native handle, untyped here.
#pragma once

#include <optional>
#include <string>

namespace velmo::platform {

using NativeWindow = void*;

struct Monitor {
  double width_px = 0;   // physical pixels
  double height_px = 0;  // physical pixels
  double scale = 1.0;
};

// The monitor the window is on, or nothing when none is reported.
std::optional<Monitor> current_monitor(NativeWindow window);

// Whether the window, or the window owning it, is the one in front. Error text on failure.
bool is_foreground(NativeWindow window, std::string& error);

}  // namespace velmo::platform
