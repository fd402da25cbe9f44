#pragma once
// Which of the process's file mappings hold code and constants only start-up needed: the
// program's own file and the wxWidgets libraries, in the parts nothing ever wrote to. Those
// pages can be dropped from the process once it is idle; a later use maps them in again from
// the page cache. Read from the text of /proc/self/smaps, so it is testable without a process.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cv::host {

struct FileMapping {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  bool writable = false;
  bool anonymous_pages = true;  // copied-on-write pages (relocations): unknown counts as some
  std::string path;
};

// Every mapping that names a file, in the order given.
std::vector<FileMapping> file_mappings(std::string_view smaps);

// The unwritten, read-only mappings of the file that holds `program_address` (the program,
// whatever it is called now, even deleted after an update) and of the wxWidgets libraries.
std::vector<FileMapping> start_up_code(const std::vector<FileMapping>& mappings, std::uintptr_t program_address);

}  // namespace cv::host
