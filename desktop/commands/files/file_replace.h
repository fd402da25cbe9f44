#pragma once
// Replacing a file's contents without ever exposing a half-written file: the bytes go
// to a fresh, uniquely named file in the target's folder, which is then renamed onto
// the target. The temporary file never outlives a failure. Errors are OS codes.
// These take paths, as the Windows file places do; Linux works through folder handles
// (file_replace_at_linux.h).
#include <string>
#include <string_view>

namespace cv::commands {

// fs_write: a new file (mode 0666 less the umask) takes the target's name; a link at
// the target is replaced, not followed.
int write_file_replacing(const std::string& target, std::string_view bytes);

// fs_edit: `real_target` (an existing file, links already resolved) gets `bytes`; the
// new file keeps the old one's permissions (and owner where allowed) and is flushed to
// disk before it takes the name. A file that cannot be written keeps its contents
// (`original`, what the file holds now, is written back if an in-place rewrite fails).
int rewrite_file_keeping_attributes(const std::string& real_target, std::string_view original,
                                     std::string_view bytes);

}  // namespace cv::commands
