/*
 * Checks title_matches_window, which matches a window title against a pattern as PowerShell -like
 * does: case-insensitive beyond ASCII, with ?, * and [...] sets, backtick escapes, and no match at
 * all for an invalid pattern. In the first table a bare word matches inside a longer title, while
 * like_match is tested on its own for matching the whole text.
 */
#include <gtest/gtest.h>

#include "commands/desktop/window_title_match.h"

namespace cv::commands {
namespace {

TEST(DesktopTitleMatch, MatchesLikePowerShellLike) {
  struct Case {
    const char* title;
    const char* window;
    bool matches;
  };
  const Case cases[] = {
      {"Untitled - Notepad", "notepad", true},
      {"Untitled - Notepad", "NOTEPAD", true},
      {"Untitled - Notepad", "Note?ad", true},
      {"Untitled - Notepad", "Untitled*pad", true},
      {"Untitled - Notepad", "pad -", false},
      {"Notes [bc]", "[xyz]", false},                 // a set of one letter, not brackets
      {"Report d.txt", "[draft]", true},
      {"Report [draft].txt", "`[draft`]", true},      // escaped brackets are literal
      {"Report [draft].txt", "[[]draft]", true},
      {"Chapter 7", "chapter [0-9]", true},
      {"Chapter x", "chapter [0-9]", false},
      {"ÄRGER im Büro", "ärger", true},               // case folding beyond ASCII
      {"Σίσυφος", "σίσυφος", true},
      {"anything", "", true},
      {"", "", true},
      {"abc", "[abc", false},                         // an invalid pattern matches nothing
      {"a*c", "a`*c", true},
      {"abc", "a`*c", false},
      {"what? yes", "what`?", true},
      {"aaaaaaaaaaaaaaaaaaaaaaaab", "a*a*a*a*a*c", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(title_matches_window(c.title, c.window), c.matches) << c.title << " / " << c.window;
  }
}

// like_match anchors at both ends: "abcd" fails "abc" although it starts with it, "?" stands for
// exactly one character, and a "-" first in a set is taken literally.
TEST(DesktopTitleMatch, WholePatternAnchors) {
  EXPECT_TRUE(like_match("abc", "abc"));
  EXPECT_FALSE(like_match("abcd", "abc"));
  EXPECT_FALSE(like_match("xabc", "abc"));
  EXPECT_TRUE(like_match("abc", "a?c"));
  EXPECT_FALSE(like_match("ac", "a?c"));
  EXPECT_TRUE(like_match("a-b", "a[-x]b"));
}

}  // namespace
}  // namespace cv::commands
