#include "process_control.h"

#include "single_instance.h"

#include <windows.h>

#include <string>

namespace cv::host {
namespace {
// Recorded at start: after an update the running file has been moved aside.
const std::filesystem::path g_launched = [] {
  wchar_t exe[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::filesystem::path(std::wstring(exe, n)) : std::filesystem::path();
}();
}  // namespace

const std::filesystem::path& launched_executable() { return g_launched; }

void exit_process(int code) {
  run_exit_steps();
  ExitProcess(static_cast<UINT>(code));
}

void restart_process() {
  run_exit_steps();
  release_single_instance();
  if (!g_launched.empty()) {
    const std::wstring exe = g_launched.wstring();
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring cmd = L"\"" + exe + L"\"";
    if (CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
    }
  }
  ExitProcess(0);
}

}  // namespace cv::host
