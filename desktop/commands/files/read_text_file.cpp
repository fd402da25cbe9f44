/*
 * Reads the file at args.path and returns its bytes as the result text. It fails when path_facts
 * reports an error, a PathKind::other kind or a size over kHostFileLimit. It fails again when the
 * read itself fails, finds more than the limit, or returns bytes that are not valid UTF-8.
 */
#include "base/utf8_lossy.h"
#include "commands/command_bodies.h"
#include "commands/files/file_io.h"
#include "commands/files/file_limits.h"
#include "commands/files/file_read_texts.h"

namespace cv::commands {

CommandOutcome read_text_file(const FilePathArgs& args) {
  static constexpr const char* kTooLarge = "Ukuran file melebihi 2 MB.";
  const PathFacts facts = path_facts(args.path);
  if (facts.error != 0) return CommandOutcome::failure(os_error_text(facts.error));
  if (facts.kind == PathKind::other) return CommandOutcome::failure(kNotRegularFileText);
  if (facts.size > kHostFileLimit) return CommandOutcome::failure(kTooLarge);

  // A folder is read like a file: the system's refusal is the answer.
  const FileBytes file = read_file_bytes(args.path, kHostFileLimit);
  if (file.not_regular) return CommandOutcome::failure(kNotRegularFileText);
  if (file.error != 0) return CommandOutcome::failure(os_error_text(file.error));
  if (file.more) return CommandOutcome::failure(kTooLarge);  // it grew after the size check
  // The bytes are only checked here; success passes them on unchanged.
  if (!is_valid_utf8(file.bytes)) return CommandOutcome::failure("File bukan teks UTF-8.");
  return CommandOutcome::success(file.bytes);
}

}  // namespace cv::commands
