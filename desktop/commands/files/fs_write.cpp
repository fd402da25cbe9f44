#include "commands/command_bodies.h"
#include "commands/files/file_limits.h"
#include "commands/files/file_place.h"
#include "commands/files/file_read_texts.h"

namespace cv::commands {

CommandOutcome fs_write(const FsWriteArgs& args) {
  // What the path leads to decides the confinement and `created`; the name itself is what
  // gets replaced, so a link there becomes a file and its target stays as it was.
  bool created = false;
  {
    // Let go before the name is replaced: on Windows the look holds the target open.
    const FilePlace destination = place_file(args.path, args.root, PlaceFor::reading);
    if (destination.refusal) return CommandOutcome::failure(*destination.refusal);
    if (args.content.size() > kHostFileLimit) return CommandOutcome::failure("Isi file melebihi 2 MB.");

    // Any failure to read the target's facts counts as a new file; it is not reported.
    const PathFacts facts = place_facts(destination);
    created = facts.error != 0;
    // A FIFO, socket or device is no file to replace.
    if (!created && facts.kind == PathKind::other) return CommandOutcome::failure(kNotRegularFileText);
  }

  const FilePlace slot = place_file(args.path, args.root, PlaceFor::replacing);
  if (slot.refusal) return CommandOutcome::failure(*slot.refusal);
  if (const int error = make_place_folders(slot)) return CommandOutcome::failure(os_error_text(error));
  if (const int error = replace_place(slot, args.content)) return CommandOutcome::failure(os_error_text(error));
  return CommandOutcome::success(
      Json{{"path", args.path}, {"bytes", static_cast<std::uint64_t>(args.content.size())}, {"created", created}});
}

}  // namespace cv::commands
