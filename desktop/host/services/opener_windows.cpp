#include "base/wide_text_windows.h"
#include "host/services/opener.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>
#include <thread>

namespace cv::host {

void launch_system_opener(const std::string& target, std::function<void(std::optional<std::string>)> done) {
  // ShellExecute may wait on the handler it starts, or on a network folder: never on the
  // UI thread.
  std::thread([target, done = std::move(done)] {
    // The shell's handlers expect a single-threaded apartment.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::wstring wide = commands::wide_from_utf8(target);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // NOASYNC: this thread ends right after; FLAG_NO_UI: a failure is answered, not shown.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = wide.c_str();  // opened with its registered handler; no shell parses it
    info.nShow = SW_SHOWNORMAL;
    const bool opened = ShellExecuteExW(&info) != FALSE;
    if (SUCCEEDED(com)) CoUninitialize();
    done(opened ? std::nullopt : std::optional<std::string>("failed to open " + target));
  }).detach();
}

}  // namespace cv::host
