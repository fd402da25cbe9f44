#pragma once
// Reading a SKILL.md: the name and description from its front matter (a "---" block at
// the very start), with the description falling back to the text's first plain line.
#include <string>
#include <string_view>

namespace cv::commands {

struct SkillHeading {
  std::string name;         // the folder name unless the front matter gives one
  std::string description;  // never absent; empty when nothing qualifies
};

inline constexpr std::size_t kMaxFallbackDescriptionChars = 160;

SkillHeading read_skill_heading(std::string_view text, std::string_view folder_name);

}  // namespace cv::commands
