// The `root` argument of the file commands: targets are resolved through links and
// must stay inside the root; refusal comes before every other step. The path is resolved
// beneath the root's handle, so a folder swapped for a link meanwhile never leads out.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <thread>

#include "commands/command_bodies.h"
#include "commands/files/path_confinement.h"
#include "fs_test_folder.h"

namespace cv::commands {
namespace {

using testing::FsTestFolder;

// A workspace ws holding inside.txt, a folder out holding secret.txt, links from ws to that folder
// and that file, and ws_link naming ws itself; each test adds its own files on top.
class FsConfinement : public FsTestFolder {
 protected:
  void SetUp() override {
    FsTestFolder::SetUp();
    ws_ = at("ws");
    secret_ = put("out/secret.txt", "secret");
    put("ws/inside.txt", "inside");
    // out_dir leads from inside ws to the outside folder, so any path through it must be refused.
    std::filesystem::create_directory_symlink(at("out"), at("ws/out_dir"));
    std::filesystem::create_symlink(secret_, at("ws/secret_link.txt"));
    // ws_link lets a test give the root itself through a link, which must confine the same way.
    std::filesystem::create_directory_symlink(at("ws"), at("ws_link"));
  }
  // The exact refusal text, which quotes the path as the caller gave it, not its resolved form.
  std::string refused(const std::string& path) const { return "Path di luar workspace ditolak: " + path; }

  std::string ws_, secret_;
};

TEST_F(FsConfinement, TargetsAreResolvedThroughLinksBeforeTheyAreCompared) {
  struct Case {
    std::string path;
    bool inside;
  };
  // Inside or outside is decided after links and ".." are resolved: missing/../inside.txt stays
  // in, and ws_ + "2" is refused although its text starts with the root's.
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
  // A root that does not exist refuses even a path that would lie within it.
  EXPECT_EQ(confine_to_root(ws_ + "/inside.txt", at("no-such-root")).refusal, refused(ws_ + "/inside.txt"));
  // Without a root nothing is confined, so even the outside secret is accepted.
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
  // Each command gets an outside target and must fail with the refusal even where another check
  // would also fail: 3,000,000 bytes of text or an empty old text still yield the refusal, so
  // confinement is checked first.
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
  // Nothing outside was touched: the secret keeps its text, out gains no entry, and the link was
  // not replaced by a written file.
  EXPECT_EQ(contents(secret_), "secret");
  EXPECT_EQ(entry_count(at("out")), 1u);
  EXPECT_TRUE(std::filesystem::is_symlink(through));
}

TEST_F(FsConfinement, InsideTargetsWorkAndRelativeOnesUseTheRoot) {
  // A relative path is taken against the root, and the answer echoes the path as given.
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

TEST_F(FsConfinement, LinksThatStayInsideWorkAbsoluteOnesToo) {
  namespace fs = std::filesystem;
  put("ws/sub/deep.txt", "deep");
  fs::create_symlink(ws_ + "/inside.txt", at("ws/abs_file"));
  fs::create_directory_symlink(ws_ + "/sub", at("ws/abs_dir"));
  fs::create_symlink(at("ws_link") + "/sub/deep.txt", at("ws/through_root_link"));
  fs::create_symlink("sub/deep.txt", at("ws/rel_file"));
  fs::create_symlink("../inside.txt", at("ws/sub/up"));
  fs::create_symlink("../ws/inside.txt", at("ws/out_and_back"));
  fs::create_directory_symlink("/", at("ws/fs_root"));
  fs::create_symlink("../out/secret.txt", at("ws/rel_out"));
  fs::create_symlink("loop", at("ws/loop"));
  // This link reaches the secret by another route and must be refused like a plain outside path.
  fs::create_symlink("/proc/self/root" + secret_, at("ws/magic_out"));

  struct Case {
    std::string path;
    std::string expected;  // the text read, or the failure
  };
  // Links whose resolved target lies inside are followed, absolute ones too; missing or wrong
  // parts come back as the system's error text, and only a target outside gets the refusal.
  const Case cases[] = {
      {"abs_file", "inside"},
      {"abs_dir/deep.txt", "deep"},
      {"abs_dir/../inside.txt", "inside"},  // ".." after a link goes up from where it leads
      {"through_root_link", "deep"},
      {"rel_file", "deep"},
      {"sub/up", "inside"},
      {"out_and_back", "inside"},
      {"../ws/sub/deep.txt", "deep"},
      {"fs_root" + ws_ + "/inside.txt", "inside"},
      {ws_ + "/abs_dir/deep.txt", "deep"},
      {at("ws_link") + "/abs_dir/deep.txt", "deep"},
      {ws_ + "//sub/./deep.txt", "deep"},
      {"missing/../inside.txt", os_error_text(ENOENT)},  // as the system answers
      {"sub/missing.txt", os_error_text(ENOENT)},
      {"missing/deeper/x.txt", os_error_text(ENOENT)},
      {"inside.txt/x", os_error_text(ENOTDIR)},
      {"loop", os_error_text(ELOOP)},
      {"sub", "Path ini adalah folder, bukan file."},
      {"rel_out", refused("rel_out")},
      {"fs_root" + secret_, refused("fs_root" + secret_)},
      {"magic_out", refused("magic_out")},
      {"abs_dir/../../out/secret.txt", refused("abs_dir/../../out/secret.txt")},
      {"out_dir/../ws/inside.txt", "inside"},
      {secret_, refused(secret_)},
  };
  // Every case runs with the root written plainly, through ws_link and with a trailing slash, and
  // must give the same answer each time.
  for (const std::string& root : {ws_, at("ws_link"), ws_ + "/"}) {
    for (const Case& c : cases) {
      const CommandOutcome out = fs_read({c.path, std::nullopt, root});
      EXPECT_EQ(out.ok ? out.value.get<std::string>() : out.error, c.expected) << c.path << " in " << root;
    }
  }

  // Writing, editing and listing through the same links.
  ASSERT_TRUE(fs_write({"abs_dir/new/made.txt", "made", ws_}).ok);
  // abs_dir resolves to ws/sub, so the file lands there with its new folder made on the way.
  EXPECT_EQ(contents(ws_ + "/sub/new/made.txt"), "made");
  const CommandOutcome edited = fs_edit({"abs_file", "inside", "edited", std::nullopt, ws_});
  ASSERT_TRUE(edited.ok) << edited.error;
  EXPECT_EQ(contents(ws_ + "/inside.txt"), "edited");
  // The edit went through abs_file to its target and left the link itself in place.
  EXPECT_TRUE(fs::is_symlink(at("ws/abs_file")));
  const CommandOutcome listed = fs_list({"abs_dir", std::nullopt, ws_});
  ASSERT_TRUE(listed.ok) << listed.error;
  EXPECT_EQ(listed.value.size(), 3u);  // deep.txt, new, up
  // Writing through rel_out is refused just as reading is, and the secret keeps its text.
  EXPECT_EQ(fs_write({"rel_out", "x", ws_}).error, refused("rel_out"));
  EXPECT_EQ(contents(secret_), "secret");
}

// A process in the workspace keeps swapping a folder with a link to the outside while
// the commands run against paths through that folder.
TEST_F(FsConfinement, SwappedFolderNeverLeadsOutside) {
  namespace fs = std::filesystem;
  put("ws/sub/file.txt", "in A");
  const std::string bait = put("out/file.txt", "out A");
  put("out/only-outside.txt", "");
  // swap starts as a link to out; the swapper thread exchanges it with sub in one rename, so
  // sub/... names the workspace folder at one moment and the outside folder at the next.
  fs::create_directory_symlink(at("out"), at("ws/swap"));
  struct stat before {};
  // The bait's inode is kept so that replacing the outside file by rename would show as a new
  // inode even when the text is the same.
  ASSERT_EQ(::stat(bait.c_str(), &before), 0);

  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    const std::string a = at("ws/sub"), b = at("ws/swap");
    while (!stop) ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
  });
  // Reads may fail during the race, but each one that succeeds must show the inside text, and at
  // least one must succeed.
  int read_inside = 0;
  for (int i = 0; i < 400; ++i) {
    const CommandOutcome read = fs_read({"sub/file.txt", std::nullopt, ws_});
    if (read.ok) {
      EXPECT_EQ(read.value.get<std::string>(), "in A");
      ++read_inside;
    }
    const CommandOutcome listed = fs_list({ws_ + "/sub", std::nullopt, ws_});
    if (listed.ok) {
      // A listing must never show the file that only the outside folder holds.
      for (const Json& entry : listed.value) EXPECT_NE(entry["name"], "only-outside.txt");
    }
    // Writes and edits may fail while the folders are swapped; only their effects outside are
    // checked afterwards.
    fs_write({"sub/written.txt", "w", ws_});
    fs_write({"sub/made/w.txt", "w", ws_});  // folders made on the way
    fs_edit({"sub/file.txt", "A", "A", std::nullopt, ws_});
  }
  stop = true;
  swapper.join();

  EXPECT_GT(read_inside, 0);
  struct stat after {};
  ASSERT_EQ(::stat(bait.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the outside file was rewritten";
  EXPECT_EQ(contents(bait), "out A");
  // out started with secret.txt, file.txt and only-outside.txt, so a count of 3 means no new entry
  // appeared there.
  EXPECT_EQ(entry_count(at("out")), 3u) << "something was written outside";  // with secret.txt
  // No .tmp file may be left anywhere under the test folder once the race is over.
  for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  }
}

}  // namespace
}  // namespace cv::commands
