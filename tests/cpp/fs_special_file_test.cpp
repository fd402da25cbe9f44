// Reading commands must answer at once for a FIFO with no writer (and other non-files)
// instead of blocking the command thread.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>

#include "commands/command_bodies.h"
#include "fs_test_folder.h"

namespace cv::commands {
namespace {

using testing::FsTestFolder;

class FsSpecialFile : public FsTestFolder {};

TEST_F(FsSpecialFile, FifoWithoutWriterIsAnsweredWithinASecond) {
  // The .png name passes read_image_file's extension check, so its answer exercises the file-type
  // refusal.
  const std::string pipe = fifo("pipe.png");
  struct Case {
    const char* command;
    std::function<CommandOutcome()> run;
    std::string expected;
  };
  const Case cases[] = {
      {"fs_read", [&] { return fs_read({pipe, std::nullopt, std::nullopt}); }, "Path ini bukan file biasa."},
      {"read_text_file", [&] { return read_text_file({pipe}); }, "Path ini bukan file biasa."},
      {"read_image_file", [&] { return read_image_file({pipe}); }, "Path ini bukan file biasa."},
      {"fs_edit", [&] { return fs_edit({pipe, "a", "b", std::nullopt, std::nullopt}); }, "Path ini bukan file biasa."},
      {"fs_list", [&] { return fs_list({pipe, std::nullopt, std::nullopt}); }, os_error_text(ENOTDIR)},
  };
  for (const Case& c : cases) {
    // Each command runs on its own thread, so a command that blocks cannot hang the test past the
    // one-second budget.
    auto answer = std::async(std::launch::async, c.run);
    if (answer.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
      ADD_FAILURE() << c.command << " blocked on the FIFO";
      // A non-blocking writer lets a command waiting to open the FIFO get through its open and
      // then see end-of-file, so get below can return.
      const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);  // let it finish
      if (writer >= 0) ::close(writer);
    }
    const CommandOutcome out = answer.get();
    EXPECT_FALSE(out.ok) << c.command;
    EXPECT_EQ(out.error, c.expected) << c.command;
  }
}

TEST_F(FsSpecialFile, DevicesAreRefused) {
  // A device such as /dev/zero never ends, so it is refused by its type before any read.
  EXPECT_EQ(fs_read({"/dev/zero", std::nullopt, std::nullopt}).error, "Path ini bukan file biasa.");
  EXPECT_EQ(read_text_file({"/dev/null"}).error, "Path ini bukan file biasa.");
}

}  // namespace
}  // namespace cv::commands
