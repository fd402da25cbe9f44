#pragma once
// The compact JSON text of a reply, written in one pass. Large string results (a file's text,
// a command's output) dominate the bridge's traffic, so strings are escaped by a single scan
// that copies valid UTF-8 through in runs instead of decoding and re-encoding it.
#include "base/command_outcome.h"

#include <string>
#include <string_view>

namespace cv::commands {

// Appends `text` as a JSON string literal: the standard escapes (\" \\ \b \f \n \r \t, other
// control characters as \u00xx), non-ASCII kept as UTF-8, each maximal invalid UTF-8 subpart
// replaced by one U+FFFD. With `escape_line_separators`, U+2028 and U+2029 are written as
// \u2028 and \u2029 so the literal is also safe in older script parsers.
void append_json_string(std::string& out, std::string_view text, bool escape_line_separators = false);

// Compact JSON of `value` (no blanks, keys in stored order), strings written as above.
std::string compact_json_text(const Json& value);

}  // namespace cv::commands
