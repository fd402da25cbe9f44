// Operating-system failures read "{message} (os error {code})".
#include "base/command_outcome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace cv::commands {
namespace {

TEST(OsErrorText, MessageThenCode) {
  for (int code : {2, 5, 13, 99999}) {
    const std::string text = os_error_text(code);
    const std::string suffix = " (os error " + std::to_string(code) + ")";
    EXPECT_TRUE(text.ends_with(suffix)) << text;
    EXPECT_GT(text.size(), suffix.size()) << text;
    // Windows' messages end in a line break, which must not reach the text.
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(text[text.size() - suffix.size() - 1], ' ') << text;
  }
}

#ifndef _WIN32
// Where the codes are errno values the C library's wording is used.
TEST(OsErrorText, ErrnoWording) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
}
#endif

}  // namespace
}  // namespace cv::commands
