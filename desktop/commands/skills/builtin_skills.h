#pragma once
// The skills shipped with the application, written into the skills folder when missing.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace cv::commands {

struct BuiltinSkill {
  std::string_view folder;
  std::string_view text;  // the whole SKILL.md
};

extern const std::array<BuiltinSkill, 3> kBuiltinSkills;

// Creates the skills folder and writes each built-in SKILL.md that does not exist yet;
// existing files (and folders of that name) are never touched. Returns the folder's
// path as text, or an error text in `error`.
struct SkillsFolder {
  std::string error;
  std::filesystem::path path;
};
SkillsFolder ensure_skills_folder();

}  // namespace cv::commands
