/*
 * Builds /proc/PID/smaps text by hand and feeds it to file_mappings, which keeps only mappings
 * that name a file along with their range, writability and whether they hold anonymous pages.
 * start_up_code then picks from those mappings: it takes the ones belonging to the program that
 * holds a given address, plus the wx libraries, and only when they are neither writable nor
 * copied.
 */
#include "host/startup/start_up_code.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using cv::host::file_mappings;
using cv::host::FileMapping;
using cv::host::start_up_code;

namespace {

// One mapping as /proc/PID/smaps shows it, with the fields that matter here among others.
std::string mapping(const char* range, const char* perms, const char* path, int anonymous_kib) {
  // Header line: address range, permissions, offset, device and inode, then the path after
  // padding.
  std::string text = std::string(range) + " " + perms + " 00000000 fe:00 6115810";
  // An empty path leaves the header without a name, as for an anonymous mapping.
  if (*path) text += std::string("                    ") + path;
  text += "\nSize:                256 kB\nRss:                 256 kB\nPrivate_Dirty:         0 kB\n";
  // A non-zero Anonymous count marks pages copied from the file.
  text += "Anonymous:          " + std::to_string(anonymous_kib) + " kB\n";
  return text + "KSM:                   0 kB\nVmFlags: rd mr mw me sd\n";
}

std::vector<std::string> paths_of(const std::vector<FileMapping>& mappings) {
  std::vector<std::string> out;
  for (const auto& m : mappings) out.push_back(m.path);
  return out;
}

}  // namespace

TEST(StartUpCode, ReadsEveryFileMappingWithItsRangeWritabilityAndCopiedPages) {
  const std::string smaps = mapping("55da22164000-55da221a4000", "r--p", "/opt/Corvane Studio/corvane-studio", 0) +
                            mapping("55da221a4000-55da22200000", "r-xp", "/opt/Corvane Studio/corvane-studio", 0) +
                            mapping("7f5db0492000-7f5db04af000", "r--p", "/usr/lib/libwx_baseu-3.2.so.0", 116) +
                            mapping("7f5db04af000-7f5db04b0000", "rw-p", "/usr/lib/libwx_baseu-3.2.so.0", 4) +
                            mapping("7f5db04b0000-7f5db04c0000", "rw-p", "", 64) +
                            mapping("7f5db04c0000-7f5db04d0000", "rw-p", "[heap]", 64);
  const auto m = file_mappings(smaps);
  ASSERT_EQ(m.size(), 4u);  // the anonymous and heap mappings name no file
  EXPECT_EQ(m[0].start, 0x55da22164000u);
  EXPECT_EQ(m[0].end, 0x55da221a4000u);
  EXPECT_EQ(m[0].path, "/opt/Corvane Studio/corvane-studio");  // spaces kept
  EXPECT_FALSE(m[1].writable);
  EXPECT_FALSE(m[1].anonymous_pages);
  EXPECT_TRUE(m[2].anonymous_pages);  // read-only after relocation: its pages are copies
  EXPECT_TRUE(m[3].writable);
}

TEST(StartUpCode, TakesOnlyUnwrittenPagesOfTheProgramAndWx) {
  const char* program = "/home/u/.local/bin/corvane-studio (deleted)";  // replaced by an update
  const std::string smaps = mapping("1000-3000", "r--p", program, 0) +
                            mapping("3000-8000", "r-xp", program, 0) +
                            mapping("8000-9000", "r--p", program, 8) +  // relocated constants
                            mapping("9000-a000", "rw-p", program, 4) +
                            mapping("10000-20000", "r-xp", "/usr/lib/x86_64-linux-gnu/libwx_gtk3u_core-3.2.so.0", 0) +
                            mapping("20000-21000", "r--p", "/usr/lib/x86_64-linux-gnu/libwx_gtk3u_core-3.2.so.0", 60) +
                            mapping("30000-40000", "r-xp", "/usr/lib/x86_64-linux-gnu/libgtk-3.so.0", 0) +
                            mapping("40000-50000", "r-xp", "/srv/libwx_/corvane-studio", 0);
  const auto mappings = file_mappings(smaps);

  // 0x4567 falls in 3000-8000, so every mapping with that path counts as the program.
  const auto taken = start_up_code(mappings, 0x4567);  // an address inside the program's code
  // The program's relocated and writable parts, the copied wx mapping, gtk, and a path with libwx_
  // only in its folder are all left out.
  ASSERT_EQ(paths_of(taken), (std::vector<std::string>{program, program,
                                                        "/usr/lib/x86_64-linux-gnu/libwx_gtk3u_core-3.2.so.0"}));
  EXPECT_EQ(taken[0].start, 0x1000u);
  EXPECT_EQ(taken[1].end, 0x8000u);

  // An address no mapping holds names no program: the wx libraries alone.
  EXPECT_EQ(paths_of(start_up_code(mappings, 0x5)),
            std::vector<std::string>{"/usr/lib/x86_64-linux-gnu/libwx_gtk3u_core-3.2.so.0"});
}

TEST(StartUpCode, AMappingWithoutACopiedPageCountIsLeftAlone) {
  std::string smaps = mapping("1000-3000", "r-xp", "/usr/lib/libwx_baseu-3.2.so.0", 0);
  // Removes the Anonymous line, so the copied-page count is absent rather than zero.
  smaps.erase(smaps.find("Anonymous:"), smaps.find("KSM:") - smaps.find("Anonymous:"));
  // With no count known, the mapping is not taken, even though it is a wx library holding the
  // address.
  EXPECT_TRUE(start_up_code(file_mappings(smaps), 0x2000).empty());
}
