// desktop_input's refusals: each is answered before anything reaches the desktop, so
// these run without an X server.
#include <gtest/gtest.h>

#include "commands/command_bodies.h"

namespace cv::commands {
namespace {

struct Refusal {
  const char* name;
  DesktopInputArgs args;
  std::string error;
};

std::string repeat(const std::string& unit, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += unit;
  return out;
}

TEST(DesktopInputValidation, RefusesBeforeSendingAnything) {
  const Refusal cases[] = {
      {"text one byte over", {"type", {}, {}, std::string(20001, 'a'), {}, {}}, "Teks terlalu panjang untuk diketik."},
      // 7,000 characters but 21,000 bytes: the limit counts bytes.
      {"text counted in bytes", {"type", {}, {}, repeat("\u20AC", 7000), {}, {}}, "Teks terlalu panjang untuk diketik."},
      {"keys missing", {"keys", {}, {}, {}, {}, {}}, "keys wajib diisi."},
      {"keys blank", {"keys", {}, {}, {}, " \t\u00A0\u3000", {}}, "keys wajib diisi."},
      {"keys blank, window unknown", {"keys", {}, {}, {}, "", "nowhere"}, "keys wajib diisi."},
      {"focus without window", {"focus", {}, {}, {}, {}, {}}, "Sertakan judul jendela untuk fokus."},
      {"focus with blank window", {"focus", {}, {}, {}, {}, " \n\u2003"}, "Sertakan judul jendela untuk fokus."},
      {"capitalised action", {"Move", 1, 2, {}, {}, {}}, "Aksi desktop tidak dikenal: Move"},
      {"action with a blank", {" move", {}, {}, {}, {}, {}}, "Aksi desktop tidak dikenal:  move"},
      {"empty action", {"", {}, {}, {}, {}, {}}, "Aksi desktop tidak dikenal: "},
      {"other action", {"scroll", {}, {}, {}, {}, "x"}, "Aksi desktop tidak dikenal: scroll"},
  };
  for (const Refusal& c : cases) {
    const CommandOutcome out = desktop_input(c.args);
    EXPECT_FALSE(out.ok) << c.name;
    EXPECT_EQ(out.error, c.error) << c.name;
  }
}

}  // namespace
}  // namespace cv::commands
