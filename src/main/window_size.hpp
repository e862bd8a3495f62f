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

namespace velmo {

// The frameless window's resize border: where a press starts a resize instead of reaching the
// page. Compass names, as window toolkits number them.
enum class ResizeEdge { north_west, north, north_east, west, east, south_west, south, south_east };

inline constexpr int kResizeBorder = 5;

// The edge under a point of a window of that size, or nothing inside the border.
std::optional<ResizeEdge> resize_edge_at(double x, double y, int width, int height,
                                         int border = kResizeBorder);

}  // namespace velmo
