// A named mutex marks the running copy; a later launch asks it through a named pipe to
// reveal its window. The pipe exists from the moment the mutex is ours, so a launch during
// start-up is heard too: it waits until the window exists and has been revealed.
#include "single_instance.h"

#include "app_identity.h"

#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

namespace cv::host {
namespace {

HANDLE g_mutex = nullptr;
HANDLE g_first_pipe = INVALID_HANDLE_VALUE;  // made at the claim, served once the window exists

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

HANDLE create_pipe(const std::wstring& name, bool first) {
  // The first instance must be ours: a pipe of that name made by anything else fails it.
  const DWORD open_mode = PIPE_ACCESS_DUPLEX | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
  return CreateNamedPipeW(name.c_str(), open_mode, PIPE_TYPE_BYTE | PIPE_REJECT_REMOTE_CLIENTS,
                          PIPE_UNLIMITED_INSTANCES, 64, 64, 0, nullptr);
}

// The running copy's pipe; it may be between two instances, or not made yet while that
// copy starts.
HANDLE open_running_copy(const std::wstring& name) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  do {
    HANDLE pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (pipe != INVALID_HANDLE_VALUE) return pipe;
    if (GetLastError() == ERROR_PIPE_BUSY) WaitNamedPipeW(name.c_str(), 1000);
    else std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

InstanceRole claim_single_instance() {
  g_mutex = CreateMutexW(nullptr, TRUE, (L"Local\\" + wide_identifier()).c_str());
  if (g_mutex && GetLastError() != ERROR_ALREADY_EXISTS) {
    g_first_pipe = create_pipe(pipe_name(), true);
    return InstanceRole::Primary;
  }
  if (g_mutex) CloseHandle(g_mutex);
  g_mutex = nullptr;
  HANDLE pipe = open_running_copy(pipe_name());
  if (pipe != INVALID_HANDLE_VALUE) {
    // Windows lets only the foreground process hand the foreground on: this launch has it
    // (the user just started it), the running copy does not.
    ULONG server = 0;
    if (GetNamedPipeServerProcessId(pipe, &server)) AllowSetForegroundWindow(server);
    DWORD written = 0;
    WriteFile(pipe, "reveal\n", 7, &written, nullptr);
    char ack = 0;
    DWORD read = 0;
    ReadFile(pipe, &ack, 1, &read, nullptr);  // answered once the window has been revealed
    CloseHandle(pipe);
  }
  return InstanceRole::Secondary;
}

void listen_for_later_launches(std::function<void()> on_reveal) {
  HANDLE first = g_first_pipe;
  g_first_pipe = INVALID_HANDLE_VALUE;
  std::thread([on_reveal = std::move(on_reveal), first] {
    const std::wstring name = pipe_name();
    HANDLE pipe = first;
    for (;;) {
      if (pipe == INVALID_HANDLE_VALUE) pipe = create_pipe(name, false);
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
      pipe = INVALID_HANDLE_VALUE;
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
