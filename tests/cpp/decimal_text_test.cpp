// read_u32: the decimal numbers read back from a helper program's output.
#include "commands/text/decimal_text.h"

#include <gtest/gtest.h>

namespace cv::commands {
namespace {

TEST(DecimalText, ReadsDigitsAndAnOptionalPlus) {
  EXPECT_EQ(read_u32("0"), 0u);
  EXPECT_EQ(read_u32("1920"), 1920u);
  EXPECT_EQ(read_u32("+1200"), 1200u);
  EXPECT_EQ(read_u32("4294967295"), 4294967295u);
}

TEST(DecimalText, RefusesAnythingElse) {
  EXPECT_EQ(read_u32(""), std::nullopt);
  EXPECT_EQ(read_u32("+"), std::nullopt);
  EXPECT_EQ(read_u32("-1"), std::nullopt);
  EXPECT_EQ(read_u32(" 1"), std::nullopt);
  EXPECT_EQ(read_u32("12a"), std::nullopt);
  EXPECT_EQ(read_u32("4294967296"), std::nullopt);
  EXPECT_EQ(read_u32("99999999999999999999999"), std::nullopt);
}

}  // namespace
}  // namespace cv::commands
