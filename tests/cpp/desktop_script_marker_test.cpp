/*
 * Checks output_before_done_marker against a table: output counts as done only when its last line
 * is exactly the marker, optionally followed by a line ending, and the answer is the text before
 * that line.
 */
#include <gtest/gtest.h>

#include "commands/desktop/script_done_marker.h"

namespace cv::commands {
namespace {

TEST(DesktopScriptMarker, OnlyAFinalMarkerLineCountsAsDone) {
  struct Case {
    const char* output;
    // The text before the marker line, without the line break before it; nullopt when no final
    // marker line is found, as for empty output.
    std::optional<std::string_view> before;
  };
  const Case cases[] = {
      {"cv-script-done", ""},
      {"cv-script-done\r\n", ""},
      {"1\tnotepad\tA\r\n2\tcalc\tB\r\ncv-script-done\r\n", "1\tnotepad\tA\r\n2\tcalc\tB"},
      {"line\ncv-script-done", "line"},
      {"", std::nullopt},                            // PowerShell that ran nothing
      {"ok", std::nullopt},
      {"cv-script-done\r\nlater", std::nullopt},     // the marker is not last
      {"xcv-script-done", std::nullopt},             // part of another line
      {"title cv-script-done", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(output_before_done_marker(c.output), c.before) << c.output;
  }
}

}  // namespace
}  // namespace cv::commands
