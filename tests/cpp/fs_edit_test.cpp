// fs_edit: occurrence counting, the failure texts, and a rewrite that keeps the
// file's mode and the links that lead to it.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "command_bodies.h"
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

}  // namespace
}  // namespace cv::commands
