/*
 * Matches text against a wildcard pattern, ignoring case. '*' is any run, '?' is one character,
 * '[...]' is a set with ranges, and a backquote escapes the next character. compile turns the
 * decoded pattern into elements, matches_one tests one element against one code point, and
 * like_match walks text and pattern with one backtrack point. title_matches_window wraps the
 * window text in '*' so it may match anywhere in the title.
 */
#include "commands/desktop/window_title_match.h"

#include "commands/text/unicode_text.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cv::commands {
namespace {

// One pattern element: a literal character, '?', a run of '*', or a set of inclusive code-point
// ranges.
struct Element {
  enum Kind { literal, any_one, any_run, set } kind = literal;
  char32_t ch = 0;
  std::vector<std::pair<char32_t, char32_t>> ranges;  // for `set`
};

std::optional<std::vector<Element>> compile(const std::u32string& p) {
  std::vector<Element> out;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char32_t c = p[i];
    // A trailing backquote has nothing to escape and falls to the last branch as a literal.
    if (c == U'`' && i + 1 < p.size()) {
      out.push_back({Element::literal, p[++i], {}});
    } else if (c == U'*') {
      // Adjacent stars collapse into one any_run, which matches the same.
      if (out.empty() || out.back().kind != Element::any_run) out.push_back({Element::any_run, 0, {}});
    } else if (c == U'?') {
      out.push_back({Element::any_one, 0, {}});
    } else if (c == U'[') {
      Element e{Element::set, 0, {}};
      std::size_t j = i + 1;
      std::vector<char32_t> chars;
      bool closed = false;
      for (; j < p.size(); ++j) {
        char32_t d = p[j];
        if (d == U']') {
          closed = true;
          break;
        }
        if (d == U'`' && j + 1 < p.size()) d = p[++j];
        // "a-z" is a range; a "-" first or last in the set is itself.
        if (p[j] != U'-' || chars.empty() || j + 1 >= p.size() || p[j + 1] == U']') {
          chars.push_back(d);
          e.ranges.push_back({d, d});
          continue;
        }
        char32_t hi = p[++j];
        if (hi == U'`' && j + 1 < p.size()) hi = p[++j];
        // The range widens the element just pushed for its low end, up to hi.
        e.ranges.back().second = hi;
        chars.push_back(hi);
      }
      // An unclosed '[' or an empty "[]" makes the whole pattern invalid, and like_match answers
      // false.
      if (!closed || e.ranges.empty()) return std::nullopt;
      out.push_back(std::move(e));
      // The loop's increment then continues after the ']'.
      i = j;
    } else {
      out.push_back({Element::literal, c, {}});
    }
  }
  return out;
}

bool matches_one(const Element& e, char32_t c) {
  const char32_t lc = lower_code_point(c);
  switch (e.kind) {
    case Element::literal:
      return lower_code_point(e.ch) == lc;
    case Element::any_one:
      return true;
    case Element::set:
      for (const auto& [lo, hi] : e.ranges) {
        // A set member matches by exact code point or by lower-cased bounds. Example: "[A-Z]"
        // matches 'q' through the bounds a..z.
        if ((c >= lo && c <= hi) || (lc >= lower_code_point(lo) && lc <= lower_code_point(hi))) return true;
      }
      return false;
    case Element::any_run:
      break;
  }
  return false;
}

}  // namespace

bool like_match(std::string_view text_utf8, std::string_view pattern_utf8) {
  const auto compiled = compile(decode_utf8(pattern_utf8));
  // An invalid pattern matches nothing.
  if (!compiled) return false;
  const std::vector<Element>& pat = *compiled;
  const std::u32string text = decode_utf8(text_utf8);

  // Greedy match with one backtrack point at the last "*": linear enough for titles.
  std::size_t t = 0, p = 0;
  std::optional<std::size_t> star_p;
  std::size_t star_t = 0;
  while (t < text.size()) {
    // Records the star's place and first tries it as empty.
    if (p < pat.size() && pat[p].kind == Element::any_run) {
      star_p = p++;
      star_t = t;
    } else if (p < pat.size() && matches_one(pat[p], text[t])) {
      ++p;
      ++t;
    } else if (star_p) {
      p = *star_p + 1;
      t = ++star_t;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p].kind == Element::any_run) ++p;
  return p == pat.size();
}

bool title_matches_window(std::string_view title, std::string_view window) {
  // Example: window "Notes" becomes "*Notes*", which matches the title "My Notes - Editor" in any
  // case; wildcard characters in window keep their meaning.
  std::string pattern = "*";
  pattern += window;
  pattern += '*';
  return like_match(title, pattern);
}

}  // namespace cv::commands
