// skills_dir, list_skills and app_data_dir: the skills folder in the application-data
// folder, restored with the built-in skills before it is shown or listed.
#include "base/fs_path_text.h"
#include "base/utf8_lossy.h"
#include "commands/command_bodies.h"
#include "commands/files/file_io.h"
#include "commands/files/file_limits.h"
#include "commands/skills/builtin_skills.h"
#include "commands/skills/skill_front_matter.h"
#include "commands/text/unicode_lower.h"
#include "config/app_paths.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace cv::commands {
namespace {

struct SkillRecord {
  std::string id;
  SkillHeading heading;
  std::string content;
  std::string sort_key;
};

// Read the way the file commands read: a non-blocking open and only a regular file, so
// a FIFO cannot hold the worker and a link to a device cannot fill memory. A file over
// the host's file limit is left out whole rather than listed cut.
std::optional<std::string> read_skill_file(const std::filesystem::path& file) {
  std::string path;
  try {
    const std::u8string utf8 = file.u8string();
    path.assign(utf8.begin(), utf8.end());
  } catch (const std::exception&) {
    return std::nullopt;  // a name the platform cannot spell as UTF-8
  }
  FileBytes read = read_file_bytes(path, kHostFileLimit);
  if (read.error != 0 || read.not_regular || read.more || !is_valid_utf8(read.bytes)) return std::nullopt;
  return std::move(read.bytes);
}

}  // namespace

CommandOutcome app_data_dir() {
  const auto dir = cv::paths::app_data_dir();
  if (!dir) return CommandOutcome::failure("unknown path");
  return CommandOutcome::success(path_as_text(*dir));
}

CommandOutcome skills_dir() { return install_builtin_skills(); }

CommandOutcome list_skills() {
  const SkillsFolder folder = ensure_skills_folder();
  if (!folder.error.empty()) return CommandOutcome::failure(folder.error);

  std::error_code ec;
  std::filesystem::directory_iterator it(folder.path, ec);
  if (ec) return CommandOutcome::failure(os_error_text(ec.value()));

  std::vector<SkillRecord> skills;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    std::error_code entry_ec;
    const std::filesystem::path& entry = it->path();
    if (!std::filesystem::is_directory(entry, entry_ec) || entry_ec) continue;
    // A folder named SKILL.md fails to read and is no skill either.
    auto text = read_skill_file(entry / "SKILL.md");
    if (!text) continue;
    SkillRecord record;
    record.id = path_as_text(entry.filename());
    record.heading = read_skill_heading(*text, record.id);
    record.content = std::move(*text);
    record.sort_key = unicode_lower(record.heading.name);
    skills.push_back(std::move(record));
  }

  // Byte order of the lower-cased UTF-8 names; ties keep the listing order.
  std::stable_sort(skills.begin(), skills.end(),
                   [](const SkillRecord& a, const SkillRecord& b) { return a.sort_key < b.sort_key; });

  Json result = Json::array();
  for (SkillRecord& s : skills) {
    Json entry = Json::object();
    entry["id"] = s.id;
    entry["name"] = s.heading.name;
    entry["description"] = s.heading.description;
    entry["content"] = std::move(s.content);
    result.push_back(std::move(entry));
  }
  return CommandOutcome::success(std::move(result));
}

}  // namespace cv::commands
