/*
 * Reads a skill's name and description from a leading --- block of key: value lines. The name
 * defaults to the folder name. The description falls back to the text's first plain line, cut to
 * kMaxFallbackDescriptionChars code points.
 */
#include "commands/skills/skill_front_matter.h"

#include "commands/text/unicode_text.h"

#include <optional>
#include <vector>

namespace cv::commands {
namespace {

// Lines end at line feeds; a carriage return just before one is dropped.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // The <= lets text without a final newline end in a last line, and an empty piece after a
  // trailing newline is dropped, so "a\nb\n" gives two lines.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (last && line.empty()) break;
    lines.push_back(line);
    if (last) break;
    start = end + 1;
  }
  return lines;
}

// Every repeat on both ends goes, so '""x""' becomes x, and an unbalanced quote is removed as
// well.
std::string_view strip_edges(std::string_view v, char q) {
  while (!v.empty() && v.front() == q) v.remove_prefix(1);
  while (!v.empty() && v.back() == q) v.remove_suffix(1);
  return v;
}

}  // namespace

SkillHeading read_skill_heading(std::string_view text, std::string_view folder_name) {
  SkillHeading heading{std::string(folder_name), {}};
  std::optional<std::string> description;

  // The block ends at the first line that starts with ---, and the text passed on excludes both
  // markers.
  if (text.substr(0, 3) == "---") {
    const std::size_t close = text.find("\n---", 3);
    if (close != std::string_view::npos) {
      for (std::string_view line : split_lines(text.substr(3, close - 3))) {
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = trim_unicode_space(line.substr(0, colon));
        std::string_view value = trim_unicode_space(line.substr(colon + 1));
        // Double quotes are stripped first, so '"x"' keeps its inner double quotes.
        value = strip_edges(strip_edges(value, '"'), '\'');
        // An empty value leaves the default in place; a later repeat of a key overrides an earlier
        // one.
        if (value.empty()) continue;
        if (key == "name") heading.name = std::string(value);
        if (key == "description") description = std::string(value);
      }
    }
  }

  if (!description) {
    description = std::string();
    for (std::string_view line : split_lines(text)) {
      const std::string_view trimmed = trim_unicode_space(line);
      // Any line with a colon is skipped, so front matter lines never become the fallback.
      if (trimmed.empty() || trimmed.substr(0, 3) == "---" || trimmed.find(':') != std::string_view::npos) continue;
      std::u32string points = decode_utf8(trimmed);
      // Cutting decoded code points keeps a multibyte character from being split.
      if (points.size() > kMaxFallbackDescriptionChars) points.resize(kMaxFallbackDescriptionChars);
      description = encode_utf8(points);
      break;
    }
  }
  heading.description = std::move(*description);
  return heading;
}

}  // namespace cv::commands
