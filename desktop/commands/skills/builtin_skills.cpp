/*
 * Writes the three built-in SKILL.md texts from kBuiltinSkills into the skills folder, one
 * subfolder per skill, and reports where that folder is. ensure_skills_folder creates the folder
 * and writes a file only where nothing of that name exists, so an existing copy is kept and a
 * removed one comes back on the next call. install_builtin_skills turns that result into a command
 * outcome.
 */
#include "commands/skills/builtin_skills.h"

#include "base/fs_path_text.h"
#include "commands/command_bodies.h"
#include "config/app_paths.h"

#include <fstream>
#include <system_error>

namespace cv::commands {

// Each text opens with a front matter block that read_skill_heading reads for name and
// description, and list_skills uses the folder string as the skill's id.
const std::array<BuiltinSkill, 3> kBuiltinSkills{{
    {"code-review",
     "---\n"
     "name: Code Review\n"
     "description: Systematic review for correctness, security, and maintainability.\n"
     "---\n"
     "Use this skill when asked to review code or a diff.\n"
     "\n"
     "1. Read the changed files and their direct callers before judging.\n"
     "2. Check correctness first: edge cases, error paths, concurrency, data loss.\n"
     "3. Check security: injection, authorization, secret exposure, unsafe deserialization.\n"
     "4. Check maintainability only after correctness and security.\n"
     "5. Report findings ordered by severity with file and line references.\n"
     "6. If you cannot verify a claim, say what evidence is missing. Never invent line numbers.\n"},
    {"repo-recon",
     "---\n"
     "name: Repo Recon\n"
     "description: Map an unfamiliar repository before changing it.\n"
     "---\n"
     "Use this skill when starting work in a codebase you have not seen.\n"
     "\n"
     "1. Identify languages, build tools, entry points, and the test command.\n"
     "2. Map the top-level modules and the data flow between them.\n"
     "3. Find configuration, migrations, and deployment files.\n"
     "4. Locate the narrowest file that controls the requested behavior.\n"
     "5. State assumptions explicitly and list the files you will touch before editing.\n"
     "6. Prefer reading the code over guessing from names.\n"},
    {"release-check",
     "---\n"
     "name: Release Check\n"
     "description: Evidence-based pre-release verification.\n"
     "---\n"
     "Use this skill before claiming work is complete or shipping.\n"
     "\n"
     "1. Run type checks, tests, and the production build. Capture the actual output.\n"
     "2. Re-read the user request and check every requirement against evidence.\n"
     "3. Test the golden path and at least one failure path in the running app.\n"
     "4. Check that no internal infrastructure, secrets, or license-incompatible code shipped.\n"
     "5. If a check cannot run, report it plainly instead of assuming success.\n"
     "6. Summarize what changed, what was verified, and what remains unverified.\n"},
}};

SkillsFolder ensure_skills_folder() {
  const auto dir = cv::paths::skills_dir();
  // With no known location, the fixed error text and an empty path are returned; callers check
  // only the error text.
  if (!dir) return {"unknown path", {}};
  std::error_code ec;
  std::filesystem::create_directories(*dir, ec);
  // create_directories reports no error when the folder already exists, so only a real failure
  // ends the call here.
  if (ec) return {os_error_text(ec.value()), {}};

  for (const BuiltinSkill& skill : kBuiltinSkills) {
    const std::filesystem::path folder = *dir / std::string(skill.folder);
    const std::filesystem::path file = folder / "SKILL.md";
    // Anything of that name (even a folder, even a broken link) counts as present.
    std::error_code status_ec;
    // symlink_status does not follow the link. If the status query itself fails, status_ec is set
    // and the skill is written as if absent.
    if (std::filesystem::symlink_status(file, status_ec).type() != std::filesystem::file_type::not_found &&
        !status_ec) {
      continue;
    }
    // A skill that cannot be written is skipped; the others are still tried.
    std::error_code create_ec;
    std::filesystem::create_directories(folder, create_ec);
    if (create_ec) continue;
    // A failed open or write is dropped silently, and the loop goes on to the next skill.
    std::ofstream out(file, std::ios::binary);
    if (out) out.write(skill.text.data(), static_cast<std::streamsize>(skill.text.size()));
  }
  // An empty error text marks success; the path is returned even when some skills were skipped.
  return {{}, *dir};
}

CommandOutcome install_builtin_skills() {
  SkillsFolder folder = ensure_skills_folder();
  // A non-empty error text is the only failure signal.
  if (!folder.error.empty()) return CommandOutcome::failure(folder.error);
  return CommandOutcome::success(path_as_text(folder.path));
}

}  // namespace cv::commands
