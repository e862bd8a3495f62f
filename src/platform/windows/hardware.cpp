#include "platform/hardware.hpp"

#include "platform/windows/dxgi_adapters.hpp"
#include "platform/windows/text.hpp"

namespace velmo::platform {
namespace {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T** out() {
    reset();
    return &p_;
  }
  void** out_void() { return reinterpret_cast<void**>(out()); }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() {
    if (p_ != nullptr) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

std::optional<GpuAdapter> describe(IDXGIAdapter1* adapter) {
  DXGI_ADAPTER_DESC1 desc{};
  if (FAILED(adapter->GetDesc1(&desc))) return std::nullopt;
  std::wstring_view name(desc.Description, sizeof(desc.Description) / sizeof(desc.Description[0]));
  // The text ends at its first NUL: the rest of the buffer need not be zeroed.
  name = name.substr(0, name.find(L'\0'));

  GpuAdapter a;
  a.description = win::narrow(name);
  a.vendor_id = desc.VendorId;
  a.device_id = desc.DeviceId;
  a.dedicated_video_memory = desc.DedicatedVideoMemory;
  a.software = (desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) != 0;
  LARGE_INTEGER version{};
  if (SUCCEEDED(adapter->CheckInterfaceSupport(__uuidof(IDXGIDevice), &version))) {
    a.driver_version = static_cast<std::uint64_t>(version.QuadPart);
  }
  return a;
}

}  // namespace

namespace win {

std::vector<GpuAdapter> adapters_from(const EnumAdapter& enumerate) {
  std::vector<GpuAdapter> adapters;
  // The first index the system refuses ends the list.
  for (UINT i = 0;; ++i) {
    ComPtr<IDXGIAdapter1> adapter;
    HRESULT hr = enumerate(i, adapter.out());
    if (FAILED(hr) || !adapter) break;
    if (auto a = describe(adapter.get())) adapters.push_back(std::move(*a));
  }
  return adapters;
}

}  // namespace win

std::vector<GpuAdapter> graphics_adapters() {
  ComPtr<IDXGIFactory1> factory;
  if (FAILED(CreateDXGIFactory1(__uuidof(IDXGIFactory1), factory.out_void()))) return {};
  ComPtr<IDXGIFactory6> factory6;
  if (FAILED(factory->QueryInterface(__uuidof(IDXGIFactory6), factory6.out_void()))) {
    factory6.reset();
  }
  return win::adapters_from([&](UINT i, IDXGIAdapter1** out) {
    return factory6 ? factory6->EnumAdapterByGpuPreference(i, DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE,
                                                           __uuidof(IDXGIAdapter1),
                                                           reinterpret_cast<void**>(out))
                    : factory->EnumAdapters1(i, out);
  });
}

std::optional<OsVersion> os_version() {
  // RtlGetVersion tells the true version; GetVersionEx answers what the manifest claims.
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return std::nullopt;
  auto fn = reinterpret_cast<RtlGetVersionFn>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
  if (fn == nullptr) return std::nullopt;
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (fn(&info) != 0) return std::nullopt;
  OsVersion v;
  v.family = "Windows";
  v.major = info.dwMajorVersion;
  v.minor = info.dwMinorVersion;
  v.build = info.dwBuildNumber;
  return v;
}

}  // namespace velmo::platform
