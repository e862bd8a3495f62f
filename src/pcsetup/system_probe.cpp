/*
 * Gathers the machine's adapters and memory into one SystemProbe and works out the shader heap
 * size to ask for. probe_system supplies the live values, while probe_system_from does the
 * choosing from its arguments alone. The heap functions all end in nv_heap_size_mib, which keeps
 * the size rule in one place.
 */
#include "pcsetup/system_probe.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "main/hardware_probe.hpp"
#include "platform/memory.hpp"
#include "process/gpu_preference.hpp"

namespace velmo::pcsetup {
namespace {

constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

// from_chars stops at the first character that is no digit, so the end is compared to refuse text
// such as "16b".
bool parse_number(std::string_view text, std::uint32_t& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

std::optional<std::pair<std::uint32_t, std::uint32_t>> nvidia_driver_parts(
    const platform::GpuAdapter& adapter) {
  if (adapter.driver_version) {
    std::uint64_t low = *adapter.driver_version & 0xFFFFFFFFull;
    std::uint32_t c = static_cast<std::uint32_t>(low >> 16);
    std::uint32_t d = static_cast<std::uint32_t>(low & 0xFFFF);
    // For 32.0.15.7216 c is 15 and d is 7216: 5 * 10000 + 7216 = 57216, split into 572 and 16.
    std::uint32_t n = (c % 10) * 10000 + d;
    return std::pair{n / 100, n % 100};
  }
  if (adapter.driver_text) {
    std::string_view text = *adapter.driver_text;
    size_t dot = text.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    std::string_view minor = text.substr(dot + 1);
    // Without a second dot find gives npos and the whole rest is kept; "550.54.14" gives 550 and
    // 54.
    minor = minor.substr(0, minor.find('.'));
    std::uint32_t ma = 0, mi = 0;
    if (!parse_number(text.substr(0, dot), ma) || !parse_number(minor, mi)) return std::nullopt;
    return std::pair{ma, mi};
  }
  return std::nullopt;
}

SystemProbe probe_system_from(const std::vector<platform::GpuAdapter>& adapters,
                              std::optional<std::uint64_t> ram_bytes) {
  SystemProbe probe;
  const platform::GpuAdapter* first = nullptr;
  for (const auto& a : adapters) {
    if (!counts_as_gpu(a)) continue;
    if (!first) first = &a;
    ++probe.adapter_count;
  }
  if (first) {
    probe.gpu = adapter_name(*first);
    probe.vendor_id = first->vendor_id;
    // An unknown memory size becomes 0 here, the same as a true zero.
    probe.vram_gib = static_cast<double>(first->dedicated_video_memory.value_or(0)) / kGiB;
    if (first->vendor_id == kVendorNvidia) {
      if (auto parts = nvidia_driver_parts(*first)) {
        probe.nv_driver_known = true;
        probe.nv_driver_major = parts->first;
        probe.nv_driver_minor = parts->second;
      }
    }
  }
  if (ram_bytes) probe.ram_gib = static_cast<double>(*ram_bytes) / kGiB;
  return probe;
}

SystemProbe probe_system() {
  return probe_system_from(platform::graphics_adapters(), platform::physical_memory_bytes());
}

std::uint32_t nv_heap_mib_for_bytes(std::optional<std::uint64_t> vram_bytes) {
  HardwareInfo hardware;
  hardware.vram_bytes = vram_bytes;
  return nv_heap_size_mib(hardware);
}

std::uint32_t nv_heap_mib_for_gib(double vram_gib) {
  // The negated test also catches NaN, which "vram_gib <= 0" would let through to the cast.
  if (!(vram_gib > 0)) return nv_heap_mib_for_bytes(0);
  double bytes = vram_gib * kGiB;
  // The greatest 64-bit value rounds up to 2^64 as a double, so the test below needs >=: casting
  // 2^64 itself back would be undefined.
  constexpr double kMax = static_cast<double>(std::numeric_limits<std::uint64_t>::max());
  return nv_heap_mib_for_bytes(bytes >= kMax ? std::numeric_limits<std::uint64_t>::max()
                                             : static_cast<std::uint64_t>(bytes));
}

std::uint32_t nv_heap_mib() { return nv_heap_size_mib(probe_hardware()); }

std::string console_label(std::string_view value) {
  if (value == "series-s") return "Series S";
  if (value == "series-x") return "Series X";
  return std::string(value);
}

}  // namespace velmo::pcsetup
