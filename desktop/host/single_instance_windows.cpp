// A named mutex marks the running copy; a later launch finds its main window through a
// named pipe and asks it to reveal itself. Unverified (no Windows build here).
#include "single_instance.h"

#include "app_identity.h"

#include <windows.h>

#include <string>
#include <thread>

namespace cv::host {
namespace {

HANDLE g_mutex = nullptr;

std::wstring wide_identifier() {
  const std::string id = config::kIdentifier;  // ASCII
  return std::wstring(id.begin(), id.end());
}

// One pipe per logon session, like the session-local mutex.
std::wstring pipe_name() {
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  return L"\\\\.\\pipe\\" + wide_identifier() + L"-" + std::to_wstring(session);
}

}  // namespace

InstanceRole claim_single_instance() {
  g_mutex = CreateMutexW(nullptr, TRUE, (L"Local\\" + wide_identifier()).c_str());
  if (g_mutex && GetLastError() != ERROR_ALREADY_EXISTS) return InstanceRole::Primary;
  if (g_mutex) CloseHandle(g_mutex);
  g_mutex = nullptr;
  const std::wstring name = pipe_name();
  if (WaitNamedPipeW(name.c_str(), 1000)) {
    HANDLE pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (pipe != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      WriteFile(pipe, "reveal\n", 7, &written, nullptr);
      char ack = 0;
      DWORD read = 0;
      ReadFile(pipe, &ack, 1, &read, nullptr);
      CloseHandle(pipe);
    }
  }
  return InstanceRole::Secondary;
}

void listen_for_later_launches(std::function<void()> on_reveal) {
  std::thread([on_reveal = std::move(on_reveal)] {
    const std::wstring name = pipe_name();
    for (;;) {
      HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_REJECT_REMOTE_CLIENTS,
                                     PIPE_UNLIMITED_INSTANCES, 64, 64, 0, nullptr);
      if (pipe == INVALID_HANDLE_VALUE) return;
      if (ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) {
        char buf[64];
        DWORD read = 0;
        if (ReadFile(pipe, buf, sizeof buf, &read, nullptr) && read > 0) {
          on_reveal();
          DWORD written = 0;
          WriteFile(pipe, "1", 1, &written, nullptr);
        }
      }
      DisconnectNamedPipe(pipe);
      CloseHandle(pipe);
    }
  }).detach();
}

void release_single_instance() {
  if (g_mutex) {
    ReleaseMutex(g_mutex);
    CloseHandle(g_mutex);
    g_mutex = nullptr;
  }
}

}  // namespace cv::host
