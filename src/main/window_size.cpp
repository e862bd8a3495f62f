/*
 * Works out the main window's size for a monitor and which resize edge lies under a point. Each
 * function computes from its arguments alone, so no order of calls matters.
 */
#include "main/window_size.hpp"

#include <algorithm>
#include <cmath>

namespace velmo {

LogicalSize main_window_size(const platform::Monitor& monitor) {
  // A monitor that reports a tiny or broken scale would otherwise give an enormous window.
  double scale = std::max(monitor.scale, 0.5);
  double w = monitor.width_px / scale;
  double h = monitor.height_px / scale;
  // The outer min comes last, so a small monitor beats the lower clamp: 1366 px at scale 1.5 is
  // 910.7 units wide, 72 % of that is raised to 1040, then cut back to 910.7.
  return {std::min(std::clamp(0.72 * w, 1040.0, 1600.0), w),
          std::min(std::clamp(0.80 * h, 700.0, 1060.0), h)};
}

PixelSize to_whole_units(const LogicalSize& size) {
  return {static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height))};
}

}  // namespace velmo

namespace velmo {

std::optional<ResizeEdge> resize_edge_at(double x, double y, int width, int height, int border) {
  bool west = x < border, east = x >= width - border;
  bool north = y < border, south = y >= height - border;
  // Corners are tested first, since a corner point also satisfies both of its single edges.
  if (north && west) return ResizeEdge::north_west;
  if (north && east) return ResizeEdge::north_east;
  if (south && west) return ResizeEdge::south_west;
  if (south && east) return ResizeEdge::south_east;
  if (north) return ResizeEdge::north;
  if (south) return ResizeEdge::south;
  if (west) return ResizeEdge::west;
  if (east) return ResizeEdge::east;
  return std::nullopt;
}

}  // namespace velmo
