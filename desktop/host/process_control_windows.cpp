#include "process_control.h"

#include "single_instance.h"

#include <windows.h>

#include <string>

namespace cv::host {
void exit_process(int code) {
  run_exit_steps();
  ExitProcess(static_cast<UINT>(code));
}

void restart_process() {
  run_exit_steps();
  release_single_instance();
  wchar_t exe[MAX_PATH];
  if (GetModuleFileNameW(nullptr, exe, MAX_PATH)) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring cmd = L"\"" + std::wstring(exe) + L"\"";
    if (CreateProcessW(exe, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
    }
  }
  ExitProcess(0);
}

}  // namespace cv::host
