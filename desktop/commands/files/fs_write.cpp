#include "command_bodies.h"
#include "files/file_io.h"
#include "files/file_limits.h"
#include "files/file_replace.h"
#include "files/path_confinement.h"
#include "files/path_text.h"

namespace cv::commands {

CommandOutcome fs_write(const FsWriteArgs& args) {
  const ConfinedPath target = confine_to_root(args.path, args.root);
  if (target.refusal) return CommandOutcome::failure(*target.refusal);
  if (args.content.size() > kHostFileLimit) return CommandOutcome::failure("Isi file melebihi 2 MB.");

  // Any failure to read the target's facts counts as a new file; it is not reported.
  const bool created = path_facts(target.path).error != 0;

  const std::string parent = split_last_component(target.path).parent;
  if (!parent.empty()) {
    if (const int error = create_folders(parent)) return CommandOutcome::failure(os_error_text(error));
  }
  if (const int error = write_file_replacing(target.path, args.content)) {
    return CommandOutcome::failure(os_error_text(error));
  }
  return CommandOutcome::success(
      Json{{"path", args.path}, {"bytes", static_cast<std::uint64_t>(args.content.size())}, {"created", created}});
}

}  // namespace cv::commands
