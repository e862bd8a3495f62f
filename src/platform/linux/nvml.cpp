// NVIDIA's management library, loaded at run time: a PC without NVIDIA's driver has no such
// library, and the launcher must start there all the same. Only the few calls the probe needs,
// declared as the library exports them.
#include <dlfcn.h>

#include <memory>

#include "platform/linux/hardware_sources.hpp"

namespace velmo::platform::linux_gpu {
namespace {

using NvmlReturn = int;  // 0: success
using NvmlDevice = void*;
struct NvmlMemory {
  unsigned long long total, free, used;
};

class Nvml {
 public:
  Nvml() {
    lib_ = ::dlopen("libnvidia-ml.so.1", RTLD_NOW | RTLD_LOCAL);
    if (lib_ == nullptr) return;
    init_ = reinterpret_cast<NvmlReturn (*)()>(::dlsym(lib_, "nvmlInit_v2"));
    shutdown_ = reinterpret_cast<NvmlReturn (*)()>(::dlsym(lib_, "nvmlShutdown"));
    by_bus_id_ = reinterpret_cast<NvmlReturn (*)(const char*, NvmlDevice*)>(
        ::dlsym(lib_, "nvmlDeviceGetHandleByPciBusId_v2"));
    memory_ = reinterpret_cast<NvmlReturn (*)(NvmlDevice, NvmlMemory*)>(
        ::dlsym(lib_, "nvmlDeviceGetMemoryInfo"));
    ready_ = init_ && shutdown_ && by_bus_id_ && memory_ && init_() == 0;
  }
  ~Nvml() {
    if (ready_) shutdown_();
    if (lib_ != nullptr) ::dlclose(lib_);
  }
  Nvml(const Nvml&) = delete;
  Nvml& operator=(const Nvml&) = delete;

  std::optional<std::uint64_t> total_memory(const std::string& pci_address) const {
    if (!ready_) return std::nullopt;
    NvmlDevice device = nullptr;
    NvmlMemory m{};
    if (by_bus_id_(pci_address.c_str(), &device) != 0 || memory_(device, &m) != 0) return std::nullopt;
    return m.total;
  }

 private:
  void* lib_ = nullptr;
  bool ready_ = false;
  NvmlReturn (*init_)() = nullptr;
  NvmlReturn (*shutdown_)() = nullptr;
  NvmlReturn (*by_bus_id_)(const char*, NvmlDevice*) = nullptr;
  NvmlReturn (*memory_)(NvmlDevice, NvmlMemory*) = nullptr;
};

}  // namespace

std::function<std::optional<std::uint64_t>(const std::string&)> nvml_memory_reader() {
  // Loaded on the first question, released with the reader.
  auto nvml = std::make_shared<std::unique_ptr<Nvml>>();
  return [nvml](const std::string& pci_address) {
    if (!*nvml) *nvml = std::make_unique<Nvml>();
    return (*nvml)->total_memory(pci_address);
  };
}

}  // namespace velmo::platform::linux_gpu
