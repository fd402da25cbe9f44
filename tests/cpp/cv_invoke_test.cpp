// The cv-invoke driver: one invocation, the reply on stdout, exit 0 on success and 1 otherwise.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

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

}  // namespace
