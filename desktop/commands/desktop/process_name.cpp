/*
 * Picks a process's display name from three /proc readings, in order. First comes the base name of
 * the exe link target with a trailing " (deleted)" removed, then the base name of the first
 * command-line argument, then the trimmed comm. Each result passes through utf8_lossy.
 */
#include "commands/desktop/process_name.h"

#include "base/utf8_lossy.h"
#include "commands/text/unicode_text.h"

namespace cv::commands {
namespace {

// Only '/' separates. A path with no slash is returned whole, and one ending in '/' gives an empty
// name, which sends the caller to the next source.
std::string_view base_name(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string process_display_name(const std::optional<std::string>& exe_target, std::string_view cmdline,
                                 std::string_view comm) {
  if (exe_target) {
    std::string_view target = *exe_target;
    // The kernel marks an executable that was removed (or replaced) since it started.
    constexpr std::string_view kDeleted = " (deleted)";
    // The size check requires text before the suffix, so a target that is only the suffix stays as
    // it is.
    if (target.size() > kDeleted.size() && target.substr(target.size() - kDeleted.size()) == kDeleted) {
      target.remove_suffix(kDeleted.size());
    }
    const std::string_view name = base_name(target);
    if (!name.empty()) return utf8_lossy(name);
  }
  // With no NUL, find gives npos and substr keeps the whole string.
  const std::string_view first_arg = cmdline.substr(0, cmdline.find('\0'));
  const std::string_view name = base_name(first_arg);
  if (!name.empty()) return utf8_lossy(name);
  // The trim also drops the newline that ends comm.
  return std::string(trim_unicode_space(utf8_lossy(comm)));
}

}  // namespace cv::commands
