#pragma once
// The platform half of shell_run: start the interpreter, watch it against the time
// limit and drain its two output pipes. The portable half (shell_run.cpp) owns the
// limits and the result record.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cv::commands {

inline constexpr std::uint64_t shellDefaultTimeoutMs = 45'000;
inline constexpr std::uint64_t shellMaxTimeoutMs = 180'000;
inline constexpr int shellPollIntervalMs = 60;
inline constexpr std::size_t pipeReadChunk = 8'192;
inline constexpr std::size_t pipeCaptureLimit = 65'536;
// How long output is still read after the interpreter has ended: a background
// process that keeps the pipe open must not hold the answer.
inline constexpr int shellDrainGraceMs = 1'000;

// Bytes kept from one output pipe.
struct PipeCapture {
  std::string kept;
  bool truncated = false;
};

// Keeps what fits under pipeCaptureLimit; anything beyond is dropped and marks truncation.
void capture_chunk(PipeCapture& capture, std::string_view chunk);

struct ShellSpawn {
  std::string command;
  std::optional<std::string> cwd;  // set only when the child must start there
  std::chrono::steady_clock::time_point start;
  std::chrono::milliseconds limit;
};

struct ShellEnd {
  std::optional<std::int32_t> exit_code;
  bool timed_out = false;
  PipeCapture out;
  PipeCapture err;
};

// The child's end, or the text of the failure that kept it from starting.
struct ShellRun {
  std::optional<std::string> error;
  ShellEnd end;
};

ShellRun run_shell_child(const ShellSpawn& spawn);

}  // namespace cv::commands
