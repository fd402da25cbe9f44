#include "process_control.h"

#include "command_outcome.h"
#include "running_executable.h"
#include "single_instance.h"
#include "tray_icon.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace cv::host {
namespace {
// Recorded at start: after an update the running file has been moved aside.
const std::filesystem::path g_launched = running_executable();

// ExitProcess skips every destructor: the notification area would keep a dead icon until
// the pointer passes over it (two of them after an update's restart).
[[noreturn]] void end_process(UINT code) {
  remove_tray();
  ExitProcess(code);
}

// A failed restart still ends this process (its window is already gone), but says why.
[[noreturn]] void report_failed_restart(const std::string& why) {
  std::fprintf(stderr, "failed to restart Corvane Studio: %s\n", why.c_str());
  std::fflush(stderr);
  end_process(1);
}
}  // namespace

const std::filesystem::path& launched_executable() { return g_launched; }

void exit_process(int code) {
  run_exit_steps();
  end_process(static_cast<UINT>(code));
}

void restart_process() {
  run_exit_steps();
  release_single_instance();
  if (g_launched.empty()) report_failed_restart("the executable's path is unknown");
  const std::wstring exe = g_launched.wstring();
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring cmd = L"\"" + exe + L"\"";
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    report_failed_restart(commands::os_error_text(static_cast<int>(GetLastError())));
  // The new copy may bring its window to the front: this process no longer has one.
  AllowSetForegroundWindow(pi.dwProcessId);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  end_process(0);
}

}  // namespace cv::host
