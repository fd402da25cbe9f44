// Includes run one way between the native folders: the shell on the host's services, the
// services on the window, the window on the web view, the web view on the bridge and the
// assets, all of them on the commands, and everything on base and the configuration.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kDesktop = fs::path(CV_TEST_SOURCE_DIR) / ".." / ".." / "desktop";

// The folder a file under desktop/ belongs to: the host's by its concern, others whole.
std::string folder_of(const std::string& path) {
  const auto first = path.find('/');
  if (first == std::string::npos) return path;
  const std::string top = path.substr(0, first);
  if (top != "host") return top;
  const auto second = path.find('/', first + 1);
  return second == std::string::npos ? top : path.substr(0, second);
}

// What each folder may include besides itself.
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"base", {}},
    {"config", {"base"}},
    {"commands", {"base", "config"}},
    {"host/assets", {"base", "config"}},
    {"host/startup", {"base", "config"}},
    {"host/updater", {"base", "config"}},
    {"host/bridge", {"base", "config", "commands"}},
    {"host/webview", {"base", "config", "commands", "host/assets", "host/bridge", "host/startup"}},
    {"host/window",
     {"base", "config", "commands", "host/assets", "host/bridge", "host/startup", "host/webview"}},
    {"host/services",
     {"base", "config", "commands", "host/assets", "host/bridge", "host/startup", "host/updater",
      "host/webview", "host/window"}},
    {"shell",
     {"base", "config", "commands", "host/assets", "host/bridge", "host/startup", "host/updater",
      "host/webview", "host/window", "host/services"}},
};

// The web view sends user-started navigations outside by the opener's own address rule, so
// the two always agree on what may leave the app.
const std::set<std::string> kKnownExceptions = {
    "host/webview/navigation_rule.cpp -> host/services/opener_scope.h",
};

struct Include {
  std::string from;
  std::string to;
};

// Every native source file under desktop/ (the web interface has none of ours).
std::vector<fs::path> native_sources() {
  std::vector<fs::path> files;
  for (const auto& top : fs::directory_iterator(kDesktop)) {
    if (!top.is_directory() || top.path().filename() == "web") continue;
    for (const auto& entry : fs::recursive_directory_iterator(top.path())) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp" || ext == ".in"))
        files.push_back(entry.path());
    }
  }
  return files;
}

// The quoted includes of each file, as written.
std::vector<Include> quoted_includes() {
  std::vector<Include> found;
  const std::regex include_line(R"re(^\s*#\s*include\s+"([^"]+)")re");
  for (const auto& file : native_sources()) {
    std::ifstream in(file);
    std::string line;
    std::smatch match;
    while (std::getline(in, line))
      if (std::regex_search(line, match, include_line))
        found.push_back({file.lexically_relative(kDesktop).generic_string(), match[1].str()});
  }
  return found;
}

TEST(IncludeDirection, NativeFoldersIncludeOnlyWhatLiesBelowThem) {
  const auto includes = quoted_includes();
  ASSERT_GT(includes.size(), 200u) << "the source tree was not found under " << kDesktop;
  std::vector<std::string> against;
  for (const auto& [from, to] : includes) {
    if (!fs::exists(kDesktop / to)) continue;  // a library's own header
    const std::string a = folder_of(from);
    const std::string b = folder_of(to);
    if (a == b) continue;
    const auto rule = kMayInclude.find(a);
    const std::string edge = from + " -> " + to;
    if (rule == kMayInclude.end() || (!rule->second.count(b) && !kKnownExceptions.count(edge)))
      against.push_back(edge);
  }
  EXPECT_TRUE(against.empty()) << ::testing::PrintToString(against);
}

TEST(IncludeDirection, OwnHeadersAreNamedByTheirFolder) {
  // A bare name would resolve only through a per-folder include path; there is one root.
  std::set<std::string> own_names;
  for (const auto& file : native_sources()) own_names.insert(file.filename().string());
  std::vector<std::string> bare;
  for (const auto& [from, to] : quoted_includes())
    if (to.find('/') == std::string::npos && own_names.count(to)) bare.push_back(from + ": " + to);
  EXPECT_TRUE(bare.empty()) << ::testing::PrintToString(bare);
}

}  // namespace
