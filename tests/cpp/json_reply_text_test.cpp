#include "base/json_reply_text.h"

#include "base/utf8_lossy.h"

#include <gtest/gtest.h>

#include <random>

namespace cv::commands {
namespace {

std::string escaped(std::string_view text, bool line_separators = false) {
  std::string out;
  append_json_string(out, text, line_separators);
  return out;
}

// What the JSON library writes for the same text: the form every reply had before.
std::string library_text(const std::string& text) {
  return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

TEST(JsonReplyText, EscapesAndRepairs) {
  struct Case {
    std::string text;
    std::string json;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain ascii ~", R"("plain ascii ~")"},
      {"q\"b\\s/", R"("q\"b\\s/")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("nul\0x", 5), R"("nul\u0000x")"},
      {"\x01\x1f\x7f", "\"\\u0001\\u001f\x7f\""},
      {"</script>", R"("</script>")"},
      {"é✓😀", "\"é✓😀\""},
      {"a\xE2\x80\xA8" "b\xE2\x80\xA9", "\"a\xE2\x80\xA8" "b\xE2\x80\xA9\""},
      // Each maximal invalid subpart is one U+FFFD; the byte that broke a sequence is read again.
      {"a\xFF" "b", "\"a\xEF\xBF\xBD" "b\""},
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xE2\x82" "A", "\"\xEF\xBF\xBD" "A\""},
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // an encoded surrogate
      {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"end\xF0\x9F\x98", "\"end\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escaped(c.text), c.json) << c.text;
    EXPECT_EQ(escaped(c.text), library_text(c.text)) << c.text;
  }
  EXPECT_EQ(escaped("a\xE2\x80\xA8" "b\xE2\x80\xA9", true), R"("a\u2028b\u2029")");
  EXPECT_EQ(escaped("\xE2\x80\xA7\xE2\x80", true), "\"\xE2\x80\xA7\xEF\xBF\xBD\"");
}

// The one-pass writer must say exactly what the library said, on any bytes at all; a file's
// text repaired on reading (fs_read) reads the same as one repaired on writing.
TEST(JsonReplyText, MatchesTheLibraryOnRandomBytes) {
  std::mt19937 rng(20261213);
  // Mostly bytes that start, continue or break multi-byte sequences, some ASCII and controls.
  const std::string alphabet = "a\"\\\n\x01\x7f\x80\x8f\x90\x9f\xa0\xa8\xa9\xbf\xc0\xc2\xdf\xe0\xe2\xed\xef\xf0\xf4\xf5\xff";
  for (int round = 0; round < 20000; ++round) {
    // Long plain stretches too, which the writer skips eight bytes at a time.
    std::string text(rng() % 40, ' ');
    for (auto& ch : text) ch = rng() % 3 ? 'a' + rng() % 26 : alphabet[rng() % alphabet.size()];
    ASSERT_EQ(escaped(text), library_text(text)) << ::testing::PrintToString(text);
    ASSERT_EQ(Json::parse(escaped(text)).get<std::string>(), utf8_lossy(text)) << ::testing::PrintToString(text);
    ASSERT_EQ(utf8_lossy(std::string(text)), utf8_lossy(text)) << ::testing::PrintToString(text);
  }
}

// Long ASCII runs are skipped a word at a time: a broken or multi-byte sequence at any
// offset, also just past a word, is still seen.
TEST(JsonReplyText, ValidationSeesEveryOffsetInsideLongAsciiRuns) {
  struct Case { std::string_view bytes; bool valid; std::string_view repaired; };
  const Case cases[] = {{"\xFF", false, "\xEF\xBF\xBD"},       {"\xC3\xA9", true, "\xC3\xA9"},
                        {"\xE2\x9C\x93", true, "\xE2\x9C\x93"}, {"\xE2\x9C", false, "\xEF\xBF\xBD"},
                        {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}};
  for (const Case& c : cases) {
    for (std::size_t at = 0; at <= 20; ++at) {
      const std::string text = std::string(at, 'a') + std::string(c.bytes) + std::string(17, 'z');
      const std::string want = std::string(at, 'a') + std::string(c.repaired) + std::string(17, 'z');
      EXPECT_EQ(is_valid_utf8(text), c.valid) << at << ::testing::PrintToString(text);
      EXPECT_EQ(utf8_lossy(std::string_view(text)), want) << at;
      EXPECT_EQ(utf8_lossy(std::string(text)), want) << at;
    }
  }
}

TEST(JsonReplyText, RecordsAreCompactInStoredOrder) {
  Json record = Json::object();
  record["exit_code"] = nullptr;
  record["stdout"] = "a\xFF\n";
  record["stderr"] = "";
  record["duration_ms"] = 12;
  record["truncated"] = false;
  record["list"] = Json::array({-3, 2.5, 1e20, Json::object({{"k", "v"}})});
  EXPECT_EQ(compact_json_text(record), record.dump(-1, ' ', false, Json::error_handler_t::replace));
  EXPECT_EQ(compact_json_text(Json::array()), "[]");
  EXPECT_EQ(compact_json_text(Json::object()), "{}");
}

}  // namespace
}  // namespace cv::commands
