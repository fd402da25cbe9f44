/*
 * Gives each test a fresh temporary folder, owned by folder_, whose path is copied into dir_;
 * every helper builds its paths as dir_ plus "/" plus a relative name. Tests lay out real files,
 * pipes and folders there, then read the results back through the same helpers. failure_of pairs
 * with any command outcome that is expected to fail.
 */
#pragma once
// A fresh temporary folder per test, with small helpers to lay out real files in it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/command_outcome.h"
#include "temp_folder.h"

namespace cv::commands::testing {

class FsTestFolder : public ::testing::Test {
 protected:
  std::string at(const std::string& name) const { return dir_ + "/" + name; }

  // Overwrites a file that already exists. The ofstream is a temporary, so it is flushed and
  // closed before the path is returned, and callers can chmod or read the file at once.
  std::string put(const std::string& name, const std::string& bytes) const {
    const std::string path = at(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::string fifo(const std::string& name) const {
    const std::string path = at(name);
    // EXPECT rather than ASSERT, because the helper returns a value; the path comes back even when
    // mkfifo failed.
    EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0) << std::strerror(errno);
    return path;
  }

  // Names in the folder, for "nothing else was left behind" checks.
  std::size_t entry_count(const std::string& folder) const {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
  }

  test_support::TempFolder folder_{"cv-fs-test"};
  // Must stay declared after folder_: members are initialised in declaration order, so folder_
  // exists by the time its path is read here.
  std::string dir_ = folder_.path().string();
};

inline std::string failure_of(const CommandOutcome& outcome) {
  // Shows the unexpected success's value in the failure message, and still returns the error text
  // (empty in that case).
  EXPECT_FALSE(outcome.ok) << outcome.value.dump();
  return outcome.error;
}

inline std::string missing_file_text() { return os_error_text(ENOENT); }

}  // namespace cv::commands::testing
