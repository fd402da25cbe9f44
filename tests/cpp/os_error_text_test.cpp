// Operating-system failures read "{message} (os error {code})".
#include "command_outcome.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace cv::commands {
namespace {

TEST(OsErrorText, MessageThenCode) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
  const std::string unknown = os_error_text(99999);
  EXPECT_TRUE(unknown.ends_with(" (os error 99999)")) << unknown;
  EXPECT_GT(unknown.size(), std::string(" (os error 99999)").size());
}

}  // namespace
}  // namespace cv::commands
