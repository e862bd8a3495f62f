// The adapters DXGI lists, read over an enumeration the caller gives: the system's factory in
// production, none or a failing one in tests.
#pragma once

#include <windows.h>
#include <dxgi1_6.h>

#include <functional>
#include <vector>

#include "platform/hardware.hpp"

namespace velmo::platform::win {

// Gives the adapter at an index, as IDXGIFactory1::EnumAdapters1 does; the caller releases it.
using EnumAdapter = std::function<HRESULT(UINT index, IDXGIAdapter1** out)>;

// Asks for index 0, 1, ... until the enumeration fails or gives no adapter.
std::vector<GpuAdapter> adapters_from(const EnumAdapter& enumerate);

}  // namespace velmo::platform::win
