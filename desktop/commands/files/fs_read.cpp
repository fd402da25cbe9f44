/*
 * Reads a file as text, up to a byte cap. The path's kind is checked first, with separate failures
 * for a folder and for anything that is not a regular file. The bytes read are decoded lossily,
 * and a note naming the cap is appended when the file went on past it.
 */
#include <algorithm>
#include <string>

#include "base/utf8_lossy.h"
#include "commands/command_bodies.h"
#include "commands/files/file_io.h"
#include "commands/files/file_limits.h"
#include "commands/files/file_place.h"
#include "commands/files/file_read_texts.h"

namespace cv::commands {

CommandOutcome fs_read(const FsReadArgs& args) {
  const FilePlace target = place_file(args.path, args.root, PlaceFor::reading);
  if (target.refusal) return CommandOutcome::failure(*target.refusal);

  const PathFacts facts = place_facts(target);
  if (facts.error != 0) return CommandOutcome::failure(os_error_text(facts.error));
  if (facts.kind == PathKind::folder) return CommandOutcome::failure("Path ini adalah folder, bukan file.");
  if (facts.kind == PathKind::other) return CommandOutcome::failure(kNotRegularFileText);

  // Example: maxBytes 100 gives a cap of 100; a maxBytes above kHostFileLimit is cut to that
  // limit; none gives kFsReadDefaultMaxBytes.
  const std::uint64_t cap = args.maxBytes ? std::min(*args.maxBytes, kHostFileLimit) : kFsReadDefaultMaxBytes;
  // Only cap + 1 bytes are read: enough to know whether the note is due.
  FileBytes file = read_place(target, cap);
  // Checked again, as the path can change between the facts and the read.
  if (file.not_regular) return CommandOutcome::failure(kNotRegularFileText);
  if (file.error != 0) return CommandOutcome::failure(os_error_text(file.error));

  // Unlike fs_edit, invalid UTF-8 does not fail here.
  std::string text = utf8_lossy(std::move(file.bytes));
  // The note gives the cap, not the file's real size.
  if (file.more) text += "\n\n[... dipotong pada " + std::to_string(cap) + " byte ...]";
  return CommandOutcome::success(std::move(text));
}

}  // namespace cv::commands
