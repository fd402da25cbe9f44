// The opener's scope: which addresses and folders the page may have the system open.
// Runs under Wine too, where a folder name outside the ANSI code page shows whether the
// page's UTF-8 text reaches the file system intact.
#include "base/fs_path_text.h"
#include "host/services/opener_scope.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using cv::host::check_path_in_folder;
using cv::host::check_url_scope;

namespace {

// UTF-8 text for a path, as the page sends it.
std::string text(const fs::path& p) { return cv::commands::path_as_text(p); }

class OpenerFolderScope : public ::testing::Test {
 protected:
  void SetUp() override {
    // A profile like "C:\Users\Jürgen €\AppData\Roaming\com.corvane.studio\skills".
    skills_ = base_ / fs::path(u8"Jürgen €") / "com.corvane.studio" / "skills";
    fs::create_directories(skills_);
    fs::create_directories(base_ / fs::path(u8"Jürgen €") / "other");
  }
  cv::test_support::TempFolder folder_{"cv-opener"};
  const fs::path base_ = folder_.path();
  fs::path skills_;
};

}  // namespace

TEST_F(OpenerFolderScope, OnlyTheSkillsFolderItselfMayBeOpened) {
  const fs::path profile = base_ / fs::path(u8"Jürgen €");
  struct Case {
    std::string path;
    bool allowed;
  };
  const Case cases[] = {
      {text(skills_), true},
      {text(skills_ / "."), true},
      {text(skills_ / ".." / "skills"), true},
      {text(profile / "other"), false},
      {text(profile), false},
      {text(skills_ / "missing"), false},
      {"", false},
  };
  for (const Case& c : cases) {
    const auto refusal = check_path_in_folder(c.path, skills_);
    EXPECT_EQ(!refusal.has_value(), c.allowed) << c.path;
    if (refusal) EXPECT_EQ(*refusal, "Not allowed to open path " + c.path);
  }
}

TEST(OpenerUrlScope, WebMailAndPhoneAddressesOnly) {
  for (const char* url : {"https://example.com/ü", "HTTP://EXAMPLE.COM", "mailto:a@b.c", "tel:+6221"})
    EXPECT_EQ(check_url_scope(url), std::nullopt) << url;
  for (const char* url : {"file:///C:/Windows", "javascript:alert(1)", "ftp://x", "", "https:/x", "telnet://x"})
    EXPECT_EQ(check_url_scope(url), "Not allowed to open url " + std::string(url)) << url;
}
