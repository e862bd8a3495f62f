#include "platform/window.hpp"

#include <windows.h>

#include <gtest/gtest.h>

namespace velmo::platform {
namespace {

// The windows are made once: under Wine every window shown and destroyed costs seconds.
class WindowQueries : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VelmoWindowTest";
    RegisterClassW(&wc);
    main_ = make(L"main", WS_OVERLAPPEDWINDOW, nullptr);
    owned_ = make(L"dialog", WS_POPUP | WS_CAPTION, main_);
    other_ = make(L"other", WS_OVERLAPPEDWINDOW, nullptr);
  }
  static void TearDownTestSuite() {
    for (HWND w : {owned_, other_, main_}) DestroyWindow(w);
  }

  static HWND make(const wchar_t* title, DWORD style, HWND owner) {
    HWND w = CreateWindowExW(0, L"VelmoWindowTest", title, style | WS_VISIBLE, 10, 10, 300, 200,
                             owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    EXPECT_NE(w, nullptr);
    return w;
  }

  // Brings a window to the front; false where this session has no foreground to give.
  static bool bring_to_front(HWND w) {
    SetForegroundWindow(w);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    return GetForegroundWindow() == w;
  }

  static inline HWND main_ = nullptr, owned_ = nullptr, other_ = nullptr;
};

TEST_F(WindowQueries, TheWindowOrADialogItOwnsIsInFront) {
  std::string error;
  if (!bring_to_front(main_)) GTEST_SKIP() << "this session gives no window the foreground";
  EXPECT_TRUE(is_foreground(main_, error)) << error;
  EXPECT_FALSE(is_foreground(other_, error));

  ASSERT_TRUE(bring_to_front(owned_));
  EXPECT_TRUE(is_foreground(main_, error));
  EXPECT_FALSE(is_foreground(other_, error));

  ASSERT_TRUE(bring_to_front(other_));
  EXPECT_FALSE(is_foreground(main_, error));
  EXPECT_TRUE(is_foreground(other_, error));
}

TEST_F(WindowQueries, NoHandleIsAnErrorAndTheMonitorIsMeasured) {
  std::string error;
  EXPECT_FALSE(is_foreground(nullptr, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(current_monitor(nullptr), std::nullopt);

  auto m = current_monitor(main_);
  ASSERT_TRUE(m.has_value());
  EXPECT_GT(m->width_px, 0);
  EXPECT_GT(m->height_px, 0);
  EXPECT_GT(m->scale, 0);
}

}  // namespace
}  // namespace velmo::platform
