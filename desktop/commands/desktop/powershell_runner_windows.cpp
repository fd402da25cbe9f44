/*
 * Starts the system's Windows PowerShell with a fixed preamble plus the caller's script as one
 * -Command argument. Each script argument goes in as a base64-encoded variable in a copy of the
 * parent's environment. The child starts suspended, is placed in a kill-on-close job, then
 * resumed; two reader threads drain its stdout and stderr pipes while the caller waits up to the
 * time limit. After the wait the job is ended, the readers are joined, and the exit code decides
 * between trimmed stderr as the error and trimmed stdout as the output.
 */
#include "commands/desktop/powershell_runner.h"

#include "base/command_outcome.h"
#include "base/utf8_lossy.h"
#include "base/wide_text_windows.h"
#include "commands/desktop/desktop_automation.h"
#include "commands/inherited_handles_windows.h"
#include "commands/text/unicode_text.h"

#include <windows.h>

#include <array>
#include <cstdlib>
#include <thread>
#include <vector>

namespace cv::commands {
namespace {

// Goes before the preamble so the child writes its standard output as UTF-8, which utf8_lossy
// later reads.
constexpr const char* kOutputEncodingPrefix = "[Console]::OutputEncoding=[System.Text.Encoding]::UTF8;";

// Every script stops at its first error (so a failure never reports "ok") and can read
// its arguments from the environment.
constexpr const char* kScriptPreamble =
    "$ErrorActionPreference='Stop'; "
    "function CvArg($n) { $v = [Environment]::GetEnvironmentVariable($n); if ($null -eq $v) { return '' }; "
    "[System.Text.Encoding]::UTF8.GetString([Convert]::FromBase64String($v)) }; ";

// Standard base64 with the '+' '/' alphabet and '=' padding: each 3 bytes become 4 characters.
// Example: the one byte 0x4D gives n=0x4D0000, indexes 19 and 16 give "TQ", then "==". An empty
// input gives an empty string.
std::string base64(const std::string& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Takes whole 3-byte groups only; the 1 or 2 leftover bytes are padded below.
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  if (i + 1 == bytes.size()) {
    const unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

// One argument by the rules CommandLineToArgvW reverses.
std::wstring quote_argument(const std::wstring& arg) {
  // An empty argument must still be quoted, or it would vanish from the parsed command line.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  // Backslashes are special only before a quote or the closing quote, so the length of each run is
  // counted and dealt with there.
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
    } else if (c == L'"') {
      // The run is already written once: one more copy doubles it, plus the quote's escape.
      out.append(backslashes + 1, L'\\');
      out += L'"';
      backslashes = 0;
      continue;
    } else {
      backslashes = 0;
    }
    out += c;
  }
  // A trailing run is doubled before the closing quote: the loop already wrote each backslash
  // once, and this adds the second copy. Example: text ending in one backslash ends in two, then
  // the quote.
  out.append(backslashes, L'\\');
  out += L'"';
  return out;
}

// The parent's environment with the script's arguments added (replacing same-named ones).
std::wstring environment_block(const ScriptArguments& arguments) {
  std::wstring block;
  if (wchar_t* env = GetEnvironmentStringsW()) {
    // Walks the NUL-terminated entries, which end at an empty string.
    for (const wchar_t* p = env; *p; p += wcslen(p) + 1) {
      const std::wstring entry(p);
      bool replaced = false;
      for (const auto& [name, value] : arguments) {
        const std::wstring prefix = wide_from_utf8(name) + L"=";
        // The name comparison ignores case (the TRUE argument), so an inherited variable of the
        // same name in any case is dropped.
        replaced = replaced || CompareStringOrdinal(entry.c_str(), static_cast<int>(prefix.size()), prefix.c_str(),
                                                    static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
      }
      if (!replaced) block += entry + L'\0';
    }
    FreeEnvironmentStringsW(env);
  }
  // Arguments come after the inherited entries, each value the base64 of its UTF-8 bytes, which
  // CvArg in the preamble decodes.
  for (const auto& [name, value] : arguments) block += wide_from_utf8(name) + L"=" + wide_from_utf8(base64(value)) + L'\0';
  // The block ends with one extra NUL after the last entry's own terminator.
  block += L'\0';
  return block;
}

// Returns once every write end is closed, when ReadFile fails or reads 0 bytes. Each pipe has its
// own thread so neither fills up while the other is being read.
void read_all(HANDLE pipe, std::string& into) {
  char chunk[8192];
  DWORD got = 0;
  while (ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) && got > 0) into.append(chunk, got);
}

// Test builds may shorten the limit (CORVANE_TEST_POWERSHELL_LIMIT_MS) so a hang can be
// shown ending without a two-minute wait; release builds always use the fixed limit.
DWORD time_limit_ms() {
#ifdef CV_TEST_BUILD
  // Only a whole positive decimal number is taken; anything else falls back to the fixed limit.
  if (const char* text = std::getenv("CORVANE_TEST_POWERSHELL_LIMIT_MS")) {
    char* end = nullptr;
    const unsigned long ms = std::strtoul(text, &end, 10);
    if (end != text && *end == '\0' && ms > 0) return static_cast<DWORD>(ms);
  }
#endif
  return kPowerShellTimeLimitSeconds * 1000;
}

// Closes its handle on scope exit. Null and INVALID_HANDLE_VALUE are both skipped, since
// CreateFileW fails with the latter and the other calls leave the former.
struct Handle {
  HANDLE h = nullptr;
  ~Handle() {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

}  // namespace

PowerShellResult run_powershell(const std::string& script, const ScriptArguments& arguments) {
  wchar_t system_dir[MAX_PATH];
  const UINT dir_len = GetSystemDirectoryW(system_dir, MAX_PATH);
  // Zero means the call failed, and a value at or above MAX_PATH means the path did not fit.
  if (dir_len == 0 || dir_len >= MAX_PATH) return {os_error_text(static_cast<int>(GetLastError()))};
  // A full path under the system directory, so no search of PATH or the current directory picks
  // the executable.
  const std::wstring exe = std::wstring(system_dir) + L"\\WindowsPowerShell\\v1.0\\powershell.exe";

  std::wstring command_line = quote_argument(exe);
  for (const wchar_t* arg : {L"-NoProfile", L"-NonInteractive", L"-ExecutionPolicy", L"Bypass", L"-Command"}) {
    command_line += L" " + quote_argument(arg);
  }
  // The whole script is one -Command argument: encoding prefix, then preamble, then the caller's
  // script.
  command_line += L" " + quote_argument(wide_from_utf8(std::string(kOutputEncodingPrefix) + kScriptPreamble + script));

  // Only the child's ends are inheritable, and only through the explicit handle list: a
  // handle another thread makes inheritable meanwhile never reaches PowerShell.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle out_read, out_write, err_read, err_write, null_in;
  // Pipes are made non-inheritable; only the child's write ends get the inherit flag, and the read
  // ends stay here.
  if (!CreatePipe(&out_read.h, &out_write.h, nullptr, 0) || !CreatePipe(&err_read.h, &err_write.h, nullptr, 0) ||
      !SetHandleInformation(out_write.h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) ||
      !SetHandleInformation(err_write.h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    return {os_error_text(static_cast<int>(GetLastError()))};
  }
  // Standard input is the NUL device, so a script that reads input sees end of file instead of
  // waiting.
  null_in.h = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  if (null_in.h == INVALID_HANDLE_VALUE) return {os_error_text(static_cast<int>(GetLastError()))};

  // Limits inheritance to these three handles; its error is an OS error code.
  const InheritedHandles inherited({null_in.h, out_write.h, err_write.h});
  if (inherited.error()) return {os_error_text(static_cast<int>(inherited.error()))};

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = null_in.h;
  startup.StartupInfo.hStdOutput = out_write.h;
  startup.StartupInfo.hStdError = err_write.h;
  startup.lpAttributeList = inherited.list();

  // A job holds PowerShell and anything it starts, so the time limit ends them all.
  Handle job;
  // A failed job creation is not fatal: the run goes on without one, and on timeout only the
  // process itself is ended.
  job.h = CreateJobObjectW(nullptr, nullptr);
  if (job.h) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // Closing the job handle, in Handle's destructor, also ends every process still in it.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job.h, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }

  std::wstring env = environment_block(arguments);
  PROCESS_INFORMATION process{};
  // bInheritHandles is TRUE, but with EXTENDED_STARTUPINFO_PRESENT only the listed handles pass.
  // CREATE_SUSPENDED keeps the child from starting anything before it joins the job.
  if (!CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                      CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT, env.data(),
                      nullptr, &startup.StartupInfo, &process)) {
    return {os_error_text(static_cast<int>(GetLastError()))};
  }
  // Both handles are owned from here and closed on every return below.
  Handle process_handle{process.hProcess}, thread_handle{process.hThread};
  if (job.h) AssignProcessToJobObject(job.h, process.hProcess);
  ResumeThread(process.hThread);
  // Our copies of the write ends must go, or the readers never see the end of the pipes.
  CloseHandle(out_write.h);
  out_write.h = nullptr;
  CloseHandle(err_write.h);
  err_write.h = nullptr;

  std::string out_bytes, err_bytes;
  std::thread out_reader([&] { read_all(out_read.h, out_bytes); });
  std::thread err_reader([&] { read_all(err_read.h, err_bytes); });
  // Waits here while the two threads drain the pipes; a timeout or a failed wait both count as not
  // ended.
  const bool ended = WaitForSingleObject(process.hProcess, time_limit_ms()) == WAIT_OBJECT_0;
  if (!ended) {
    // Ends the process and waits for it, so its exit is settled before the job is ended.
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  // Whatever PowerShell left behind could hold the pipes open.
  if (job.h) TerminateJobObject(job.h, 1);
  out_reader.join();
  err_reader.join();
  // A timeout answers with the generic failure text and no output.
  if (!ended) return {kDesktopCommandFailed};

  // Starts at 1 so a failed GetExitCodeProcess reads as a failure.
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  PowerShellResult result;
  result.exit_code = static_cast<int>(code);
  // A nonzero exit reports trimmed stderr, or the generic failure text when stderr is empty;
  // output stays empty.
  if (code != 0) {
    const std::string err(trim_unicode_space(utf8_lossy(err_bytes)));
    result.error = err.empty() ? kDesktopCommandFailed : err;
    return result;
  }
  result.output = std::string(trim_unicode_space(utf8_lossy(out_bytes)));
  return result;
}

}  // namespace cv::commands
