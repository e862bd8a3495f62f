/*
 * Pins the arithmetic behind the main window: how a monitor's pixels and scale give a logical
 * size, how that size becomes whole units, and which edge a pointer position grabs. Everything
 * goes in and out as plain numbers, so no case needs a real window or monitor.
 */
#include "main/window_size.hpp"

#include <gtest/gtest.h>

namespace velmo {
namespace {

TEST(WindowSize, FitsTheMonitor) {
  struct Case {
    platform::Monitor monitor;
    LogicalSize expected;
  };
  // The expected sizes fit 72% of the logical width and 80% of the logical height, clamped per
  // axis. At scale 1.5 the second row gives 921.6 by 576, which rises to 1040 by 700.
  const Case cases[] = {
      {{1920, 1080, 1.0}, {1382.4, 864}},
      {{1920, 1080, 1.5}, {1040, 700}},   // 1280 by 720 logical: the lower clamps
      {{1024, 640, 1.0}, {1024, 640}},    // smaller than the lower clamps: capped to the monitor
      {{3840, 2160, 1.0}, {1600, 1060}},  // the upper clamps
      {{3840, 2160, 2.0}, {1382.4, 864}},
      {{960, 540, 0.25}, {1382.4, 864}},  // a scale below 0.5 counts as 0.5: 1920 by 1080
      {{1400, 2560, 1.0}, {1040, 1060}},  // portrait: each axis on its own
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.monitor.width_px << "x" << c.monitor.height_px << "@"
                                    << c.monitor.scale);
    LogicalSize got = main_window_size(c.monitor);
    EXPECT_DOUBLE_EQ(got.width, c.expected.width);
    EXPECT_DOUBLE_EQ(got.height, c.expected.height);
  }
}

TEST(WindowSize, WholeUnitsRoundToNearest) {
  EXPECT_EQ(to_whole_units({1382.4, 864}), (PixelSize{1382, 864}));
  // A half goes up: 1040.5 becomes 1041.
  EXPECT_EQ(to_whole_units({1040.5, 699.6}), (PixelSize{1041, 700}));
}

}  // namespace
}  // namespace velmo

namespace velmo {
namespace {

TEST(WindowSize, ResizeBorderLiesAlongTheEdges) {
  struct Case {
    double x, y;
    std::optional<ResizeEdge> edge;
  };
  // The border is 5 units deep: x = 4 and x = 995 hit, 5 and 994.9 do not.
  const Case cases[] = {
      {0, 0, ResizeEdge::north_west},   {999, 0, ResizeEdge::north_east},
      {0, 699, ResizeEdge::south_west}, {999, 699, ResizeEdge::south_east},
      {500, 4.9, ResizeEdge::north},    {500, 695, ResizeEdge::south},
      {4, 300, ResizeEdge::west},       {995, 300, ResizeEdge::east},
      {5, 5, std::nullopt},             {994.9, 694.9, std::nullopt},
      {500, 300, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resize_edge_at(c.x, c.y, 1000, 700), c.edge) << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace velmo
