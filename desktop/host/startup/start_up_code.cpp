/*
 * Turns the text of /proc/self/smaps into the file mappings it lists, then picks the ones whose
 * pages can be dropped and read back from their file. file_mappings reads line by line: a header
 * line opens a mapping, the "Anonymous:" field line after it records whether any of its pages were
 * copied on write, and other field lines are skipped. A mapping is kept only when the next header
 * or the end of the text arrives, and only if its path starts with '/'. start_up_code then keeps
 * the read-only, uncopied mappings of the program's file and of the wx libraries.
 */
#include "host/startup/start_up_code.h"

#include <charconv>

namespace cv::host {
namespace {

// The whole text must be hex: an empty half of "55d0-" fails in from_chars, and a stray character
// fails the end check.
bool parse_hex(std::string_view text, std::uintptr_t& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, 16);
  return ec == std::errc() && end == text.data() + text.size();
}

// Skips leading spaces and returns the field up to the next space, leaving `line` at that space: "
// ab cd" gives "ab" and leaves " cd"; a line of only spaces is emptied.
std::string_view next_field(std::string_view& line) {
  const auto start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return line = {};
  line.remove_prefix(start);
  const auto end = line.find(' ');
  const std::string_view field = line.substr(0, end);
  line.remove_prefix(end == std::string_view::npos ? line.size() : end);
  return field;
}

// "start-end perms offset dev inode   path": the path keeps its own spaces.
bool parse_header(std::string_view line, FileMapping& out, bool& names_file) {
  // For "55d0-55e0 r-xp 00000000 08:01 1234   /usr/bin/app" the fields are "55d0-55e0" and "r-xp",
  // and `line` is left as "   /usr/bin/app".
  const std::string_view range = next_field(line);
  const std::string_view perms = next_field(line);
  next_field(line);  // offset
  next_field(line);  // device
  next_field(line);  // inode
  const auto dash = range.find('-');
  if (dash == std::string_view::npos || perms.size() < 4) return false;
  if (!parse_hex(range.substr(0, dash), out.start) || !parse_hex(range.substr(dash + 1), out.end)) return false;
  out.writable = perms[1] == 'w';
  // Stays true until the mapping's own "Anonymous:" line says 0.
  out.anonymous_pages = true;
  const auto path_start = line.find_first_not_of(' ');
  out.path = path_start == std::string_view::npos ? std::string() : std::string(line.substr(path_start));
  // "[heap]", "[stack]" and path-less mappings name no file; the path keeps any trailing "
  // (deleted)".
  names_file = !out.path.empty() && out.path.front() == '/';
  return true;
}

// Matches on the file name only, so "/usr/lib/libwx_gtk3u_core-3.2.so.0" counts and a directory
// called "libwx_x" does not.
bool is_wx_library(std::string_view path) {
  const auto slash = path.rfind('/');
  return path.substr(slash == std::string_view::npos ? 0 : slash + 1).rfind("libwx_", 0) == 0;
}

}  // namespace

std::vector<FileMapping> file_mappings(std::string_view smaps) {
  std::vector<FileMapping> out;
  bool current_names_file = false;
  FileMapping current;
  bool have_current = false;
  auto flush = [&] {
    if (have_current && current_names_file) out.push_back(current);
    have_current = false;
  };
  while (!smaps.empty()) {
    const auto eol = smaps.find('\n');
    const std::string_view line = smaps.substr(0, eol);
    smaps.remove_prefix(eol == std::string_view::npos ? smaps.size() : eol + 1);
    if (line.empty()) continue;
    constexpr std::string_view kAnonymous = "Anonymous:";
    // "Anonymous:        12 kB" gives "12", so pages were copied; only "0" clears the flag, and a
    // line before any header is ignored.
    if (line.rfind(kAnonymous, 0) == 0) {
      std::string_view rest = line.substr(kAnonymous.size());
      const std::string_view kib = next_field(rest);
      if (have_current) current.anonymous_pages = kib != "0";
      continue;
    }
    // Field lines start with a name and a colon; a mapping's line with its address range.
    FileMapping next;
    bool names_file = false;
    // Field lines such as "Rss: 4 kB" have their colon before the first space; a header's only
    // colon is in the device field, after it. A line that fails both tests is skipped and leaves
    // the open mapping open.
    if (line.find(':') < line.find(' ') || !parse_header(line, next, names_file)) continue;
    flush();
    current = std::move(next);
    current_names_file = names_file;
    have_current = true;
  }
  // The last mapping has no following header to close it.
  flush();
  return out;
}

// The program's path comes from the last mapping that holds the address; if none holds it,
// `program` stays empty and only wx libraries are chosen.
std::vector<FileMapping> start_up_code(const std::vector<FileMapping>& mappings, std::uintptr_t program_address) {
  std::string program;
  for (const FileMapping& m : mappings) {
    if (m.start <= program_address && program_address < m.end) program = m.path;
  }
  std::vector<FileMapping> out;
  for (const FileMapping& m : mappings) {
    // A page copied on write would come back from the file without its changes, and a writable one
    // may hold data the file lacks.
    if (m.writable || m.anonymous_pages) continue;
    if ((!program.empty() && m.path == program) || is_wx_library(m.path)) out.push_back(m);
  }
  return out;
}

}  // namespace cv::host
