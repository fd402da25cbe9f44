// The cv-invoke driver: one invocation, the reply on stdout, exit 0 on success and 1 otherwise.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/command_outcome.h"
#include "temp_folder.h"

namespace {

struct DriverRun {
  std::string out;
  int exit_code = -1;
};

DriverRun run_driver(const std::string& args) {
  DriverRun run;
  FILE* pipe = popen((std::string(CV_BINARY_DIR) + "/cv-invoke " + args + " 2>/dev/null").c_str(), "r");
  if (!pipe) return run;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) run.out.append(buf, n);
  const int status = pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(CvInvoke, PrintsResultOrPlainErrorText) {
  if (!std::filesystem::exists(std::string(CV_BINARY_DIR) + "/cv-invoke")) GTEST_SKIP() << "cv-invoke not built";
  struct Case {
    const char* args;
    const char* out;
    int exit_code;
  };
  for (const auto& c : {
           Case{"FS_LIST", "Command FS_LIST not found\n", 1},
           Case{"fs_write", "invalid args `path` for command `fs_write`: command fs_write missing required key path\n", 1},
           Case{R"(fs_edit '{"path":"a","oldString":"o","newString":"n","replaceAll":"true"}')",
                "invalid args `replaceAll` for command `fs_edit`: invalid type: string \"true\", expected a boolean\n", 1},
       }) {
    const auto run = run_driver(c.args);
    EXPECT_EQ(run.out, c.out) << c.args;
    EXPECT_EQ(run.exit_code, c.exit_code) << c.args;
  }

  const auto bad_json = run_driver("fs_list '{oops'");
  EXPECT_EQ(bad_json.exit_code, 1);
  EXPECT_FALSE(bad_json.out.empty());

  const auto dir = run_driver("app_data_dir '[]'");
  EXPECT_EQ(dir.exit_code, 0);
  ASSERT_FALSE(dir.out.empty());
  EXPECT_EQ(dir.out.front(), '"') << "a success prints the JSON result";
}

// Starts the driver with its stdout on `out_fd` and, when given, a file-size limit.
// Returns the wait status.
int run_driver_raw(const std::vector<std::string>& args, int out_fd, rlim_t file_size_limit = RLIM_INFINITY) {
  const std::string exe = std::string(CV_BINARY_DIR) + "/cv-invoke";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out_fd, STDOUT_FILENO);
    const int null_fd = ::open("/dev/null", O_WRONLY);
    ::dup2(null_fd, STDERR_FILENO);
    const rlimit limit{file_size_limit, file_size_limit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// A write past the file-size limit, or into a pipe nobody reads, fails with its error;
// neither SIGXFSZ nor SIGPIPE ends the process.
TEST(CvInvoke, WriteSignalsFailTheWriteInsteadOfEndingTheProcess) {
  if (!std::filesystem::exists(std::string(CV_BINARY_DIR) + "/cv-invoke")) GTEST_SKIP() << "cv-invoke not built";
  const cv::test_support::TempFolder folder("cv-invoke-fsize");
  const std::filesystem::path& dir = folder.path();
  const std::string target = (dir / "big.txt").string();

  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const std::string args = R"({"path":")" + target + R"(","content":")" + std::string(64 * 1024, 'a') + R"("})";
  const int status = run_driver_raw({"fs_write", args}, out[1], 4096);
  ::close(out[1]);
  std::string printed;
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) printed.append(buf, static_cast<std::size_t>(n));
  ::close(out[0]);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(printed.find(cv::commands::os_error_text(EFBIG)), std::string::npos) << printed;
  // Neither the target nor a temporary file is left.
  EXPECT_TRUE(std::filesystem::is_empty(dir));

  int closed[2];
  ASSERT_EQ(::pipe(closed), 0);
  ::close(closed[0]);
  const int piped = run_driver_raw({"app_data_dir"}, closed[1]);
  ::close(closed[1]);
  EXPECT_TRUE(WIFEXITED(piped)) << "ended by signal " << WTERMSIG(piped);
}

}  // namespace
