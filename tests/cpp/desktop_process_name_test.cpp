// The process name of a list_windows entry: the executable's file name, then the program
// on the command line, then the kernel's short name.
#include "commands/desktop/process_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace cv::commands {
namespace {

using namespace std::string_literals;

TEST(ProcessName, PrefersTheExecutableThenTheCommandLineThenComm) {
  const struct {
    const char* what;
    std::optional<std::string> exe;
    std::string cmdline;
    std::string comm;
    const char* name;
  } cases[] = {
      {"executable's base name", "/opt/app/bin/a-very-long-program-name", "short\0--flag\0"s, "a-very-long-pro\n",
       "a-very-long-program-name"},
      {"removed executable", "/tmp/x/server-binary (deleted)", ""s, "server-binary\n", "server-binary"},
      {"only the marker at the end is dropped", "/bin/a (deleted) b", ""s, "a\n", "a (deleted) b"},
      {"blanks in the file name kept", "/opt/My App/My App Helper", ""s, "My App Helper\n", "My App Helper"},
      {"no executable: first argument", std::nullopt, "/usr/lib/firefox/firefox-bin\0-P\0"s, "firefox-bin\n",
       "firefox-bin"},
      {"argument without a folder", std::nullopt, "nginx: worker process\0"s, "nginx\n", "nginx: worker process"},
      {"empty command line: comm", std::nullopt, ""s, "kworker/0:1\n", "kworker/0:1"},
      {"argument ending in a slash: comm", std::nullopt, "/usr/bin/\0"s, "odd\n", "odd"},
      {"invalid bytes replaced", "/bin/caf\xE9", ""s, "caf\n", "caf\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(process_display_name(c.exe, c.cmdline, c.comm), c.name) << c.what;
  }
}

}  // namespace
}  // namespace cv::commands
