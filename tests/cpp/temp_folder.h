#pragma once
// A fresh folder under the temporary directory, removed with all it holds when its owner
// goes: a test's files never outlive it, whether it passed, failed or stopped early.
// Portable, so the tests that also run under Wine use it too.
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace cv::test_support {

class TempFolder {
 public:
  // The name starts with `prefix`, so a folder left by a crashed run says whose it was.
  // create_directory reports whether this call made the folder, so a name another run
  // holds is never shared: a new one is drawn. A failure throws, which fails the test.
  explicit TempFolder(const std::string& prefix = "cv-test") {
    namespace fs = std::filesystem;
    const fs::path base = fs::temp_directory_path();
    std::random_device seed;
    std::mt19937_64 draw(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
      const fs::path candidate = base / (prefix + "." + std::to_string(draw() % 1'000'000'000'000ULL));
      if (fs::create_directory(candidate)) {
        path_ = candidate;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::replace);
        return;
      }
    }
    throw std::system_error(std::make_error_code(std::errc::file_exists), "no free temporary folder name");
  }
  ~TempFolder() {
    std::error_code ignored;  // nothing to tell a finished test about a folder it no longer needs
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace cv::test_support
