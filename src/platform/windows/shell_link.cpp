/*
 * Writes a Windows shortcut file through the shell's COM objects. COM is started for the call, the
 * link object is filled in and then saved through its IPersistFile interface, and the first step
 * that fails decides the returned error. A default FileError means success.
 */
#include "platform/shell_link.hpp"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "platform/windows/text.hpp"

namespace velmo::platform {
namespace {

// The step that failed and the system's words, as the launcher's error chains read.
FileError step_failed(const char* step, HRESULT hr) {
  return FileError{static_cast<int>(hr), std::string(step) + ": " + win::error_text(static_cast<unsigned long>(hr))};
}

template <class T>
struct Released {
  // Filled through its address by the COM calls; the reference received there is the one released.
  T* p = nullptr;
  ~Released() {
    if (p != nullptr) p->Release();
  }
};

}  // namespace

// The suffix is appended and no extension is replaced: "Game 1.5" becomes "Game 1.5.lnk".
std::filesystem::path shortcut_file_name(std::string_view name) { return std::string(name) + ".lnk"; }

FileError write_shell_link(const std::filesystem::path& link, const std::filesystem::path& target,
                           const std::filesystem::path& working_folder,
                           const std::filesystem::path& icon) {
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  // S_FALSE, COM already started on this thread, passes as success and still needs its
  // CoUninitialize. A failed start must not be paired with one, hence the early return.
  if (FAILED(hr)) return step_failed("Starting COM", hr);
  FileError result;
  {
    // The inner block makes both interfaces release before CoUninitialize runs.
    Released<IShellLinkW> shell_link;
    Released<IPersistFile> file;
    const std::wstring target_w = target.wstring(), folder_w = working_folder.wstring(),
                       icon_w = icon.wstring(), link_w = link.wstring();
    if (hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&shell_link.p));
        FAILED(hr)) {
      result = step_failed("Creating a shell link", hr);
    } else if (hr = shell_link.p->SetPath(target_w.c_str()); FAILED(hr)) {
      result = step_failed("Setting the shortcut's target", hr);
    } else if (hr = shell_link.p->SetWorkingDirectory(folder_w.c_str()); FAILED(hr)) {
      result = step_failed("Setting the shortcut's folder", hr);
    } else if (hr = shell_link.p->SetIconLocation(icon_w.c_str(), 0); FAILED(hr)) {
      result = step_failed("Setting the shortcut's icon", hr);
    } else if (hr = shell_link.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p));
               FAILED(hr) || file.p == nullptr) {
      // A success code with a null pointer would read as no error, so E_NOINTERFACE stands in for
      // it.
      result = step_failed("Saving a shell link", FAILED(hr) ? hr : E_NOINTERFACE);
    } else if (hr = file.p->Save(link_w.c_str(), TRUE); FAILED(hr)) {
      result = step_failed("Writing the shortcut file", hr);
    }
  }
  CoUninitialize();
  return result;
}

}  // namespace velmo::platform
