#include "main/window_size.hpp"

#include <algorithm>
#include <cmath>

namespace velmo {

LogicalSize main_window_size(const platform::Monitor& monitor) {
  // A monitor that reports a tiny or broken scale would otherwise give an enormous window.
  double scale = std::max(monitor.scale, 0.5);
  double w = monitor.width_px / scale;
  double h = monitor.height_px / scale;
  return {std::min(std::clamp(0.72 * w, 1040.0, 1600.0), w),
          std::min(std::clamp(0.80 * h, 700.0, 1060.0), h)};
}

PixelSize to_whole_units(const LogicalSize& size) {
  return {static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height))};
}

}  // namespace velmo
