// fs_write: results, limits, and the temporary file that replaces the target.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "commands/command_bodies.h"
#include "fs_test_folder.h"

namespace cv::commands {
namespace {

using testing::FsTestFolder;
using testing::failure_of;

class FsWrite : public FsTestFolder {};

TEST_F(FsWrite, WritesCreatesFoldersAndReportsTheResult) {
  struct Case {
    std::string name;
    std::optional<std::string> existing;
    std::string content;
  };
  // A missing path reports created true, and the folders on the way are made. The 2097152-byte
  // case shows the size limit is inclusive.
  const Case cases[] = {
      {"new/deep/a.txt", std::nullopt, "\xC3\xA9 "},  // é and a blank: 3 bytes
      {"old.txt", "previous contents", "short"},
      {"emptied.txt", "something", ""},
      {"exact.txt", std::nullopt, std::string(2097152, 'z')},
  };
  for (const Case& c : cases) {
    if (c.existing) put(c.name, *c.existing);
    const CommandOutcome out = fs_write({at(c.name), c.content, std::nullopt});
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.value.dump(), (Json{{"path", at(c.name)},
                                      {"bytes", c.content.size()},
                                      {"created", !c.existing.has_value()}})
                                    .dump());
    EXPECT_EQ(contents(at(c.name)), c.content);
  }
  // The four entries are the "new" folder, old.txt, emptied.txt and exact.txt.
  EXPECT_EQ(entry_count(dir_), 4u) << "a temporary file was left behind";
}

TEST_F(FsWrite, CreatedFollowsLinksAndTheLinkItselfIsReplaced) {
  struct Case {
    std::string link;
    std::string points_to;
    bool created;
  };
  const Case cases[] = {
      {"to-file.txt", "kept.txt", false},     // the link's target exists
      {"dangling.txt", "nowhere.txt", true},  // its facts cannot be read through the link
  };
  put("kept.txt", "old");
  for (const Case& c : cases) {
    // Link targets are relative to the folder. Writing replaces the link itself with a regular
    // file, so kept.txt keeps "old" and nowhere.txt is never created.
    std::filesystem::create_symlink(c.points_to, at(c.link));
    const CommandOutcome out = fs_write({at(c.link), "new", std::nullopt});
    ASSERT_TRUE(out.ok) << out.error;
    // created is judged through the link: an existing target gives false, a dangling link gives
    // true.
    EXPECT_EQ(out.value["created"], c.created) << c.link;
    EXPECT_FALSE(std::filesystem::is_symlink(at(c.link))) << c.link;
    EXPECT_EQ(contents(at(c.link)), "new");
  }
  EXPECT_EQ(contents(at("kept.txt")), "old");
  EXPECT_FALSE(std::filesystem::exists(at("nowhere.txt")));
}

TEST_F(FsWrite, TooLargeContentTouchesNothing) {
  EXPECT_EQ(failure_of(fs_write({at("missing/x.txt"), std::string(2097153, 'z'), std::nullopt})),
            "Isi file melebihi 2 MB.");
  // The size is checked before any folder is made, so the missing parent is still absent.
  EXPECT_FALSE(std::filesystem::exists(at("missing")));
}

TEST_F(FsWrite, NewFileGetsTheUsualModeUnderTheUmask) {
  // With umask 022, 0666 becomes 0644. The umask is restored before any ASSERT, so an early return
  // cannot leave the process-wide mask changed.
  const mode_t previous = ::umask(022);
  const CommandOutcome out = fs_write({at("m.txt"), "x", std::nullopt});
  ::umask(previous);
  ASSERT_TRUE(out.ok);
  struct stat st {};
  ASSERT_EQ(::stat(at("m.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(FsWrite, BareNameGoesToTheCurrentFolder) {
  const auto previous = std::filesystem::current_path();
  // The working folder is process-wide, so it is restored before asserting. The reported path
  // stays as given, not made absolute.
  std::filesystem::current_path(dir_);
  const CommandOutcome out = fs_write({"bare.txt", "here", std::nullopt});
  std::filesystem::current_path(previous);
  ASSERT_TRUE(out.ok) << out.error;
  EXPECT_EQ(out.value["path"], "bare.txt");
  EXPECT_EQ(contents(at("bare.txt")), "here");
}

TEST_F(FsWrite, PlantedTemporaryNameLinkIsNeverFollowed) {
  const std::string outside = put("outside/secret.txt", "keep me");
  std::filesystem::create_directory(at("work"));
  // A link at the name the target gets with ".tmp" appended, pointing outside work. The write must
  // not write through it or replace it, so work ends up holding exactly the link and report.txt.
  std::filesystem::create_symlink(outside, at("work/report.txt.tmp"));

  const CommandOutcome out = fs_write({at("work/report.txt"), "new report", std::nullopt});
  ASSERT_TRUE(out.ok) << out.error;
  EXPECT_EQ(contents(at("work/report.txt")), "new report");
  EXPECT_EQ(contents(outside), "keep me");
  EXPECT_TRUE(std::filesystem::is_symlink(at("work/report.txt.tmp")));
  EXPECT_EQ(entry_count(at("work")), 2u);
}

TEST_F(FsWrite, FailedRenameRemovesTheTemporaryFile) {
  std::filesystem::create_directory(at("target"));
  put("target/inner.txt", "");
  // Writing to a folder fails with EISDIR. dir_ then still holds only target, and the folder's
  // file is untouched.
  EXPECT_EQ(failure_of(fs_write({at("target"), "x", std::nullopt})), os_error_text(EISDIR));
  EXPECT_EQ(entry_count(dir_), 1u);
  EXPECT_EQ(contents(at("target/inner.txt")), "");
}

TEST_F(FsWrite, ParentThatIsAFileFails) {
  put("plain", "x");
  // A parent that is a regular file gives the system's EEXIST text, and that file keeps its
  // contents.
  EXPECT_EQ(failure_of(fs_write({at("plain/child.txt"), "y", std::nullopt})), os_error_text(EEXIST));
  EXPECT_EQ(contents(at("plain")), "x");
}

// bind creates the socket file at path, and closing the descriptor leaves that file behind. A path
// longer than sun_path is cut to fit, with the last byte left zero.
bool make_socket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

TEST_F(FsWrite, FifoSocketOrDeviceIsRefusedAndStays) {
  struct Case {
    const char* name;
    std::function<bool(const std::string&)> make;  // false where this machine does not allow it
    bool inside = true;  // also written with the folder as the root
  };
  const Case cases[] = {
      {"pipe", [](const std::string& p) { return ::mkfifo(p.c_str(), 0644) == 0; }},
      {"socket", make_socket},
      {"device", [](const std::string& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0; }},
      {"to-device", [](const std::string& p) { return ::symlink("/dev/null", p.c_str()) == 0; }, false},
  };
  std::size_t made = 0;
  for (const Case& c : cases) {
    const std::string path = at(c.name);
    if (!c.make(path)) {
      std::cerr << "no " << c.name << " here: " << std::strerror(errno) << '\n';
      continue;
    }
    ++made;
    struct stat before {};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    // Each node is written once without a root and once with dir_ as the root. The link to a
    // device outside dir_ is tried only without a root.
    for (const std::optional<std::string>& root : {std::optional<std::string>(), std::optional<std::string>(dir_)}) {
      if (root && !c.inside) continue;
      EXPECT_EQ(failure_of(fs_write({path, "x", root})), "Path ini bukan file biasa.") << c.name;
      struct stat after {};
      ASSERT_EQ(::lstat(path.c_str(), &after), 0);
      // The same inode and the same file type after the call show the node was neither replaced
      // nor turned into a regular file.
      EXPECT_EQ(after.st_ino, before.st_ino) << c.name << " was replaced";
      EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << c.name;
    }
  }
  // At least three of the four kinds must have been made on this machine.
  EXPECT_GE(made, 3u);
  // dir_ holds nothing but the nodes that were made.
  EXPECT_EQ(entry_count(dir_), made) << "a temporary file was left behind";
}

}  // namespace
}  // namespace cv::commands
