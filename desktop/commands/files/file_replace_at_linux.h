#pragma once
// Replacing a file's contents relative to a folder handle (AT_FDCWD with a plain path):
// the bytes go to a fresh, uniquely named file beside the target, which is then renamed
// onto it, so a half-written target is never seen. The temporary file never outlives a
// failure. `name` may hold folders of its own; the temporary file goes into the last.
// Errors are OS codes.
#include <string>
#include <string_view>

namespace cv::commands {

// fs_write: a new file (mode 0666 less the umask) takes the name; a link there is
// replaced, not followed.
int replace_file_at(int folder, const std::string& name, std::string_view bytes);

// fs_edit: the existing file `name` (links already resolved; `nofollow` as in
// file_io_at_linux.h) gets `bytes`, keeping its permissions (and owner where allowed),
// flushed to disk before it takes the name. Where the folder refuses a new file the file
// is rewritten in place, whole or not at all: `original` is what it held before.
int rewrite_file_at(int folder, const std::string& name, int nofollow, std::string_view original,
                    std::string_view bytes);

}  // namespace cv::commands
