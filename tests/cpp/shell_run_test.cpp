// shell_run on Linux: exit codes, output capture and its cap, the working folder, the
// time limit with the process group, and background processes that keep the pipes.
#include "commands/command_bodies.h"
#include "commands/shell/background_drain.h"
#include "commands/shell/shell_process.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace cv::commands {
namespace {

namespace fs = std::filesystem;

Json run_ok(const std::string& command, std::optional<std::string> cwd = std::nullopt,
            std::optional<std::uint64_t> timeout_ms = 20'000) {
  CommandOutcome outcome = shell_run({command, std::move(cwd), timeout_ms});
  EXPECT_TRUE(outcome.ok) << outcome.error;
  return outcome.value;
}

// Alive means running or sleeping, not a zombie waiting to be reaped.
bool process_alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const auto close_paren = line.rfind(')');
  return close_paren != std::string::npos && line.size() > close_paren + 2 &&
         line[close_paren + 2] != 'Z';
}

// Polls until `done` holds. The minute is room for a loaded machine: the checks return
// as soon as the condition holds, and only a real fault keeps it false that long.
template <typename Condition>
bool within_a_minute(Condition done) {
  for (int i = 0; i < 2400 && !done(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return done();
}

bool gone_soon(pid_t pid) {
  return within_a_minute([pid] { return !process_alive(pid); });
}

std::uint64_t ms_since(std::chrono::steady_clock::time_point started) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
}

class ShellRunInDir : public ::testing::Test {
 protected:
  test_support::TempFolder folder_{"cv-shell-test"};
  const fs::path dir_ = folder_.path();
};

struct ExitCase {
  const char* command;
  int exit_code;
  const char* out;
  const char* err;
};

TEST(ShellRun, ReportsExitCodeAndBothStreams) {
  const ExitCase cases[] = {
      {"echo hello", 0, "hello\n", ""},
      {"echo oops >&2; exit 3", 3, "", "oops\n"},
      // A quoted argument reaches the program whole, quotes inside included.
      {R"(printf '%s|' "a b" 'c "d"' "")", 0, "a b|c \"d\"||", ""},
      {"printf 'caf\\351 ok'", 0, "caf\xEF\xBF\xBD ok", ""},
      {"", 0, "", ""},
      // Killed by a signal: 128 + the signal number.
      {"kill -TERM $$", 128 + SIGTERM, "", ""},
      {"kill -KILL $$", 128 + SIGKILL, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const auto started = std::chrono::steady_clock::now();
    Json r = run_ok(c.command);
    const std::uint64_t took_ms = ms_since(started);
    EXPECT_EQ(r["exit_code"], c.exit_code);
    EXPECT_EQ(r["stdout"], c.out);
    EXPECT_EQ(r["stderr"], c.err);
    EXPECT_EQ(r["truncated"], false);
    EXPECT_EQ(r["timed_out"], false);
    // The reported duration is the run's own: never more than the call took.
    EXPECT_LE(r["duration_ms"].get<std::uint64_t>(), took_ms);
  }
}

// The child's stdin is /dev/null, not the host's: a host stdin that never delivers
// anything must not make a reading command wait for its limit.
TEST(ShellRun, StdinIsEmptyWhateverTheHostHas) {
  int silent[2];
  ASSERT_EQ(::pipe(silent), 0);
  const int saved_stdin = ::dup(STDIN_FILENO);
  ::dup2(silent[0], STDIN_FILENO);
  CommandOutcome outcome = shell_run({"cat; echo done", std::nullopt, 3'000});
  ::dup2(saved_stdin, STDIN_FILENO);
  for (int fd : {saved_stdin, silent[0], silent[1]}) ::close(fd);

  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(outcome.value["timed_out"], false);
  EXPECT_EQ(outcome.value["stdout"], "done\n");
}

TEST(ShellRun, ResultKeysInRecordOrder) {
  Json r = run_ok("true");
  std::string keys;
  for (auto it = r.begin(); it != r.end(); ++it) keys += it.key() + ",";
  EXPECT_EQ(keys, "exit_code,stdout,stderr,duration_ms,truncated,timed_out,");
}

TEST_F(ShellRunInDir, RunsInGivenFolderOrHostFolderWhenBlank) {
  EXPECT_EQ(run_ok("pwd", dir_.string())["stdout"], dir_.string() + "\n");
  const std::string host = fs::current_path().string() + "\n";
  EXPECT_EQ(run_ok("pwd", std::string(" \t\u00A0\u3000"))["stdout"], host);
  EXPECT_EQ(run_ok("pwd", std::string())["stdout"], host);
}

TEST_F(ShellRunInDir, BadFolderFailsWithSystemError) {
  std::ofstream(dir_ / "file.txt") << "x";
  const struct {
    std::string cwd;
    int err;
  } cases[] = {
      {(dir_ / "missing").string(), ENOENT},
      {(dir_ / "file.txt").string(), ENOTDIR},
      // Blanks around a real folder are not trimmed away.
      {" " + dir_.string() + " ", ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cwd);
    CommandOutcome outcome = shell_run({"echo never", c.cwd, 5'000});
    ASSERT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, os_error_text(c.err));
  }
}

TEST_F(ShellRunInDir, TimeLimitKillsTheWholeGroup) {
  // The grandchild holds the pipe open; killing sh alone would leave the answer waiting.
  const fs::path pid_file = dir_ / "pid";
  const auto started = std::chrono::steady_clock::now();
  Json r = run_ok("sleep 120 & echo $! > '" + pid_file.string() + "'; echo before; wait",
                  std::nullopt, 400);
  EXPECT_EQ(r["timed_out"], true);
  EXPECT_EQ(r["exit_code"], 1);
  EXPECT_EQ(r["stdout"], "before\n");
  EXPECT_GE(r["duration_ms"].get<std::uint64_t>(), 400u);
  // Left alive, the grandchild would hold the answer for its whole two minutes; half of
  // that is room no loaded machine needs for a 400 ms limit.
  EXPECT_LT(ms_since(started), 60'000u);

  pid_t grandchild = 0;
  std::ifstream(pid_file) >> grandchild;
  ASSERT_GT(grandchild, 0);
  EXPECT_TRUE(gone_soon(grandchild));
}

TEST(ShellRun, ZeroLimitEndsAtFirstCheck) {
  Json r = run_ok("sleep 120", std::nullopt, 0);
  EXPECT_EQ(r["timed_out"], true);
  EXPECT_EQ(r["exit_code"], 1);
  // Run to its end the command takes two minutes; half of that is room, not a speed goal.
  EXPECT_LT(r["duration_ms"].get<std::uint64_t>(), 60'000u);
}

// A process that outlives sh and keeps the pipes open must not hold the answer.
TEST(ShellRun, LingeringHolderOfThePipesDoesNotHoldTheAnswer) {
  const char* commands[] = {"sleep 30 & echo $!", "setsid sleep 30 & echo $!"};
  for (const char* command : commands) {
    SCOPED_TRACE(command);
    Json r = run_ok(command);
    EXPECT_EQ(r["exit_code"], 0);
    EXPECT_EQ(r["timed_out"], false);
    const pid_t holder = std::stoi(r["stdout"].get<std::string>());
    ASSERT_GT(holder, 0);
    // The holder still runs: the answer came without waiting for it to let go.
    EXPECT_TRUE(process_alive(holder));
    ::kill(holder, SIGKILL);
  }
}

// A background job (`server &`) keeps writing after the answer: its output is read and
// dropped, not cut off by closing the pipe, which ended it with SIGPIPE at its next write.
TEST_F(ShellRunInDir, BackgroundJobKeepsRunningAfterTheAnswer) {
  const fs::path beats = dir_ / "beats";
  Json r = run_ok("(sleep 0.3; while true; do echo x; echo x >&2; echo b >> '" + beats.string() +
                  "'; sleep 0.05; done) & echo $!");
  EXPECT_EQ(r["exit_code"], 0);
  const pid_t job = std::stoi(r["stdout"].get<std::string>());
  ASSERT_GT(job, 0);
  const pid_t group = ::getpgid(job);

  // Twenty more rounds of writing after the answer: the job survives its writes.
  auto beat_count = [&] {
    std::ifstream in(beats);
    return static_cast<int>(std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
  };
  const int at_answer = beat_count();
  within_a_minute([&] { return beat_count() >= at_answer + 20 || !process_alive(job); });
  EXPECT_TRUE(process_alive(job));
  EXPECT_GE(beat_count(), at_answer + 20);
  EXPECT_GE(pipes_in_background_drain(), 2u);

  ::kill(group > 0 ? -group : job, SIGKILL);
  EXPECT_TRUE(gone_soon(job));
  // Once the job is gone its pipes reach their end and are closed.
  within_a_minute([] { return pipes_in_background_drain() == 0; });
  EXPECT_EQ(pipes_in_background_drain(), 0u);
}

TEST(ShellRun, EscapedGrandchildCannotHoldATimedOutAnswer) {
  Json r = run_ok("setsid sleep 30 & echo $!; sleep 30", std::nullopt, 300);
  EXPECT_EQ(r["timed_out"], true);
  const pid_t escaped = std::stoi(r["stdout"].get<std::string>());
  ASSERT_GT(escaped, 0);
  // Out of the group the limit kills, it still runs: the answer did not wait for it.
  EXPECT_TRUE(process_alive(escaped));
  ::kill(escaped, SIGKILL);
}

TEST(ShellRun, CapsEachPipeAndKeepsDraining) {
  const std::string limit = std::to_string(pipeCaptureLimit);
  const std::string over = std::to_string(pipeCaptureLimit + 1);
  const struct {
    std::string command;
    std::size_t out_size;
    std::size_t err_size;
    bool truncated;
  } cases[] = {
      {"head -c " + limit + " /dev/zero | tr '\\0' a", pipeCaptureLimit, 0, false},
      {"head -c " + over + " /dev/zero | tr '\\0' a", pipeCaptureLimit, 0, true},
      {"head -c " + over + " /dev/zero | tr '\\0' a >&2", 0, pipeCaptureLimit, true},
      // Far more than a pipe buffer: the child must still run to its end.
      {"head -c 3000000 /dev/zero | tr '\\0' a; echo finished >&2", pipeCaptureLimit, 9, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    Json r = run_ok(c.command);
    EXPECT_EQ(r["exit_code"], 0);
    EXPECT_EQ(r["timed_out"], false);
    EXPECT_EQ(r["stdout"].get<std::string>().size(), c.out_size);
    EXPECT_EQ(r["stderr"].get<std::string>().size(), c.err_size);
    EXPECT_EQ(r["truncated"], c.truncated);
  }
}

TEST(ShellRun, CutInsideACharacterBecomesOneReplacement) {
  const std::string command =
      "head -c " + std::to_string(pipeCaptureLimit - 1) + " /dev/zero | tr '\\0' a; printf '\\303\\251'";
  Json r = run_ok(command);
  const std::string out = r["stdout"];
  EXPECT_EQ(out.size(), pipeCaptureLimit - 1 + 3);
  EXPECT_EQ(out.substr(out.size() - 4), "a\xEF\xBF\xBD");
  EXPECT_EQ(r["truncated"], true);
}

TEST(PipeCapture, KeepsUpToTheLimitAndFlagsEveryDrop) {
  const struct {
    std::vector<std::size_t> chunks;
    std::size_t kept;
    bool truncated;
  } cases[] = {
      {{pipeCaptureLimit}, pipeCaptureLimit, false},
      {{pipeCaptureLimit - 1, 1}, pipeCaptureLimit, false},
      {{pipeCaptureLimit - 1, 2}, pipeCaptureLimit, true},
      {{pipeCaptureLimit, 1}, pipeCaptureLimit, true},
      {{10, 0, 20}, 30, false},
  };
  for (const auto& c : cases) {
    PipeCapture capture;
    for (std::size_t n : c.chunks) capture_chunk(capture, std::string(n, 'x'));
    EXPECT_EQ(capture.kept.size(), c.kept);
    EXPECT_EQ(capture.truncated, c.truncated);
  }
}

}  // namespace
}  // namespace cv::commands
