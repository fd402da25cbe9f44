// A named mutex marks the running copy; a later launch asks it through a named pipe to
// reveal its window. The pipe exists from the moment the mutex is ours, so a launch during
// start-up is heard too: it waits until the window exists and has been revealed.
#include "host/services/single_instance.h"

#include "config/app_identity.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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
    HANDLE pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                              nullptr);
    if (pipe != INVALID_HANDLE_VALUE) return pipe;
    if (GetLastError() == ERROR_PIPE_BUSY) WaitNamedPipeW(name.c_str(), 1000);
    else std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return INVALID_HANDLE_VALUE;
}

// One overlapped transfer on the pipe, waited for at most until `deadline`; false when it
// failed or the time ran out (then it is cancelled).
bool transfer_until(HANDLE pipe, bool write, void* buffer, DWORD size, std::chrono::steady_clock::time_point deadline) {
  OVERLAPPED overlapped{};
  overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!overlapped.hEvent) return false;
  DWORD done = 0;
  BOOL ok = write ? WriteFile(pipe, buffer, size, nullptr, &overlapped) : ReadFile(pipe, buffer, size, nullptr, &overlapped);
  if (ok || GetLastError() == ERROR_IO_PENDING) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (WaitForSingleObject(overlapped.hEvent, static_cast<DWORD>(std::max<long long>(left.count(), 0))) != WAIT_OBJECT_0)
      CancelIo(pipe);
    ok = GetOverlappedResult(pipe, &overlapped, &done, TRUE);  // after a cancel it fails at once
  }
  CloseHandle(overlapped.hEvent);
  return ok && done == size;
}

}  // namespace

InstanceRole claim_single_instance(std::chrono::milliseconds answer_limit) {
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
    // Answered once the window has been revealed; a copy that hangs is not waited for.
    const auto deadline = std::chrono::steady_clock::now() + answer_limit;
    char request[] = "reveal\n";
    char ack = 0;
    if (!transfer_until(pipe, true, request, 7, deadline) || !transfer_until(pipe, false, &ack, 1, deadline)) {
      std::fprintf(stderr, "Corvane Studio is already running but did not answer within %lld s\n",
                   static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(answer_limit).count()));
      std::fflush(stderr);
    }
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
