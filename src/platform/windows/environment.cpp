#include "platform/environment.hpp"

#include <windows.h>
#include <process.h>

#include <bit>

#include "platform/windows/text.hpp"

namespace velmo::platform {

// The process's own environment block, which children inherit; the C runtime's copy is not used.
std::optional<std::string> get_env(const std::string& name) {
  std::wstring wname = win::widen(name);
  std::wstring value(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(wname.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();  // set, and empty
    }
    if (n < value.size()) {
      value.resize(n);
      return win::narrow(value);
    }
    value.resize(n);
  }
}

void set_env(const std::string& name, const std::string& value) {
  SetEnvironmentVariableW(win::widen(name).c_str(), win::widen(value).c_str());
}

void unset_env(const std::string& name) {
  SetEnvironmentVariableW(win::widen(name).c_str(), nullptr);
}

std::optional<std::filesystem::path> executable_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::nullopt;
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    if (buffer.size() >= 32768) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

std::uint64_t logical_processors() {
  // The affinity mask speaks for one processor group only; a process on a larger machine may
  // use every group's processors.
  if (GetActiveProcessorGroupCount() > 1) {
    DWORD all = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    if (all > 0) return all;
  }
  DWORD_PTR process_mask = 0, system_mask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) &&
      process_mask != 0) {
    return static_cast<std::uint64_t>(std::popcount(static_cast<std::uint64_t>(process_mask)));
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors;
}

namespace {
struct ThreadStart {
  void (*fn)(void*);
  void* arg;
};
unsigned __stdcall thread_entry(void* p) {
  auto* start = static_cast<ThreadStart*>(p);
  start->fn(start->arg);
  return 0;
}
}  // namespace

bool run_on_thread_with_stack(std::size_t stack_bytes, void (*fn)(void*), void* arg) {
  ThreadStart start{fn, arg};
  // The size is the stack's reservation, not its first commitment.
  uintptr_t h = _beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), thread_entry, &start,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (h == 0) return false;
  WaitForSingleObject(reinterpret_cast<HANDLE>(h), INFINITE);
  CloseHandle(reinterpret_cast<HANDLE>(h));
  return true;
}

}  // namespace velmo::platform
