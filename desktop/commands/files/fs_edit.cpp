/*
 * Replaces a piece of text in a UTF-8 file, either its single occurrence or all of them. fs_edit
 * places the path and turns an allocation failure anywhere in the edit into an ordinary failure.
 * apply_edit reads the whole file, checks it is valid UTF-8 and lets apply_text_edit count the
 * matches. Zero matches, or several without replace_all, are refused before anything is written;
 * otherwise rewrite_place gets both the old bytes and the new text.
 */
#include <new>
#include <string>
#include <string_view>

#include "base/utf8_lossy.h"
#include "commands/command_bodies.h"
#include "commands/files/file_io.h"
#include "commands/files/file_place.h"
#include "commands/files/file_read_texts.h"

namespace cv::commands {
namespace {

// The count is filled even when the edit is refused, so the caller can report it; `text` then
// stays empty.
struct EditedText {
  std::size_t occurrences = 0;
  std::string text;  // built only when the edit goes ahead
};

// Non-overlapping occurrences from the start; replacements are never searched again.
EditedText apply_text_edit(std::string_view text, std::string_view old_piece, std::string_view new_piece,
                           bool replace_all) {
  // Counting pass. For text "aaaa" and old piece "aa", matches are found at 0 and 2, and the
  // search resumes at 4, so the count is 2 and not 3.
  EditedText out;
  for (std::size_t at = text.find(old_piece); at != std::string_view::npos;
       at = text.find(old_piece, at + old_piece.size())) {
    ++out.occurrences;
  }
  // Returns before any copy is built when the edit will be refused.
  if (out.occurrences == 0 || (out.occurrences > 1 && !replace_all)) return out;
  // Estimate only: the removed old pieces are not subtracted, so the reservation may exceed the
  // final size.
  out.text.reserve(text.size() + out.occurrences * new_piece.size());
  std::size_t copied = 0;
  // Same search as the counting pass, so the positions agree with the count; each gap before a
  // match is copied, then the new piece.
  for (std::size_t at = text.find(old_piece); at != std::string_view::npos;
       at = text.find(old_piece, at + old_piece.size())) {
    out.text.append(text.substr(copied, at - copied));
    out.text.append(new_piece);
    copied = at + old_piece.size();
  }
  // The tail after the last match, or nothing when the last match ends the text.
  out.text.append(text.substr(copied));
  return out;
}

CommandOutcome apply_edit(const FilePlace& target, const FsEditArgs& args) {
  // An empty old_string would match at 0 and the search would never advance, so it is refused
  // before the file is read.
  if (args.oldString.empty()) return CommandOutcome::failure("old_string tidak boleh kosong.");

  // No cap is given: counting and rewriting need the whole file.
  const FileBytes file = read_place(target, std::nullopt);
  if (file.not_regular) return CommandOutcome::failure(kNotRegularFileText);
  if (file.error != 0) return CommandOutcome::failure(os_error_text(file.error));
  if (!is_valid_utf8(file.bytes)) return CommandOutcome::failure("stream did not contain valid UTF-8");

  const bool replace_all = args.replaceAll.value_or(false);
  const EditedText edited = apply_text_edit(file.bytes, args.oldString, args.newString, replace_all);
  if (edited.occurrences == 0) return CommandOutcome::failure("old_string tidak ditemukan di file.");
  if (edited.occurrences > 1 && !replace_all) {
    return CommandOutcome::failure("old_string muncul " + std::to_string(edited.occurrences) +
                                   " kali. Perpanjang potongannya atau kirim replace_all.");
  }
  if (const int error = rewrite_place(target, file.bytes, edited.text)) {
    return CommandOutcome::failure(os_error_text(error));
  }
  // Without replace_all, exactly one match got this far, so 1 is reported.
  return CommandOutcome::success(
      Json{{"path", args.path}, {"replacements", static_cast<std::uint64_t>(replace_all ? edited.occurrences : 1)}});
}

}  // namespace

CommandOutcome fs_edit(const FsEditArgs& args) {
  // The new contents replace the file that the path finally names, so a link stays a link.
  const FilePlace target = place_file(args.path, args.root, PlaceFor::rewriting);
  if (target.refusal) return CommandOutcome::failure(*target.refusal);
  // Covers the read, the counting and both string builds, each of which can allocate.
  try {
    return apply_edit(target, args);
  } catch (const std::bad_alloc&) {
    // A file too large to hold twice: refused, the file untouched.
    return CommandOutcome::failure(os_error_text(kOutOfMemoryError));
  }
}

}  // namespace cv::commands
