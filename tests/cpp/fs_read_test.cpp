// fs_read, read_text_file and read_image_file on real files.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "commands/command_bodies.h"
#include "fs_test_folder.h"

namespace cv::commands {
namespace {

using testing::FsTestFolder;
using testing::failure_of;

// Stands in for bytes that do not form valid UTF-8, one per bad piece. In the last case below, the
// cut-off F0 9F counts as one and FF as another.
const std::string kReplacement = "\xEF\xBF\xBD";
// Appended only when the file was longer than the cap. The figure is the cap actually used, which
// may be lower than the one asked for.
std::string note(std::uint64_t cap) { return "\n\n[... dipotong pada " + std::to_string(cap) + " byte ...]"; }

class FsRead : public FsTestFolder {};

TEST_F(FsRead, ReturnsTheStartWithANoteWhenLonger) {
  struct Case {
    std::string content;
    std::optional<std::uint64_t> max_bytes;
    std::string expected;
  };
  // A cap of 0 on a non-empty file gives only the note, while an empty file gives "" for any cap.
  // With a cap of 4, "a" (1 byte) and the 2-byte letter fill 3 bytes, so the single euro byte kept
  // becomes one kReplacement.
  const Case cases[] = {
      {"0123456789", 4, "0123" + note(4)},
      {"0123456789", 10, "0123456789"},
      {"0123456789", 0, note(0)},
      {"", 0, ""},
      {"", std::nullopt, ""},
      {"a\xC3\xA9\xE2\x82\xAC", 4, "a\xC3\xA9" + kReplacement + note(4)},  // cap inside the euro sign
      {"\xEF\xBB\xBFok\r\n", std::nullopt, "\xEF\xBB\xBFok\r\n"},            // byte-order mark stays
      {"a\xF0\x9F\xFF" "b", std::nullopt, "a" + kReplacement + kReplacement + "b"},
  };
  for (const Case& c : cases) {
    // Rewrites the same file for every case.
    const std::string path = put("f.txt", c.content);
    const CommandOutcome out = fs_read({path, c.max_bytes, std::nullopt});
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.value.get<std::string>(), c.expected) << c.content;
  }
}

// The requested cap of 5000000 is held to 2097152 bytes (2 MiB), and the note names that lower
// figure.
TEST_F(FsRead, CapsAtTwoMebibytes) {
  const std::string path = put("big.txt", std::string(2097152 + 10, 'x'));
  const CommandOutcome out = fs_read({path, 5000000, std::nullopt});
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.value.get<std::string>(), std::string(2097152, 'x') + note(2097152));
}

// Bytes this process has had from read() so far (the kernel's count, every thread's).
std::uint64_t bytes_read_so_far() {
  // /proc/self/io exists only on Linux. Its lines are "key: value" pairs, read here two tokens at
  // a time until rchar turns up.
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  ADD_FAILURE() << "no rchar in /proc/self/io";
  return 0;
}

TEST_F(FsRead, HugeSparseFileIsReadOnlyUpToItsDefaultCap) {
  const std::string path = at("sparse.bin");
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // ftruncate grows the file to 3 GiB without writing anything, so it reads back as zero bytes and
  // takes almost no disk space.
  ASSERT_EQ(::ftruncate(fd, 3LL * 1024 * 1024 * 1024), 0);
  ::close(fd);

  // The work is counted, not timed: reading the whole 3 GiB and cutting it afterwards
  // gives the same answer, only slower.
  const std::uint64_t before = bytes_read_so_far();
  const CommandOutcome out = fs_read({path, std::nullopt, std::nullopt});
  // Fewer than 1 MiB read in total shows that fs_read stopped near its default cap instead of
  // reading the whole file.
  EXPECT_LT(bytes_read_so_far() - before, 1024u * 1024u);
  ASSERT_TRUE(out.ok) << out.error;
  // The default cap is 300000 bytes. Zero bytes are valid UTF-8, so they come back unchanged,
  // followed by the note.
  EXPECT_EQ(out.value.get<std::string>(), std::string(300000, '\0') + note(300000));
}

TEST_F(FsRead, FoldersMissingFilesAndLinks) {
  // A folder gets this command's own text rather than the system's EISDIR text.
  EXPECT_EQ(failure_of(fs_read({dir_, std::nullopt, std::nullopt})), "Path ini adalah folder, bukan file.");
  EXPECT_EQ(failure_of(fs_read({at("missing"), std::nullopt, std::nullopt})), os_error_text(ENOENT));
  // put returns the target's full path, so the link is absolute. Reading it follows the link to
  // the target.
  std::filesystem::create_symlink(put("target.txt", "through"), at("link.txt"));
  const CommandOutcome out = fs_read({at("link.txt"), std::nullopt, std::nullopt});
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.value.get<std::string>(), "through");
}

class ReadTextFile : public FsTestFolder {};

TEST_F(ReadTextFile, WholeValidTextOfAtMostTwoMebibytes) {
  struct Case {
    std::string content;
    std::optional<std::string> error;  // else the content comes back unchanged
  };
  // The limit is inclusive: 2097152 bytes pass and one byte more fails. Invalid UTF-8 is refused
  // here instead of being replaced as fs_read does. A byte-order mark and CRLF come back
  // untouched.
  const Case cases[] = {
      {std::string(2097152, 'a'), std::nullopt},
      {std::string(2097153, 'a'), "Ukuran file melebihi 2 MB."},
      {"caf\xE9", "File bukan teks UTF-8."},  // Latin-1 é
      {"\xEF\xBB\xBF line\r\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const CommandOutcome out = read_text_file({put("t.txt", c.content)});
    if (c.error) {
      EXPECT_EQ(failure_of(out), *c.error);
    } else {
      ASSERT_TRUE(out.ok) << out.error;
      EXPECT_EQ(out.value.get<std::string>(), c.content);
    }
  }
  // Unlike fs_read, a folder here yields the system's EISDIR text.
  EXPECT_EQ(failure_of(read_text_file({dir_})), os_error_text(EISDIR));
  EXPECT_EQ(failure_of(read_text_file({at("missing")})), os_error_text(ENOENT));
}

class ReadImageFile : public FsTestFolder {};

TEST_F(ReadImageFile, TypeFromTheExtensionAndBase64Data) {
  struct Case {
    std::string name;
    std::string content;
    std::string expected;  // "mime|data_url" or the failure text
  };
  // The type comes from the last extension, matched without regard to case ("PNG", "WebP"). The
  // bytes are not inspected, so plain text named .gif is accepted. Two bytes such as "ab" encode
  // to "YWI=" with one pad character. The 3 MiB .txt file gets the size text even though its
  // extension would also be refused.
  const Case cases[] = {
      {"shot.PNG", "\x89PNG", "image/png|data:image/png;base64,iVBORw=="},
      {"photo.jpeg", "ab", "image/jpeg|data:image/jpeg;base64,YWI="},
      {"p.jpg", "abc", "image/jpeg|data:image/jpeg;base64,YWJj"},
      {"a.b.WebP", "a", "image/webp|data:image/webp;base64,YQ=="},
      {"notes.gif", "plain text", "image/gif|data:image/gif;base64,cGxhaW4gdGV4dA=="},
      {".png", "x", "Format gambar tidak didukung."},
      {"image.bmp", "x", "Format gambar tidak didukung."},
      {"noext", "x", "Format gambar tidak didukung."},
      {"trailing.", "x", "Format gambar tidak didukung."},
      {"big.txt", std::string(3 * 1024 * 1024, 'x'), "Gambar melebihi 2 MB."},  // size before type
  };
  for (const Case& c : cases) {
    // The file sits in a subfolder, and the returned name is the bare file name, not the path.
    const CommandOutcome out = read_image_file({put("sub/" + c.name, c.content)});
    if (out.ok) {
      EXPECT_EQ(out.value["name"], c.name);
      EXPECT_EQ(out.value["mime"].get<std::string>() + "|" + out.value["data_url"].get<std::string>(), c.expected);
      // Checks key order too: sorted keys would put "data_url" first.
      EXPECT_EQ(out.value.begin().key(), "name");
    } else {
      EXPECT_EQ(out.error, c.expected) << c.name;
    }
  }
  EXPECT_EQ(failure_of(read_image_file({at("missing.png")})), os_error_text(ENOENT));
}

}  // namespace
}  // namespace cv::commands
