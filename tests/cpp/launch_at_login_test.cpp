// The XDG autostart entry (Linux).
#include "host/services/launch_at_login.h"

#include "config/app_paths.h"
#include "host/services/desktop_entry.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
namespace login = cv::host::launch_at_login;

namespace {

// Reads an Exec value back the way a desktop reads it: string escapes first, then the
// quoting, then "%%". Returns nullopt for anything but one quoted argument.
std::optional<std::string> parse_exec(const std::string& value) {
  std::string unescaped;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash that ends the value has nothing after it to escape, so it is kept as a plain
    // byte instead of reading past the end.
    if (value[i] != '\\' || i + 1 == value.size()) {
      unescaped += value[i];
      continue;
    }
    // The pre-increment consumes the escape letter. Any other letter after a backslash returns
    // nullopt, so a writer that emitted one fails the round trip.
    switch (value[++i]) {
      case '\\': unescaped += '\\'; break;
      case 'n': unescaped += '\n'; break;
      case 't': unescaped += '\t'; break;
      case 'r': unescaped += '\r'; break;
      case 's': unescaped += ' '; break;
      default: return std::nullopt;
    }
  }
  // An unquoted value, or one made only of a lone quote, is refused: the writer must emit exactly
  // one quoted argument.
  if (unescaped.size() < 2 || unescaped.front() != '"' || unescaped.back() != '"') return std::nullopt;
  std::string arg;
  // Walks only the characters between the outer quotes, indices 1 to size-2.
  for (std::size_t i = 1; i + 1 < unescaped.size(); ++i) {
    char c = unescaped[i];
    if (c == '"' || c == '`' || c == '$') return std::nullopt;  // must have been escaped
    if (c == '\\') {
      // After the increment, i + 1 >= size means the escaped character is the closing quote
      // itself, so a value ending in an unescaped backslash is refused.
      c = unescaped[++i];
      if (i + 1 >= unescaped.size() || (c != '"' && c != '`' && c != '$' && c != '\\')) return std::nullopt;
    } else if (c == '%') {
      // A percent at the end reads the closing quote here and is refused; "%%" yields one '%'.
      if (unescaped[++i] != '%') return std::nullopt;  // a field code, which we never write
    }
    arg += c;
  }
  return arg;
}

// Each test gets a fresh temporary folder as XDG_CONFIG_HOME, so enable and disable write under
// it. TearDown restores the previous value, or unsets the variable if it was unset.
class LaunchAtLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old value is saved before being overwritten; saved_ staying empty is how TearDown tells
    // "was unset" from "was set".
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old;
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  }
  void TearDown() override {
    if (saved_) setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
  }

  // Where the tests expect the entry: <XDG_CONFIG_HOME>/autostart/com.corvane.studio.desktop.
  fs::path entry() const { return dir_ / "autostart" / "com.corvane.studio.desktop"; }

  std::string read_entry() const {
    std::ifstream in(entry());
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // Returns the text after "Exec=" on the first such line, or an empty string when there is none.
  std::string exec_line() const {
    std::istringstream in(read_entry());
    for (std::string line; std::getline(in, line);)
      if (line.starts_with("Exec=")) return line.substr(5);
    return {};
  }

  cv::test_support::TempFolder folder_{"cv-autostart"};
  // Declared after folder_, so folder_ is already constructed when its path is taken here.
  const fs::path dir_ = folder_.path();
  std::optional<std::string> saved_;
};

}  // namespace

// Each path holds characters the Exec rules treat specially: spaces, quotes, backquote, $,
// backslash, %, tab, newline, shell symbols and non-ASCII text. The value may carry no raw
// newline, which would split the entry's line.
TEST(DesktopEntryExec, RoundTripsAwkwardPaths) {
  for (const char* path : {"/usr/bin/corvane-studio", "/opt/Corvane Studio/corvane studio",
                           "/home/a\"b/c`d/$HOME/e\\f", "/tmp/100%/x%%y", "/tmp/tab\there",
                           "/tmp/new\nline", "/tmp/back\\\\slashes\\", "/tmp/it's;&|<>*?#()~",
                           "/tmp/ünïcødé"}) {
    const std::string value = cv::host::exec_value_for(path);
    EXPECT_EQ(value.find('\n'), std::string::npos) << path;
    EXPECT_EQ(parse_exec(value), std::optional<std::string>(path)) << value;
  }
}

TEST(DesktopEntryExec, EscapesAsTheRulesSay) {
  EXPECT_EQ(cv::host::exec_value_for("/a b/c"), "\"/a b/c\"");
  // One backslash: quoted to two, then each doubled again for the string value.
  EXPECT_EQ(cv::host::exec_value_for("a\\b"), "\"a\\\\\\\\b\"");
  // Each of $, " and ` gets a quoting backslash, which the string escaping then doubles, so each
  // ends up after two backslashes.
  EXPECT_EQ(cv::host::exec_value_for("$x\"`"), "\"\\\\$x\\\\\"\\\\`\"");
  // A lone percent is doubled so a desktop does not read it as a field code.
  EXPECT_EQ(cv::host::exec_value_for("50%"), "\"50%%\"");
}

// The steps run in order and each depends on the entry the one before left behind.
TEST_F(LaunchAtLogin, EnableWritesTheEntryDisableRemovesIt) {
  const login::EnabledQuery before = login::is_enabled();
  EXPECT_FALSE(before.enabled);
  EXPECT_EQ(before.error, std::nullopt);

  // Quotes, $ and a backslash in the path make the Exec line pass through both escaping layers.
  const fs::path exe = "/opt/My \"Apps\"/$bin/back\\slash/corvane studio";
  ASSERT_EQ(login::enable(exe), std::nullopt);  // creates the autostart folder too
  ASSERT_TRUE(fs::exists(entry()));
  const std::string text = read_entry();
  EXPECT_TRUE(text.starts_with("[Desktop Entry]\n"));
  for (const char* line : {"\nType=Application\n", "\nName=Corvane Studio\n",
                           "\nX-GNOME-Autostart-enabled=true\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(parse_exec(exec_line()), std::optional<std::string>(exe.string()));
  EXPECT_TRUE(login::is_enabled().enabled);

  // Enabling again just rewrites it.
  ASSERT_EQ(login::enable("/usr/bin/corvane-studio"), std::nullopt);
  // A plain path needs no escapes, so the value is just the path in quotes.
  EXPECT_EQ(exec_line(), "\"/usr/bin/corvane-studio\"");

  ASSERT_EQ(login::disable(), std::nullopt);
  EXPECT_FALSE(fs::exists(entry()));
  EXPECT_FALSE(login::is_enabled().enabled);
  EXPECT_EQ(login::disable(), std::nullopt);  // nothing to remove is fine
}

// Every case overwrites the same file. Only Hidden=true inside the [Desktop Entry] group disables,
// with spaces around '=' allowed. Hidden in another group does not count, and an empty file still
// counts as enabled.
TEST_F(LaunchAtLogin, HiddenEntryCountsAsDisabled) {
  fs::create_directories(entry().parent_path());
  struct Case { const char* text; bool enabled; };
  for (const Case& c :
       {Case{"[Desktop Entry]\nType=Application\nHidden=true\n", false},
        Case{"[Desktop Entry]\nHidden = true\nExec=x\n", false},
        Case{"[Desktop Entry]\nHidden=false\nExec=x\n", true},
        Case{"[Desktop Entry]\nExec=x\n[Desktop Action a]\nHidden=true\n", true},
        Case{"", true}}) {
    // The temporary stream is flushed and closed at the end of this statement, before is_enabled
    // reads the file.
    std::ofstream(entry()) << c.text;
    const auto query = login::is_enabled();
    EXPECT_EQ(query.enabled, c.enabled) << c.text;
    EXPECT_EQ(query.error, std::nullopt);
  }
}

// Failures come back as non-empty error text in the return value, not as exceptions.
TEST_F(LaunchAtLogin, ErrorsAreValues) {
  // The autostart "folder" is a file: nothing can be written under it.
  std::ofstream(dir_ / "autostart") << "x";
  const auto error = login::enable("/usr/bin/corvane-studio");
  ASSERT_TRUE(error.has_value());
  EXPECT_FALSE(error->empty());
  // A failed enable leaves nothing that reads as enabled.
  EXPECT_FALSE(login::is_enabled().enabled);

  // A folder where the entry should be is no entry.
  fs::remove(dir_ / "autostart");
  // Makes a directory at the entry's own path.
  fs::create_directories(entry());
  EXPECT_FALSE(login::is_enabled().enabled);
}

TEST_F(LaunchAtLogin, OnlyTheUsersOwnEntryCounts) {
  // A machine-wide entry (XDG_CONFIG_DIRS) is neither reported nor touched: it would start
  // the app for every user, and this session could not remove it.
  const fs::path system_dir = dir_ / "system";
  fs::create_directories(system_dir / "autostart");
  const fs::path system_entry = system_dir / "autostart" / "com.corvane.studio.desktop";
  std::ofstream(system_entry) << "[Desktop Entry]\nType=Application\nExec=/usr/bin/corvane-studio\n";
  // The fixture does not manage XDG_CONFIG_DIRS, so this test saves it and restores it at its end.
  const char* old_dirs = std::getenv("XDG_CONFIG_DIRS");
  const std::optional<std::string> saved_dirs = old_dirs ? std::optional<std::string>(old_dirs) : std::nullopt;
  setenv("XDG_CONFIG_DIRS", system_dir.c_str(), 1);

  EXPECT_FALSE(login::is_enabled().enabled);
  ASSERT_EQ(login::enable("/usr/bin/corvane-studio"), std::nullopt);
  EXPECT_TRUE(fs::exists(entry()));
  ASSERT_EQ(login::disable(), std::nullopt);
  EXPECT_FALSE(fs::exists(entry()));
  // disable removed only the user's entry; the machine-wide one is still there.
  EXPECT_TRUE(fs::exists(system_entry));

  if (saved_dirs) setenv("XDG_CONFIG_DIRS", saved_dirs->c_str(), 1);
  else unsetenv("XDG_CONFIG_DIRS");
}
