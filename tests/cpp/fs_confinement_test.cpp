// The `root` argument of the file commands: targets are resolved through links and
// must stay inside the root's real path; refusal comes before every other step.
#include <functional>

#include "command_bodies.h"
#include "fs_test_folder.h"
#include "files/path_confinement.h"

namespace cv::commands {
namespace {

using testing::FsTestFolder;

class FsConfinement : public FsTestFolder {
 protected:
  void SetUp() override {
    FsTestFolder::SetUp();
    ws_ = at("ws");
    secret_ = put("out/secret.txt", "secret");
    put("ws/inside.txt", "inside");
    std::filesystem::create_directory_symlink(at("out"), at("ws/out_dir"));
    std::filesystem::create_symlink(secret_, at("ws/secret_link.txt"));
    std::filesystem::create_directory_symlink(at("ws"), at("ws_link"));
  }
  std::string refused(const std::string& path) const { return "Path di luar workspace ditolak: " + path; }

  std::string ws_, secret_;
};

TEST_F(FsConfinement, TargetsAreResolvedThroughLinksBeforeTheyAreCompared) {
  struct Case {
    std::string path;
    bool inside;
  };
  const Case cases[] = {
      {ws_ + "/inside.txt", true},
      {ws_ + "/new/deeper/file.txt", true},
      {ws_ + "/missing/../inside.txt", true},
      {ws_, true},
      {"inside.txt", true},  // relative: against the root
      {ws_ + "/out_dir/secret.txt", false},
      {ws_ + "/out_dir/new.txt", false},
      {ws_ + "/secret_link.txt", false},
      {ws_ + "/../out/secret.txt", false},
      {ws_ + "/missing/../../out/x.txt", false},
      {ws_ + "2/x.txt", false},  // a sibling sharing the root's name as a prefix
      {"../out/secret.txt", false},
  };
  for (const Case& c : cases) {
    const ConfinedPath confined = confine_to_root(c.path, ws_);
    EXPECT_EQ(confined.refusal.has_value(), !c.inside) << c.path;
    // A root given through a link confines the same way.
    EXPECT_EQ(confine_to_root(c.path, at("ws_link")).refusal.has_value(), !c.inside) << c.path;
  }
  EXPECT_EQ(confine_to_root(ws_ + "/inside.txt", at("no-such-root")).refusal, refused(ws_ + "/inside.txt"));
  EXPECT_FALSE(confine_to_root(secret_, std::nullopt).refusal.has_value());
}

TEST_F(FsConfinement, EveryCommandRefusesFirstAndTouchesNothing) {
  const std::string through = ws_ + "/secret_link.txt";
  const std::string folder = ws_ + "/out_dir";
  struct Case {
    const char* command;
    std::function<CommandOutcome()> run;
    std::string expected;
  };
  const Case cases[] = {
      {"fs_list", [&] { return fs_list({folder, std::nullopt, ws_}); }, refused(folder)},
      {"fs_read", [&] { return fs_read({through, std::nullopt, ws_}); }, refused(through)},
      {"fs_write", [&] { return fs_write({through, "owned", ws_}); }, refused(through)},
      {"fs_write into linked folder", [&] { return fs_write({folder + "/new.txt", "owned", ws_}); },
       refused(folder + "/new.txt")},
      {"fs_write oversized", [&] { return fs_write({through, std::string(3000000, 'x'), ws_}); }, refused(through)},
      {"fs_edit", [&] { return fs_edit({through, "secret", "owned", std::nullopt, ws_}); }, refused(through)},
      {"fs_edit empty old", [&] { return fs_edit({through, "", "owned", std::nullopt, ws_}); }, refused(through)},
      {"missing root", [&] { return fs_read({ws_ + "/inside.txt", std::nullopt, at("gone")}); },
       refused(ws_ + "/inside.txt")},
  };
  for (const Case& c : cases) {
    const CommandOutcome out = c.run();
    EXPECT_FALSE(out.ok) << c.command;
    EXPECT_EQ(out.error, c.expected) << c.command;
  }
  EXPECT_EQ(contents(secret_), "secret");
  EXPECT_EQ(entry_count(at("out")), 1u);
  EXPECT_TRUE(std::filesystem::is_symlink(through));
}

TEST_F(FsConfinement, InsideTargetsWorkAndRelativeOnesUseTheRoot) {
  const CommandOutcome wrote = fs_write({"sub/rel.txt", "relative", ws_});
  ASSERT_TRUE(wrote.ok) << wrote.error;
  EXPECT_EQ(wrote.value["path"], "sub/rel.txt");
  EXPECT_EQ(contents(ws_ + "/sub/rel.txt"), "relative");

  const CommandOutcome read = fs_read({"inside.txt", std::nullopt, ws_});
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.value.get<std::string>(), "inside");

  const CommandOutcome edited = fs_edit({ws_ + "/inside.txt", "inside", "edited", std::nullopt, ws_});
  ASSERT_TRUE(edited.ok) << edited.error;
  EXPECT_EQ(contents(ws_ + "/inside.txt"), "edited");

  const CommandOutcome listed = fs_list({ws_, std::nullopt, ws_});
  ASSERT_TRUE(listed.ok) << listed.error;
  EXPECT_EQ(listed.value.size(), 4u);  // inside.txt, out_dir, secret_link.txt, sub
}

}  // namespace
}  // namespace cv::commands
