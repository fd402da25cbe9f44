// fs_edit: occurrence counting, the failure texts, and a rewrite that keeps the
// file's mode and the links that lead to it.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "commands/command_bodies.h"
#include "fs_test_folder.h"

namespace cv::commands {
namespace {

using testing::FsTestFolder;
using testing::failure_of;

class FsEdit : public FsTestFolder {};

TEST_F(FsEdit, ReplacesOnceOrEverywhereAndAnswersTheTexts) {
  struct Case {
    std::string content, old_piece, new_piece;
    std::optional<bool> replace_all;
    std::string expected;  // the new contents, or the failure text (contents then unchanged)
    std::uint64_t replacements = 0;
  };
  const Case cases[] = {
      {"xyx", "x", "Z", std::nullopt, "old_string muncul 2 kali. Perpanjang potongannya atau kirim replace_all."},
      {"xyx", "x", "Z", false, "old_string muncul 2 kali. Perpanjang potongannya atau kirim replace_all."},
      {"xyx", "x", "Z", true, "ZyZ", 2},
      {"aa", "a", "aa", true, "aaaa", 2},      // inserted text is not searched again
      {"aaaa", "aa", "b", true, "bb", 2},      // non-overlapping
      {"aaa", "aa", "b", true, "ba", 1},
      {"one two", " two", "", std::nullopt, "one", 1},
      {"\xEF\xBB\xBFkey=1\r\n", "1", "2", std::nullopt, "\xEF\xBB\xBFkey=2\r\n", 1},
      {"a\r\nb", "a\nb", "c", std::nullopt, "old_string tidak ditemukan di file."},
      {"abc", "abd", "x", true, "old_string tidak ditemukan di file."},
      {"caf\xE9", "caf", "x", std::nullopt, "stream did not contain valid UTF-8"},
      {"abc", "", "x", std::nullopt, "old_string tidak boleh kosong."},
  };
  for (const Case& c : cases) {
    const std::string path = put("e.txt", c.content);
    const CommandOutcome out = fs_edit({path, c.old_piece, c.new_piece, c.replace_all, std::nullopt});
    if (c.replacements > 0) {
      ASSERT_TRUE(out.ok) << out.error;
      EXPECT_EQ(out.value.dump(), (Json{{"path", path}, {"replacements", c.replacements}}).dump());
      EXPECT_EQ(contents(path), c.expected);
    } else {
      EXPECT_EQ(failure_of(out), c.expected);
      EXPECT_EQ(contents(path), c.content);
    }
  }
  EXPECT_EQ(entry_count(dir_), 1u) << "a temporary file was left behind";
}

TEST_F(FsEdit, MissingFilesAndFolders) {
  EXPECT_EQ(failure_of(fs_edit({at("missing"), "a", "b", std::nullopt, std::nullopt})), os_error_text(ENOENT));
  EXPECT_EQ(failure_of(fs_edit({at("missing"), "", "b", std::nullopt, std::nullopt})),
            "old_string tidak boleh kosong.");
  EXPECT_EQ(failure_of(fs_edit({dir_, "a", "b", std::nullopt, std::nullopt})), os_error_text(EISDIR));
}

TEST_F(FsEdit, EditedFileKeepsItsModeAndOwner) {
  // Only root can hand a file to another owner; others check the mode alone.
  const bool can_chown = ::geteuid() == 0;
  for (const mode_t mode : {0755u, 0640u, 04750u}) {
    const std::string path = put("run.sh", "#!/bin/sh\necho old\n");
    if (can_chown) {
      ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
    }
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    const CommandOutcome out = fs_edit({path, "old", "new", std::nullopt, std::nullopt});
    ASSERT_TRUE(out.ok) << out.error;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    if (can_chown) {
      EXPECT_EQ(st.st_uid, 4321u);
      EXPECT_EQ(st.st_gid, 4322u);
    }
    EXPECT_EQ(contents(path), "#!/bin/sh\necho new\n");
  }
}

TEST_F(FsEdit, EditThroughALinkChangesTheTargetAndKeepsTheLink) {
  const std::string target = put("real/config.ini", "mode=a\n");
  std::filesystem::create_symlink("real/config.ini", at("config.ini"));
  const CommandOutcome out = fs_edit({at("config.ini"), "mode=a", "mode=b", std::nullopt, std::nullopt});
  ASSERT_TRUE(out.ok) << out.error;
  EXPECT_EQ(out.value["path"], at("config.ini"));
  EXPECT_TRUE(std::filesystem::is_symlink(at("config.ini")));
  EXPECT_EQ(contents(target), "mode=b\n");
  EXPECT_EQ(entry_count(at("real")), 1u);
  EXPECT_EQ(entry_count(dir_), 2u);
}

// Runs fs_edit in a child that may not create files in the file's folder (as nobody, when
// we are root) and whose files may not grow past `size_limit` bytes, with SIGXFSZ ignored
// so that the write fails with its error as it would on a full disk. The answer, or
// "skip" where the child cannot drop its rights.
std::string edit_in_child(const FsEditArgs& args, rlim_t size_limit) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    std::string answer = "skip";
    const bool dropped = ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0);
    const rlimit limit{size_limit, size_limit};
    if (dropped && ::setrlimit(RLIMIT_FSIZE, &limit) == 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      const CommandOutcome out = fs_edit(args);
      answer = out.ok ? "ok" : out.error;
    }
    [[maybe_unused]] const ssize_t n = ::write(pipe_fds[1], answer.data(), answer.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string answer;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return answer;
}

TEST_F(FsEdit, InPlaceRewriteIsWholeOrNotAtAll) {
  const std::string original = std::string(3000, 'a') + "MARK" + std::string(3000, 'b');
  struct Case {
    std::string new_piece;
    std::string answer;  // "ok", or the failure (the file then unchanged)
  };
  const Case cases[] = {
      {std::string(10000, 'x'), os_error_text(EFBIG)},  // past the limit of 8192 bytes
      {"", "ok"},
      {std::string(1000, 'x'), "ok"},
  };
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  const std::string path = put("locked/e.txt", original);
  for (const Case& c : cases) {
    ASSERT_EQ(::chmod(at("locked").c_str(), 0755), 0);
    put("locked/e.txt", original);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(at("locked").c_str(), 0555), 0);
    const std::string answer = edit_in_child({path, "MARK", c.new_piece, std::nullopt, std::nullopt}, 8192);
    if (answer == "skip") GTEST_SKIP() << "cannot drop rights here";
    EXPECT_EQ(answer, c.answer);
    const std::string expected =
        c.answer == "ok" ? std::string(3000, 'a') + c.new_piece + std::string(3000, 'b') : original;
    const std::string now = contents(path);
    EXPECT_TRUE(now == expected) << "the file is not whole after \"" << answer << "\": " << now.size() << " bytes";
  }
  ASSERT_EQ(::chmod(at("locked").c_str(), 0755), 0);
  EXPECT_EQ(entry_count(at("locked")), 1u);
}

}  // namespace
}  // namespace cv::commands
