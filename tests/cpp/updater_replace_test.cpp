// Putting the verified update in place of the executable (Linux).
#include "host/updater/executable_replace.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each test gets its own empty folder, removed together with the executable and anything left
// beside it when the test ends.
class ExecutableReplace : public ::testing::Test {
 protected:
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Views the string's bytes without copying, so the string must outlive the call that reads the
  // span.
  static std::span<const std::uint8_t> bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
  }
  // Sorted so the comparison does not depend on directory order. The tests use it to show that no
  // temporary file is left behind.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  cv::test_support::TempFolder folder_{"cv-replace"};
  // folder_ is declared first, so it exists before dir_ copies its path.
  const fs::path dir_ = folder_.path();
};

}  // namespace

TEST_F(ExecutableReplace, NewContentUnderTheOldNameWithTheOldMode) {
  const fs::path exe = dir_ / "corvane-studio";
  std::ofstream(exe) << "old build";
  // An uncommon mode, 0751, so a replacement that fell back to a default mode would show.
  ASSERT_EQ(chmod(exe.c_str(), 0751), 0);
  struct stat before {};
  ASSERT_EQ(stat(exe.c_str(), &before), 0);

  ASSERT_EQ(cv::updater::replace_executable(exe, bytes("new build")), std::nullopt);

  EXPECT_EQ(read(exe), "new build");
  struct stat after {};
  ASSERT_EQ(stat(exe.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0751u);
  EXPECT_NE(after.st_ino, before.st_ino);  // a new file: the running process keeps the old one
  EXPECT_EQ(entries(), std::vector<std::string>{"corvane-studio"});
}

TEST_F(ExecutableReplace, FailureLeavesTheOldFileAndNoTemporaryFile) {
  // The rename over a non-empty folder fails after the new file was written in full.
  const fs::path target = dir_ / "corvane-studio";
  // A non-empty folder under the executable's name makes the final rename fail.
  fs::create_directory(target);
  std::ofstream(target / "keep") << "x";
  const auto error = cv::updater::replace_executable(target, bytes("new build"));
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("(os error"), std::string::npos) << *error;
  EXPECT_EQ(entries(), std::vector<std::string>{"corvane-studio"});
  EXPECT_EQ(read(target / "keep"), "x");

  // A missing executable: the OS error, nothing created.
  const auto missing = cv::updater::replace_executable(dir_ / "gone", bytes("new build"));
  ASSERT_TRUE(missing.has_value());
  // The OS message text is passed through to the caller.
  EXPECT_NE(missing->find("No such file"), std::string::npos) << *missing;
  EXPECT_EQ(entries(), std::vector<std::string>{"corvane-studio"});
}
