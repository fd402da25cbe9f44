// shell_run: the time limit, the working-folder choice, the capture cap and the result
// record. Starting and watching the child is the platform's (shell_process_*.cpp).
#include "base/utf8_lossy.h"
#include "commands/command_bodies.h"
#include "commands/shell/shell_process.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace cv::commands {
namespace {

// Unicode White_Space code points, the set a blank `cwd` is made of.
bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// True when the text holds anything besides white space. Invalid bytes count as content.
bool has_content(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (len == 0 || i + len > text.size()) return true;
    char32_t c = len == 1 ? lead : lead & (0xFF >> (len + 1));
    for (std::size_t k = 1; k < len; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return true;
      c = (c << 6) | (next & 0x3F);
    }
    if (!is_unicode_space(c)) return true;
    i += len;
  }
  return false;
}

}  // namespace

void capture_chunk(PipeCapture& capture, std::string_view chunk) {
  const std::size_t room = pipeCaptureLimit - std::min(capture.kept.size(), pipeCaptureLimit);
  const std::size_t keep = std::min(room, chunk.size());
  capture.kept.append(chunk.substr(0, keep));
  if (keep < chunk.size()) capture.truncated = true;
}

CommandOutcome shell_run(const ShellRunArgs& args) {
  using std::chrono::milliseconds;
  using std::chrono::steady_clock;
  const auto start = steady_clock::now();
  const std::uint64_t limit_ms =
      args.timeoutMs ? std::min(*args.timeoutMs, shellMaxTimeoutMs) : shellDefaultTimeoutMs;

  ShellSpawn spawn;
  spawn.command = args.command;
  // A blank folder means "the host's own"; otherwise the value goes to the system as sent.
  if (args.cwd && has_content(*args.cwd)) spawn.cwd = args.cwd;
  spawn.start = start;
  spawn.limit = milliseconds(limit_ms);

  ShellRun run = run_shell_child(spawn);
  if (run.error) return CommandOutcome::failure(*run.error);

  const auto elapsed = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
  Json result = Json::object();
  result["exit_code"] = run.end.exit_code ? Json(*run.end.exit_code) : Json(nullptr);
  result["stdout"] = utf8_lossy(run.end.out.kept);
  result["stderr"] = utf8_lossy(run.end.err.kept);
  result["duration_ms"] = static_cast<std::uint64_t>(elapsed.count());
  result["truncated"] = run.end.out.truncated || run.end.err.truncated;
  result["timed_out"] = run.end.timed_out;
  return CommandOutcome::success(std::move(result));
}

}  // namespace cv::commands
