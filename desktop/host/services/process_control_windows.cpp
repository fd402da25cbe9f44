#include "host/services/process_control.h"

#include "base/command_outcome.h"
#include "base/long_path_windows.h"
#include "commands/exit_cleanup.h"
#include "host/services/running_executable.h"
#include "host/services/single_instance.h"
#include "host/window/tray_icon.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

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

void end_process_now(int code) {
  commands::run_exit_cleanup();
  std::fflush(stderr);
  end_process(static_cast<UINT>(code));
}

void exit_process(int code) {
  run_exit_steps();
  end_process(static_cast<UINT>(code));
}

namespace {

// The names to start the executable by. A path of MAX_PATH or more is refused as it is
// (the executable declares no long-path awareness): its short form, where the volume keeps
// short names, then its extended-length form.
std::vector<std::wstring> launch_names(const std::filesystem::path& exe) {
  const std::wstring plain = exe.wstring();
  if (plain.size() < MAX_PATH) return {plain};
  std::vector<std::wstring> names;
  const std::wstring extended = commands::extended_length_path(exe);
  std::wstring short_name(32768, L'\0');
  const DWORD n = GetShortPathNameW(extended.c_str(), short_name.data(), static_cast<DWORD>(short_name.size()));
  if (n > 0 && n < short_name.size()) {
    short_name.resize(n);
    if (short_name.rfind(L"\\\\?\\", 0) == 0) short_name.erase(0, 4);
    if (short_name.size() < MAX_PATH) names.push_back(short_name);
  }
  names.push_back(extended);
  return names;
}

}  // namespace

void restart_process() {
  run_exit_steps();
  release_single_instance();
  if (g_launched.empty()) report_failed_restart("the executable's path is unknown");
  DWORD error = ERROR_FILE_NOT_FOUND;
  for (const std::wstring& name : launch_names(g_launched)) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring cmd = L"\"" + name + L"\"";
    if (!CreateProcessW(name.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      error = GetLastError();
      continue;
    }
    // The new copy may bring its window to the front: this process no longer has one.
    AllowSetForegroundWindow(pi.dwProcessId);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    end_process(0);
  }
  report_failed_restart(commands::os_error_text(static_cast<int>(error)));
}

}  // namespace cv::host
