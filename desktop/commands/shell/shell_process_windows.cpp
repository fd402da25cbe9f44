// Runs `cmd.exe /d /s /c "<command>"` (System32's cmd.exe by absolute path) without a
// console window, stdin on NUL, inside a job object so the time limit ends the whole
// tree. Two reader threads drain the pipes; after cmd has ended they get a short grace,
// then their pending reads are cancelled, so a process that keeps a pipe open cannot
// hold the answer. Such a pipe goes to the background drainer, so that process can
// keep writing after the answer.
#include "base/command_outcome.h"
#include "base/wide_text_windows.h"
#include "commands/exit_cleanup.h"
#include "commands/inherited_handles_windows.h"
#include "commands/shell/background_drain.h"
#include "commands/shell/shell_process.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace cv::commands {
namespace {

using Clock = std::chrono::steady_clock;

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { reset(); }
  Handle(Handle&& other) noexcept : h_(other.release()) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      reset();
      h_ = other.release();
    }
    return *this;
  }
  HANDLE get() const { return h_; }
  HANDLE release() {
    HANDLE h = h_;
    h_ = nullptr;
    return h;
  }
  HANDLE* out() { reset(); return &h_; }
  explicit operator bool() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  void reset() {
    if (*this) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

struct Reader {
  Handle pipe;
  Handle thread;
  std::atomic<bool> stop{false};
  std::atomic<bool> ended{false};  // reading stopped at the pipe's end or an error, not a cancel
  PipeCapture capture;
};

DWORD WINAPI drain_pipe(LPVOID param) {
  auto* reader = static_cast<Reader*>(param);
  std::vector<char> buffer(pipeReadChunk);
  while (!reader->stop.load()) {
    DWORD n = 0;
    // A broken pipe (every writer closed), a cancelled read and any other error all
    // end reading the same way.
    if (!ReadFile(reader->pipe.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) {
      if (GetLastError() != ERROR_OPERATION_ABORTED) reader->ended.store(true);
      break;
    }
    if (n == 0) {
      reader->ended.store(true);
      break;
    }
    capture_chunk(reader->capture, std::string_view(buffer.data(), n));
  }
  return 0;
}

DWORD ms_until(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<DWORD>(std::clamp<long long>(left.count(), 0, 1'000'000));
}

// Waits for the reader until the grace ends, then cancels its blocking read (again if
// the cancel slipped in before the read began) until it returns. A pipe that is still
// open then goes to the background drainer instead of being closed.
void join_reader(Reader& reader, Clock::time_point grace_end) {
  if (!reader.thread) return;
  if (WaitForSingleObject(reader.thread.get(), ms_until(grace_end)) == WAIT_OBJECT_0) return;
  reader.stop.store(true);
  do {
    CancelSynchronousIo(reader.thread.get());
  } while (WaitForSingleObject(reader.thread.get(), 50) == WAIT_TIMEOUT);
  if (!reader.ended.load() && reader.pipe) {
    drain_in_background(reinterpret_cast<std::intptr_t>(reader.pipe.release()));
  }
}

struct Pipe {
  Handle read;
  Handle write;
};

// Only the child's end is inheritable, and only through the explicit handle list.
bool open_pipe(Pipe& p) {
  if (!CreatePipe(p.read.out(), p.write.out(), nullptr, 0)) return false;
  return SetHandleInformation(p.write.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) != 0;
}

std::wstring cmd_exe_path() {
  wchar_t dir[MAX_PATH];
  const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return L"C:\\Windows\\System32\\cmd.exe";
  return std::wstring(dir, n) + L"\\cmd.exe";
}

struct Child {
  Handle process;
  Handle job;
};

// Starts cmd suspended, places it in a fresh job and lets it run. Returns 0 or the
// system error code.
DWORD start_child(const ShellSpawn& spawn, Pipe& out, Pipe& err, Child& child) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle nul(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         OPEN_EXISTING, 0, nullptr));
  if (!nul) return GetLastError();

  const InheritedHandles inherited({nul.get(), out.write.get(), err.write.get()});
  if (inherited.error()) return inherited.error();

  STARTUPINFOEXW info{};
  info.StartupInfo.cb = sizeof(info);
  info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  info.StartupInfo.hStdInput = nul.get();
  info.StartupInfo.hStdOutput = out.write.get();
  info.StartupInfo.hStdError = err.write.get();
  info.lpAttributeList = inherited.list();

  // /s with the outer quotes makes cmd run the text between them exactly as given, so
  // quoted arguments inside the command stay intact; /d skips AutoRun macros.
  const std::wstring app = cmd_exe_path();
  std::wstring line = L"cmd.exe /d /s /c \"" + wide_from_utf8(spawn.command) + L"\"";
  const std::wstring cwd = spawn.cwd ? wide_from_utf8(*spawn.cwd) : std::wstring();

  PROCESS_INFORMATION pi{};
  const DWORD flags = CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT |
                      CREATE_UNICODE_ENVIRONMENT;
  if (!CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                      spawn.cwd ? cwd.c_str() : nullptr, &info.StartupInfo, &pi)) {
    return GetLastError();
  }
  child.process = Handle(pi.hProcess);
  Handle thread(pi.hThread);
  child.job = Handle(CreateJobObjectW(nullptr, nullptr));
  // Without a job (it cannot be created or assigned) the limit ends cmd alone.
  if (child.job && !AssignProcessToJobObject(child.job.get(), child.process.get())) child.job.reset();
  ResumeThread(thread.get());
  return 0;
}

long registry_id(HANDLE h) {
  return static_cast<long>(reinterpret_cast<std::intptr_t>(h));
}

}  // namespace

ShellRun run_shell_child(const ShellSpawn& spawn) {
  Pipe out;
  Pipe err;
  if (!open_pipe(out) || !open_pipe(err)) return {os_error_text(static_cast<int>(GetLastError())), {}};

  Child child;
  if (DWORD code = start_child(spawn, out, err, child)) return {os_error_text(static_cast<int>(code)), {}};
  const long group = registry_id(child.job ? child.job.get() : child.process.get());
  register_child_group(group);
  out.write.reset();
  err.write.reset();

  std::array<Reader, 2> readers;
  readers[0].pipe = std::move(out.read);
  readers[1].pipe = std::move(err.read);
  for (auto& reader : readers) {
    // A reader that cannot start leaves its pipe unread; its capture stays empty.
    *reader.thread.out() = CreateThread(nullptr, 0, drain_pipe, &reader, 0, nullptr);
  }

  ShellEnd end;
  const auto deadline = spawn.start + spawn.limit;
  for (;;) {
    // The exit code is read only once the wait says the child has ended: read first, a child
    // ending between the two calls would leave STILL_ACTIVE (259) as its code.
    DWORD code = 0;
    const DWORD waited = WaitForSingleObject(child.process.get(), 0);
    if (waited == WAIT_FAILED || (waited == WAIT_OBJECT_0 && !GetExitCodeProcess(child.process.get(), &code))) {
      const int error = static_cast<int>(GetLastError());
      // Nothing may keep reading into `readers` once we return.
      for (auto& reader : readers) join_reader(reader, Clock::now());
      unregister_child_group(group);
      return {os_error_text(error), {}};
    }
    if (waited == WAIT_OBJECT_0) {
      end.exit_code = static_cast<std::int32_t>(code);
      break;
    }
    if (Clock::now() >= deadline) {
      if (child.job) TerminateJobObject(child.job.get(), 1);
      TerminateProcess(child.process.get(), 1);  // failure is left to the wait below
      end.timed_out = true;
      if (WaitForSingleObject(child.process.get(), INFINITE) == WAIT_OBJECT_0 &&
          GetExitCodeProcess(child.process.get(), &code)) {
        end.exit_code = static_cast<std::int32_t>(code);
      }
      break;
    }
    WaitForSingleObject(child.process.get(),
                        std::min<DWORD>(shellPollIntervalMs, ms_until(deadline)));
  }

  const auto grace_end = Clock::now() + std::chrono::milliseconds(shellDrainGraceMs);
  for (auto& reader : readers) join_reader(reader, grace_end);
  unregister_child_group(group);

  end.out = std::move(readers[0].capture);
  end.err = std::move(readers[1].capture);
  return {std::nullopt, std::move(end)};
}

}  // namespace cv::commands
