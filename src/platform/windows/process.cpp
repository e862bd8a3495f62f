#include "platform/process.hpp"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/windows/text.hpp"
#include "platform/windows/win_environment.hpp"
#include "platform/windows/win_process.hpp"

namespace velmo::platform {
namespace {

using win::Handle;

// Inheritable handles exist only while one start runs, so that two starts on different threads
// never hand each other's pipe ends to their children (a pipe would then never reach its end).
std::mutex& start_mutex() {
  static std::mutex m;
  return m;
}

Handle open_null(bool write) {
  SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, FALSE};
  return Handle(CreateFileW(L"NUL", write ? GENERIC_WRITE : GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr));
}

// A file the child writes its output to, created or emptied.
Handle open_output_file(const std::filesystem::path& path) {
  SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, FALSE};
  return Handle(CreateFileW(path.c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool make_pipe(Handle& read_end, Handle& write_end) {
  SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, FALSE};
  HANDLE r = nullptr, w = nullptr;
  if (!CreatePipe(&r, &w, &sa, 0)) return false;
  read_end = Handle(r);
  write_end = Handle(w);
  return true;
}

bool same_name(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The launcher's environment with the changes applied, names compared as Windows does.
std::wstring environment_block(const std::vector<EnvChange>& changes) {
  std::vector<std::wstring> entries = win::environment_entries();
  for (const auto& change : changes) {
    std::wstring name = win::widen(change.name);
    std::erase_if(entries, [&](const std::wstring& e) { return same_name(win::entry_name(e), name); });
    if (change.value) entries.push_back(name + L"=" + win::widen(*change.value));
  }
  std::stable_sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
    auto na = win::entry_name(a), nb = win::entry_name(b);
    return CompareStringOrdinal(na.data(), static_cast<int>(na.size()), nb.data(),
                                static_cast<int>(nb.size()), TRUE) == CSTR_LESS_THAN;
  });
  std::wstring block;
  for (const auto& e : entries) {
    block += e;
    block.push_back(L'\0');
  }
  if (entries.empty()) block.push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

struct StartRequest {
  const wchar_t* application = nullptr;  // none: the first word of the command line, searched
  std::wstring command_line;
  const wchar_t* working_dir = nullptr;
  const std::wstring* environment = nullptr;
  HANDLE std_in = nullptr, std_out = nullptr, std_err = nullptr;
  bool suspended = false;
};

// The child's three standard handles are the only ones it inherits.
bool create_process(StartRequest& req, PROCESS_INFORMATION& pi) {
  std::lock_guard lock(start_mutex());
  HANDLE given[] = {req.std_in, req.std_out, req.std_err};
  std::vector<HANDLE> inherit;
  for (HANDLE h : given) {
    if (std::find(inherit.begin(), inherit.end(), h) == inherit.end()) inherit.push_back(h);
  }
  for (HANDLE h : inherit) SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof(si);
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = req.std_in;
  si.StartupInfo.hStdOutput = req.std_out;
  si.StartupInfo.hStdError = req.std_err;

  DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT;
  if (req.suspended) flags |= CREATE_SUSPENDED;
  std::vector<char> attr_storage;
  SIZE_T attr_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &attr_size);
  if (attr_size != 0) {
    attr_storage.resize(attr_size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attr_storage.data());
    if (InitializeProcThreadAttributeList(list, 1, 0, &attr_size)) {
      if (UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit.data(),
                                    inherit.size() * sizeof(HANDLE), nullptr, nullptr)) {
        si.lpAttributeList = list;
        si.StartupInfo.cb = sizeof(STARTUPINFOEXW);
        flags |= EXTENDED_STARTUPINFO_PRESENT;
      } else {
        DeleteProcThreadAttributeList(list);
      }
    }
  }
  if ((flags & EXTENDED_STARTUPINFO_PRESENT) == 0) si.StartupInfo.cb = sizeof(STARTUPINFOW);

  std::wstring line = req.command_line;  // CreateProcessW may write into it
  BOOL ok = CreateProcessW(req.application, line.data(), nullptr, nullptr, TRUE, flags,
                           req.environment ? const_cast<wchar_t*>(req.environment->data()) : nullptr,
                           req.working_dir, &si.StartupInfo, &pi);
  DWORD err = GetLastError();
  if (si.lpAttributeList != nullptr) DeleteProcThreadAttributeList(si.lpAttributeList);
  for (HANDLE h : inherit) SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
  SetLastError(err);
  return ok != FALSE;
}

}  // namespace

struct PipeReader::Impl {
  Handle h;
  unsigned long last_error = 0;
};
struct PipeWriter::Impl {
  Handle h;
};

PipeReader::PipeReader() = default;
PipeReader::~PipeReader() = default;
PipeReader::PipeReader(PipeReader&&) noexcept = default;
PipeReader& PipeReader::operator=(PipeReader&&) noexcept = default;
bool PipeReader::is_open() const { return impl_ && impl_->h; }
void PipeReader::close() { impl_.reset(); }

std::ptrdiff_t PipeReader::read(std::span<std::byte> buffer) {
  if (!is_open()) return -1;
  if (buffer.empty()) return 0;
  DWORD want = static_cast<DWORD>(std::min<size_t>(buffer.size(), 1u << 30));
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(impl_->h.get(), buffer.data(), want, &got, nullptr)) {
      // The writer closing its end is the end of the stream.
      DWORD err = GetLastError();
      if (err == ERROR_BROKEN_PIPE) return 0;
      impl_->last_error = err;
      return -1;
    }
    // A zero-byte write on the other side arrives as an empty read; it is not the end.
    if (got > 0) return static_cast<std::ptrdiff_t>(got);
  }
}

// Windows has no signal for a broken pipe: the write fails with ERROR_NO_DATA.
void ignore_broken_pipes() {}

int PipeReader::last_error_code() const {
  return impl_ ? static_cast<int>(impl_->last_error) : ERROR_INVALID_HANDLE;
}

PipeWriter::PipeWriter() = default;
PipeWriter::~PipeWriter() = default;
PipeWriter::PipeWriter(PipeWriter&&) noexcept = default;
PipeWriter& PipeWriter::operator=(PipeWriter&&) noexcept = default;
bool PipeWriter::is_open() const { return impl_ && impl_->h; }
void PipeWriter::close() { impl_.reset(); }

bool PipeWriter::write_all(std::span<const std::byte> bytes) {
  if (!is_open()) return false;
  while (!bytes.empty()) {
    DWORD n = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD wrote = 0;
    if (!WriteFile(impl_->h.get(), bytes.data(), n, &wrote, nullptr)) return false;
    bytes = bytes.subspan(wrote);
  }
  return true;
}

struct Child::Impl {
  Handle process;
  Handle job;  // the child and everything it starts; none when the system refused one
  DWORD pid = 0;
  PipeReader out, err;
  PipeWriter in;
  bool terminated = false;
};

Child::Child() = default;
Child::~Child() = default;
Child::Child(Child&&) noexcept = default;
Child& Child::operator=(Child&&) noexcept = default;

namespace {

// The child's ends of its standard streams, and the launcher's ends of its pipes.
struct StdHandles {
  Handle in_child, out_child, err_child;
  Handle in_parent, out_parent, err_parent;

  bool open(const ChildSpec& spec) {
    if (spec.pipe_stdin) {
      if (!make_pipe(in_child, in_parent)) return false;
    } else {
      in_child = open_null(false);
      if (!in_child) return false;
    }
    if (spec.output_files) {
      out_child = open_output_file(spec.output_files->out);
      if (!out_child) return false;
      err_child = open_output_file(spec.output_files->err);
      return static_cast<bool>(err_child);
    }
    if (spec.capture_output) {
      if (!make_pipe(out_parent, out_child)) return false;
      if (spec.discard_stderr) {
        err_child = open_null(true);
        return static_cast<bool>(err_child);
      }
      return make_pipe(err_parent, err_child);
    }
    out_child = open_null(true);
    return static_cast<bool>(out_child);
  }
};

// Starts the child that `spec` describes with its initial thread suspended. False with the
// system's error in GetLastError.
bool create_suspended(const ChildSpec& spec, StdHandles& handles, PROCESS_INFORMATION& pi) {
  std::wstring program = spec.program.native();
  StartRequest req;
  // A bare name goes through the system's own program search.
  std::wstring application;
  if (spec.program.has_parent_path()) {
    application = program;
    req.application = application.c_str();
  }
  req.command_line = win::command_line(program, spec.args);
  std::wstring cwd;
  if (spec.working_dir) {
    cwd = spec.working_dir->native();
    req.working_dir = cwd.c_str();
  }
  std::wstring env;
  if (!spec.env.empty()) {
    env = environment_block(spec.env);
    req.environment = &env;
  }
  req.std_in = handles.in_child.get();
  req.std_out = handles.out_child.get();
  req.std_err = handles.err_child ? handles.err_child.get() : handles.out_child.get();
  req.suspended = true;
  return create_process(req, pi);
}

}  // namespace

bool Child::spawn(const ChildSpec& spec, Child& out, int& error_code, std::string& error_text) {
  auto fail = [&](DWORD code) {
    error_code = static_cast<int>(code);
    error_text = win::error_text(code);
    return false;
  };

  auto impl = std::make_unique<Impl>();
  StdHandles handles;
  if (!handles.open(spec)) return fail(GetLastError());
  PROCESS_INFORMATION pi{};
  if (!create_suspended(spec, handles, pi)) return fail(GetLastError());
  Handle thread(pi.hThread);
  impl->process = Handle(pi.hProcess);
  impl->pid = pi.dwProcessId;

  // Started suspended so that it cannot start anything outside the job before it is in it.
  impl->job = Handle(CreateJobObjectW(nullptr, nullptr));
  if (impl->job && !AssignProcessToJobObject(impl->job.get(), impl->process.get())) {
    impl->job.reset();
  }
  ResumeThread(thread.get());

  if (handles.out_parent) {
    impl->out.impl_ = std::make_unique<PipeReader::Impl>();
    impl->out.impl_->h = std::move(handles.out_parent);
  }
  if (handles.err_parent) {
    impl->err.impl_ = std::make_unique<PipeReader::Impl>();
    impl->err.impl_->h = std::move(handles.err_parent);
  }
  if (handles.in_parent) {
    impl->in.impl_ = std::make_unique<PipeWriter::Impl>();
    impl->in.impl_->h = std::move(handles.in_parent);
  }
  out.impl_ = std::move(impl);
  return true;
}

std::uint32_t Child::id() const { return impl_ ? impl_->pid : 0; }
PipeReader Child::take_stdout() { return impl_ ? std::move(impl_->out) : PipeReader(); }
PipeReader Child::take_stderr() { return impl_ ? std::move(impl_->err) : PipeReader(); }
PipeWriter Child::take_stdin() { return impl_ ? std::move(impl_->in) : PipeWriter(); }

namespace {
bool read_exit(HANDLE process, bool terminated, ExitStatus& status) {
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code)) return false;
  status.code = code;
  status.terminated_by_launcher = terminated;
  return true;
}
}  // namespace

bool Child::try_wait(std::optional<ExitStatus>& status, int& error_code) {
  status.reset();
  if (!impl_ || !impl_->process) {
    error_code = ERROR_INVALID_HANDLE;
    return false;
  }
  DWORD w = WaitForSingleObject(impl_->process.get(), 0);
  if (w == WAIT_TIMEOUT) return true;
  ExitStatus s;
  if (w != WAIT_OBJECT_0 || !read_exit(impl_->process.get(), impl_->terminated, s)) {
    error_code = static_cast<int>(GetLastError());
    return false;
  }
  status = s;
  return true;
}

std::optional<ExitStatus> Child::wait() {
  if (!impl_ || !impl_->process) return std::nullopt;
  ExitStatus s;
  if (WaitForSingleObject(impl_->process.get(), INFINITE) != WAIT_OBJECT_0 ||
      !read_exit(impl_->process.get(), impl_->terminated, s)) {
    return std::nullopt;
  }
  return s;
}

int Child::terminate() {
  if (!impl_ || !impl_->process) return ERROR_INVALID_HANDLE;
  HANDLE process = impl_->process.get();
  if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return 0;
  BOOL ok = impl_->job ? TerminateJobObject(impl_->job.get(), 1) : TerminateProcess(process, 1);
  if (!ok) {
    DWORD err = GetLastError();
    // Access is refused for a process that has ended meanwhile.
    if (err == ERROR_ACCESS_DENIED && WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return 0;
    return static_cast<int>(err);
  }
  impl_->terminated = true;
  return 0;
}

namespace win {

bool start_suspended(const ChildSpec& spec, PROCESS_INFORMATION& pi) {
  ChildSpec own = spec;
  own.pipe_stdin = false;
  own.capture_output = false;
  StdHandles handles;
  return handles.open(own) && create_suspended(own, handles, pi);
}

int start_detached(const std::wstring& application, const std::wstring& command_line,
                   const wchar_t* working_dir) {
  Handle in = open_null(false), out = open_null(true);
  StartRequest req;
  req.application = application.c_str();
  req.command_line = command_line;
  req.working_dir = working_dir;
  req.std_in = in.get();
  req.std_out = out.get();
  req.std_err = out.get();
  PROCESS_INFORMATION pi{};
  if (!in || !out || !create_process(req, pi)) return static_cast<int>(GetLastError());
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return 0;
}

}  // namespace win
}  // namespace velmo::platform
