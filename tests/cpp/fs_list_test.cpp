// fs_list: entry records, the listing order, the cap and the failures.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <vector>

#include "commands/command_bodies.h"
#include "commands/files/fs_entry_order.h"
#include "commands/text/unicode_lower.h"
#include "fs_test_folder.h"

namespace cv::commands {
namespace {

using testing::FsTestFolder;
using testing::failure_of;

// Keeps the listing's order, so tests can compare order as well as membership.
std::vector<std::string> names_of(const CommandOutcome& outcome) {
  std::vector<std::string> names;
  for (const auto& entry : outcome.value) names.push_back(entry["name"].get<std::string>());
  return names;
}

// lstat reads a link's own size, not its target's. A failed call is reported as a test failure,
// and the size is then 0 from the zeroed struct.
std::uint64_t lstat_size(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0);
  return static_cast<std::uint64_t>(st.st_size);
}

class FsList : public FsTestFolder {};

TEST_F(FsList, OrdersFoldersFirstThenLowerCasedNamesAsBytes) {
  // The names mix case, punctuation and multi-byte letters, so the expected order checks
  // lower-casing followed by a byte comparison. For example, "A.txt" lowers to "a.txt" and lands
  // after "_x.txt" (0x5F) and before "b.txt".
  for (const char* name : {"b.txt", "A.txt", "_x.txt", "10.txt", "~z.txt", "f.txt", "\xC3\x89.txt", "i~.txt",
                           "\xC4\xB0.txt", ".hidden"}) {
    put(name, "");
  }
  std::filesystem::create_directory(at("Zeta"));
  std::filesystem::create_directory(at("alpha"));

  const CommandOutcome out = fs_list({dir_, std::nullopt, std::nullopt});
  ASSERT_TRUE(out.ok) << out.error;
  // Hidden names are listed like any other ("." sorts before digits). É sorts after every
  // ASCII name; İ lower-cases to i plus a combining dot (CC 87), which sorts after "i~" --
  // a one-to-one mapping would put it first.
  EXPECT_EQ(names_of(out),
            (std::vector<std::string>{"alpha", "Zeta", ".hidden", "10.txt", "_x.txt", "A.txt", "b.txt", "f.txt",
                                      "i~.txt", "\xC4\xB0.txt", "~z.txt", "\xC3\x89.txt"}));
}

TEST(FsEntryOrder, LowerCasingUsesFullMappingsAndFinalSigma) {
  EXPECT_EQ(unicode_lower("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"), "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82");  // ΟΔΟΣ -> οδος
  EXPECT_EQ(unicode_lower("\xCE\xA3\xCE\x91"), "\xCF\x83\xCE\xB1");                                  // ΣΑ -> σα
  EXPECT_EQ(unicode_lower("\xC4\xB0"), "i\xCC\x87");                                                 // İ -> i̇
  EXPECT_EQ(unicode_lower("README.Md"), "readme.md");

  // ΟΔΟΣ ends in final sigma (CF 82), so it sorts before a name ending in medial σ (CF 83).
  const SortableEntry upper{false, unicode_lower("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3")};
  const SortableEntry medial{false, unicode_lower("\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83")};
  EXPECT_TRUE(compare_fs_entries(upper, medial));
  EXPECT_FALSE(compare_fs_entries(medial, upper));
  // Equal after lower-casing: neither comes first.
  EXPECT_FALSE(compare_fs_entries({false, unicode_lower("Readme")}, {false, unicode_lower("README")}));
  // The folder flag decides before the name does: a folder named "z" precedes a file named "a".
  EXPECT_TRUE(compare_fs_entries({true, "z"}, {false, "a"}));
}

TEST_F(FsList, EntryRecordsComeFromTheLinkItselfAndJoinThePathOnce) {
  put("data.bin", "hello");
  std::filesystem::create_directory(at("real"));
  // The link to a folder is expected as a non-folder whose size is the link's own. For a symlink
  // that size is the length of the stored target path, here at("real").
  std::filesystem::create_directory_symlink(at("real"), at("link"));
  // The byte that is not valid UTF-8 comes back as \xEF\xBF\xBD in both the name and the path, and
  // the record sorts by that replaced form.
  put("bad\xFF.txt", "");

  // With or without a trailing slash, paths must join with a single slash, e.g. dir_ + "/real".
  for (const std::string& given : {dir_, dir_ + "/"}) {
    const CommandOutcome out = fs_list({given, std::nullopt, std::nullopt});
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.value.dump(),
              Json::array({Json{{"name", "real"}, {"path", dir_ + "/real"}, {"is_dir", true}, {"size", lstat_size(at("real"))}},
                           Json{{"name", "bad\xEF\xBF\xBD.txt"}, {"path", dir_ + "/bad\xEF\xBF\xBD.txt"},
                                {"is_dir", false}, {"size", 0}},
                           Json{{"name", "data.bin"}, {"path", dir_ + "/data.bin"}, {"is_dir", false}, {"size", 5}},
                           Json{{"name", "link"}, {"path", dir_ + "/link"}, {"is_dir", false},
                                {"size", at("real").size()}}})
                  .dump())
        << "given " << given;
  }
}

TEST_F(FsList, CapsBeforeSortingInTheSystemsOrder) {
  // 1001 files, one more than the 1000 that any larger limit is held to.
  for (int i = 0; i < 1001; ++i) put("f" + std::to_string(i), "");
  std::vector<std::string> reading_order;
  // readdir gives the system's own order. It is recorded so the test can tell which names fs_list
  // read before it stopped.
  DIR* d = ::opendir(dir_.c_str());
  while (const dirent* e = ::readdir(d)) {
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") reading_order.push_back(e->d_name);
  }
  ::closedir(d);

  struct Case {
    std::optional<std::uint64_t> limit;
    std::size_t count;
  };
  // No limit gives 400 entries, and 5000 is held to 1000. A limit of 0 gives an empty list, and 3
  // gives exactly 3.
  for (const Case& c : {Case{std::nullopt, 400}, Case{5000, 1000}, Case{1000, 1000}, Case{0, 0}, Case{3, 3}}) {
    const CommandOutcome out = fs_list({dir_, c.limit, std::nullopt});
    ASSERT_TRUE(out.ok) << out.error;
    const auto names = names_of(out);
    ASSERT_EQ(names.size(), c.count) << "limit " << c.limit.value_or(999999);
    // All these names are lower-case files, so plain string order matches fs_list's order here.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // The first `count` the system reported, not the first `count` in sorted order.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              std::set<std::string>(reading_order.begin(), reading_order.begin() + c.count));
  }
}

TEST_F(FsList, EmptyFolderAndFailures) {
  std::filesystem::create_directory(at("empty"));
  const CommandOutcome empty = fs_list({at("empty"), std::nullopt, std::nullopt});
  ASSERT_TRUE(empty.ok);
  // An empty folder yields an empty JSON array, not null.
  EXPECT_EQ(empty.value.dump(), "[]");

  put("file.txt", "x");
  // A file given as the folder fails with the system's ENOTDIR text. A limit of 0 does not skip
  // the checks: a missing path still fails with ENOENT.
  EXPECT_EQ(failure_of(fs_list({at("file.txt"), std::nullopt, std::nullopt})), os_error_text(ENOTDIR));
  EXPECT_EQ(failure_of(fs_list({at("missing"), 0, std::nullopt})), os_error_text(ENOENT));
}

}  // namespace
}  // namespace cv::commands
