// The skills folder in a temporary XDG_DATA_HOME: built-ins restored only when missing,
// front matter and description fallback, and the listing order.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "commands/command_bodies.h"
#include "commands/skills/builtin_skills.h"
#include "commands/skills/skill_front_matter.h"
#include "desktop_test_session.h"

namespace cv::commands {
namespace {

namespace fs = std::filesystem;

// Each test runs in its own temporary data home, so skills() is a fresh path that the code under
// test creates and fills with the built-ins.
class SkillsFolder : public ::testing::Test {
 protected:
  fs::path skills() const { return home_.app_dir() / "skills"; }

  // Writes raw bytes in binary mode so CRLF, invalid UTF-8 and exact sizes reach the listing
  // unchanged; missing parent folders are created first.
  void put(const std::string& relative, const std::string& bytes) const {
    const fs::path file = skills() / relative;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }

  static std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // Fails the test but still returns the value when list_skills reports an error, so later checks
  // show what came back.
  Json listed() const {
    const CommandOutcome out = list_skills();
    EXPECT_TRUE(out.ok) << out.error;
    return out.value;
  }

  // Collects one string key from each listed skill in list order, so the order checks compare
  // whole sequences.
  static std::vector<std::string> field(const Json& list, const char* key) {
    std::vector<std::string> out;
    for (const Json& s : list) out.push_back(s[key]);
    return out;
  }

  testing::TempDataHome home_;
};

// skills_dir both reports the folder and installs the built-ins; the byte sizes, the absence of CR
// and the final newline pin each installed SKILL.md exactly.
TEST_F(SkillsFolder, InstallsTheBuiltinsExactly) {
  const CommandOutcome dir = skills_dir();
  ASSERT_TRUE(dir.ok) << dir.error;
  EXPECT_EQ(dir.value, skills().string());
  const std::pair<const char*, std::size_t> sizes[] = {{"code-review", 610}, {"repo-recon", 547}, {"release-check", 609}};
  for (const auto& [folder, size] : sizes) {
    const std::string text = read(skills() / folder / "SKILL.md");
    EXPECT_EQ(text.size(), size) << folder;
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
  }

  const Json list = listed();
  // Names come from front matter and ids from folder names; both follow the name order, so
  // "Release Check" comes before "Repo Recon".
  EXPECT_EQ(field(list, "name"), (std::vector<std::string>{"Code Review", "Release Check", "Repo Recon"}));
  EXPECT_EQ(field(list, "id"), (std::vector<std::string>{"code-review", "release-check", "repo-recon"}));
  EXPECT_EQ(list[0]["description"], "Systematic review for correctness, security, and maintainability.");
  EXPECT_EQ(list[0]["content"], std::string(kBuiltinSkills[0].text));
  // The serialized object begins with id then name, so key order in the answer is part of what is
  // checked.
  EXPECT_EQ(list[0].dump().find("{\"id\":\"code-review\",\"name\":"), 0u);
}

TEST_F(SkillsFolder, KeepsUserChangesAndRestoresDeletedBuiltins) {
  put("code-review/SKILL.md", "mine\n");
  fs::create_directories(skills() / "repo-recon" / "SKILL.md");  // a folder of that name counts as present
  ASSERT_TRUE(skills_dir().ok);
  EXPECT_EQ(read(skills() / "code-review" / "SKILL.md"), "mine\n");
  EXPECT_TRUE(fs::is_directory(skills() / "repo-recon" / "SKILL.md"));
  // Only the missing built-in was written, and with the stock text.
  EXPECT_EQ(read(skills() / "release-check" / "SKILL.md"), std::string(kBuiltinSkills[2].text));

  // Listing, not just skills_dir, puts a deleted built-in back before reading the folder.
  fs::remove_all(skills() / "release-check");
  const Json list = listed();
  EXPECT_EQ(read(skills() / "release-check" / "SKILL.md"), std::string(kBuiltinSkills[2].text));
  // The edited skill is listed under its folder name; the folder-shaped SKILL.md gives no skill.
  EXPECT_EQ(field(list, "id"), (std::vector<std::string>{"code-review", "release-check"}));
  // Without front matter the name falls back to the folder id and the description to the first
  // plain line.
  EXPECT_EQ(list[0]["name"], "code-review");
  EXPECT_EQ(list[0]["description"], "mine");
}

// A folder without SKILL.md, a loose .md file and a SKILL.md that is not valid UTF-8 are all left
// out; the rest sort by lower-cased name, byte by byte.
TEST_F(SkillsFolder, SkipsWhatIsNoSkillAndSortsByLowerCasedName) {
  put("no-skill-file/README.md", "x");
  put("loose-file.md", "---\nname: Loose\n---\n");
  put("bad-utf8/SKILL.md", std::string("---\nname: Bad\n---\n\xff\xfe"));
  put("b-upper/SKILL.md", "---\nname: Beta\n---\n");
  put("a-lower/SKILL.md", "---\nname: alpha\n---\n");
  // The first byte of É is above every ASCII byte, so it lands last.
  put("zz/SKILL.md", "---\nname: \xC3\x89" "clair\n---\n");  // É sorts after ASCII letters
  put("mid/SKILL.md", "---\nname: ab\n---\n");
  put("short/SKILL.md", "---\nname: a\n---\n");  // a prefix sorts first
  const Json list = listed();
  EXPECT_EQ(field(list, "name"), (std::vector<std::string>{"a", "ab", "alpha", "Beta", "Code Review",
                                                           "Release Check", "Repo Recon", "\xC3\x89" "clair"}));
}

// The three names are equal once lower-cased, so the sort must keep them in the order the folder
// was read.
TEST_F(SkillsFolder, EqualNamesKeepTheListingOrder) {
  put("one/SKILL.md", "---\nname: Same\n---\n");
  put("two/SKILL.md", "---\nname: SAME\n---\n");
  put("three/SKILL.md", "---\nname: same\n---\n");
  std::vector<std::string> listing_order;
  // directory_iterator order is not fixed by the standard, so the expected order is read here
  // rather than written down.
  for (const auto& entry : fs::directory_iterator(skills())) {
    const std::string id = entry.path().filename().string();
    if (id == "one" || id == "two" || id == "three") listing_order.push_back(id);
  }
  std::vector<std::string> ids;
  for (const Json& s : listed()) {
    if (s["name"] == "Same" || s["name"] == "SAME" || s["name"] == "same") ids.push_back(s["id"]);
  }
  EXPECT_EQ(ids, listing_order);
}

// Only regular files are read, without blocking, and a file over the host's file limit
// is left out whole: a FIFO once held the command worker for good, and a link to
// /dev/zero ran it out of memory.
TEST_F(SkillsFolder, ReadsOnlyRegularFilesWithinTheLimit) {
  const std::string head = "---\nname: ";
  // 2 MiB; a SKILL.md of exactly this many bytes is listed and one byte more drops the skill.
  const std::size_t limit = 2'097'152;
  // Pads valid front matter with 'x' to an exact byte count, so only size differs between the two
  // limit cases.
  auto sized = [&](const std::string& name, std::size_t size) {
    std::string text = head + name + "\n---\n";
    text.resize(size, 'x');
    return text;
  };
  put("at-limit/SKILL.md", sized("At Limit", limit));
  put("over-limit/SKILL.md", sized("Over Limit", limit + 1));
  fs::create_directories(skills() / "fifo");
  // A FIFO with no writer would block a plain open or read; it must be skipped.
  ASSERT_EQ(::mkfifo((skills() / "fifo" / "SKILL.md").c_str(), 0600), 0);
  fs::create_directories(skills() / "fifo-link");
  // Links are judged by what they point to: this one reaches the FIFO and is skipped too.
  fs::create_symlink(skills() / "fifo" / "SKILL.md", skills() / "fifo-link" / "SKILL.md");
  fs::create_directories(skills() / "zero");
  // /dev/zero is a character device that never ends; reading it whole would not stop.
  fs::create_symlink("/dev/zero", skills() / "zero" / "SKILL.md");
  put("real/SKILL.md", "---\nname: Real\n---\n");
  fs::create_directories(skills() / "regular-link");
  // A link to a regular file is read and listed under the link's own folder name.
  fs::create_symlink(skills() / "real" / "SKILL.md", skills() / "regular-link" / "SKILL.md");

  const Json list = listed();
  std::vector<std::string> ids = field(list, "id");
  // Sorted here because the listing orders by name, which this check is not about.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"at-limit", "code-review", "real", "regular-link", "release-check",
                                           "repo-recon"}));
  for (const Json& s : list) {
    if (s["id"] == "at-limit") {
      // The at-limit skill keeps its whole content, not a cut copy.
      EXPECT_EQ(s["content"].get<std::string>().size(), limit);
    }
  }
}

// Front matter counts only when the first line is exactly three dashes and a later line closes it;
// otherwise the name is the folder and the description the first line that is not blank, a dash
// line, a heading or a key, cut to 160 characters.
TEST(SkillFrontMatter, ReadsNameAndDescription) {
  struct Case {
    const char* what;
    std::string text;
    const char* name;
    std::string description;
  };
  const std::string long_line(300, 'w');
  const Case cases[] = {
      {"plain front matter", "---\nname: N\ndescription: D\n---\nbody\n", "N", "D"},
      {"crlf lines", "---\r\nname: N\r\ndescription: D\r\n---\r\nbody\r\n", "N", "D"},
      {"no front matter", "# Title: x\n\n  first plain line  \nsecond\n", "folder", "first plain line"},
      {"quotes stripped", "---\nname: \"'Quoted'\"\ndescription: '\"both\"'\n---\n", "Quoted", "\"both\""},
      {"blanks inside quotes kept", "---\nname: \"  spaced  \"\n---\nplain\n", "  spaced  ", "plain"},
      {"only quotes is empty", "---\nname: \"\"''\ndescription: ''\n---\nfallback\n", "folder", "fallback"},
      {"key case matters", "---\nName: Upper\ndescription: d\n---\n", "folder", "d"},
      {"keys trimmed", "---\n  name\t:  N  \n---\nbody\n", "N", "body"},
      {"later line wins", "---\nname: A\nname: B\nname:\n---\n", "B", ""},
      {"value keeps further colons", "---\ndescription: a: b\n---\n", "folder", "a: b"},
      {"never closed", "---\nname: X\n- item\nbody line\n", "folder", "- item"},
      {"list item as fallback", "---\nname: L\n- point one\n---\nbody\n", "L", "- point one"},
      {"dashes line skipped", "--- \n---x\nreal\n", "folder", "real"},
      {"closing needs line start", "---\nname: X ---\nplain\n", "folder", "plain"},
      {"byte-order mark", "\xEF\xBB\xBF---\nname: X\n---\nbody\n", "folder", "\xEF\xBB\xBF---"},
      {"long fallback cut", long_line + "\n", "folder", std::string(160, 'w')},
      {"fallback counts characters", std::string(200, 'a').replace(0, 0, "\xC3\xA9") + "\n", "folder",
       "\xC3\xA9" + std::string(159, 'a')},
      {"front-matter value not cut", "---\ndescription: " + long_line + "\n---\n", "folder", long_line},
      {"all lines with colons", "a: b\nc: d\n", "folder", ""},
      {"empty file", "", "folder", ""},
  };
  for (const Case& c : cases) {
    // "folder" is the fallback name, so a result of "folder" shows that no usable name key was
    // found.
    const SkillHeading h = read_skill_heading(c.text, "folder");
    EXPECT_EQ(h.name, c.name) << c.what;
    EXPECT_EQ(h.description, c.description) << c.what;
  }
}

// app_data_dir only computes the path from the data home; unlike skills_dir it makes nothing on
// disk.
TEST(SkillsAppDataDir, FollowsTheDataHomeWithoutCreatingIt) {
  testing::TempDataHome home;
  const CommandOutcome out = app_data_dir();
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.value, home.app_dir().string());
  EXPECT_FALSE(fs::exists(home.app_dir()));
}

}  // namespace
}  // namespace cv::commands
