// What a quitting process undoes: registered process groups are killed, registered
// temporary files removed; unregistered ones are left alone.
#include "commands/exit_cleanup.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace cv::commands {
namespace {

namespace fs = std::filesystem;

pid_t start_sleeping_group_leader() {
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(pid, pid);  // also from here, so the group exists before we signal it
  return pid;
}

TEST(ExitCleanup, KillsRegisteredGroupsOnly) {
  const pid_t doomed = start_sleeping_group_leader();
  const pid_t spared = start_sleeping_group_leader();
  ASSERT_GT(doomed, 0);
  ASSERT_GT(spared, 0);
  register_child_group(doomed);
  register_child_group(spared);
  unregister_child_group(spared);

  run_exit_cleanup();

  int status = 0;
  ASSERT_EQ(waitpid(doomed, &status, 0), doomed);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  EXPECT_EQ(waitpid(spared, &status, WNOHANG), 0) << "an unregistered group must keep running";
  kill(-spared, SIGKILL);
  waitpid(spared, &status, 0);
}

TEST(ExitCleanup, RemovesRegisteredTempFilesOnly) {
  const test_support::TempFolder folder("cv-exit-cleanup");
  const fs::path& dir = folder.path();
  const fs::path half_written = dir / "b\xC3\xA9.tmp";  // non-ASCII name given as UTF-8
  const fs::path finished = dir / "done.tmp";
  std::ofstream(half_written) << "x";
  std::ofstream(finished) << "y";
  register_temp_file(half_written.string());
  register_temp_file(finished.string());
  unregister_temp_file(finished.string());
  register_temp_file((dir / "never-created.tmp").string());  // already gone: no failure

  run_exit_cleanup();

  EXPECT_FALSE(fs::exists(half_written));
  EXPECT_TRUE(fs::exists(finished));
}

}  // namespace
}  // namespace cv::commands
