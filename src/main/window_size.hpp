// The main window's size, fitted to the monitor it opens on.
#pragma once

#include <optional>

#include "platform/window.hpp"

namespace velmo {

struct LogicalSize {
  double width = 0;
  double height = 0;
  bool operator==(const LogicalSize&) const = default;
};

// 72 % by 80 % of the monitor's logical size, clamped to 1040..1600 by 700..1060, and never
// larger than the monitor itself. Not rounded: the shell converts to its own pixels.
LogicalSize main_window_size(const platform::Monitor& monitor);

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

// A logical size in the whole units a window toolkit takes, rounded to the nearest unit.
PixelSize to_whole_units(const LogicalSize& size);

}  // namespace velmo
