// A NUL inside a path, a root, a shell command or its folder is refused while decoding:
// the system calls would stop at the NUL and act on a cut value.
#include <string>

#include "commands/dispatch_command.h"
#include "fs_test_folder.h"

namespace cv::commands {
namespace {

using testing::FsTestFolder;

class NulArgument : public FsTestFolder {};

TEST_F(NulArgument, IsRefusedBeforeAnythingRuns) {
  const std::string nul(1, '\0');
  const std::string cut = dir_ + "/made" + nul + "/x.txt";  // what is left after the NUL lies in dir_
  struct Case {
    const char* command;
    const char* key;
    Json payload;
  };
  const Case cases[] = {
      {"fs_write", "path", {{"path", cut}, {"content", "x"}}},
      {"fs_write", "path", {{"path", dir_ + "/w.txt" + nul + ".bak"}, {"content", "x"}}},
      {"fs_write", "root", {{"path", dir_ + "/w.txt"}, {"content", "x"}, {"root", dir_ + nul + "/elsewhere"}}},
      {"fs_edit", "path", {{"path", cut}, {"oldString", "a"}, {"newString", "b"}}},
      {"fs_edit", "root", {{"path", "e.txt"}, {"oldString", ""}, {"newString", "b"}, {"root", dir_ + nul}}},
      {"fs_read", "path", {{"path", dir_ + nul}}},
      {"fs_read", "root", {{"path", "x"}, {"maxBytes", 1}, {"root", nul}}},
      {"fs_list", "path", {{"path", nul + dir_}}},
      {"fs_list", "root", {{"path", dir_}, {"root", dir_ + nul}}},
      {"read_text_file", "path", {{"path", dir_ + nul}}},
      {"read_image_file", "path", {{"path", dir_ + "/a.png" + nul}}},
      {"shell_run", "command", {{"command", "touch " + dir_ + "/ran" + nul + " && rm -rf /"}}},
      {"shell_run", "cwd", {{"command", "touch ran"}, {"cwd", dir_ + nul + "/missing"}}},
  };
  for (const Case& c : cases) {
    const auto reply = dispatch_command(c.command, InvokePayload::from_json(c.payload));
    ASSERT_TRUE(reply.has_value()) << c.command;
    EXPECT_FALSE(reply->ok) << c.command;
    EXPECT_EQ(reply->json, Json("invalid args `" + std::string(c.key) + "` for command `" + c.command +
                                "`: the value contains a NUL character")
                               .dump())
        << c.command << ' ' << c.key;
  }
  EXPECT_EQ(entry_count(dir_), 0u) << "a command ran on a cut value";
}

}  // namespace
}  // namespace cv::commands
