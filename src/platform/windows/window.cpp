#include "platform/window.hpp"

#include <windows.h>
#include <shellscalingapi.h>

namespace velmo::platform {

std::optional<Monitor> current_monitor(NativeWindow window) {
  auto hwnd = static_cast<HWND>(window);
  if (hwnd == nullptr || !IsWindow(hwnd)) return std::nullopt;
  HMONITOR monitor = MonitorFromWindow(hwnd, MONITOR_DEFAULTTONULL);
  if (monitor == nullptr) return std::nullopt;
  MONITORINFOEXW info{};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(monitor, &info)) return std::nullopt;

  Monitor m;
  // The display mode is in physical pixels whatever this process's DPI awareness; the monitor
  // rectangle is scaled for a process that is not aware.
  DEVMODEW mode{};
  mode.dmSize = sizeof(mode);
  if (EnumDisplaySettingsW(info.szDevice, ENUM_CURRENT_SETTINGS, &mode) && mode.dmPelsWidth > 0) {
    m.width_px = mode.dmPelsWidth;
    m.height_px = mode.dmPelsHeight;
  } else {
    m.width_px = info.rcMonitor.right - info.rcMonitor.left;
    m.height_px = info.rcMonitor.bottom - info.rcMonitor.top;
  }
  UINT dpi_x = 0, dpi_y = 0;
  if (SUCCEEDED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) && dpi_x > 0) {
    m.scale = dpi_x / 96.0;
  }
  return m;
}

bool is_foreground(NativeWindow window, std::string& error) {
  auto hwnd = static_cast<HWND>(window);
  if (hwnd == nullptr) {
    error = "The window has no native handle";
    return false;
  }
  HWND front = GetForegroundWindow();
  if (front == nullptr) return false;
  // A dialog the window owns counts as the window itself.
  return front == hwnd || GetAncestor(front, GA_ROOTOWNER) == hwnd;
}

}  // namespace velmo::platform
