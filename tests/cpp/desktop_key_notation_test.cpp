#include <gtest/gtest.h>

#include "commands/desktop/key_notation.h"

namespace cv::commands {
namespace {

// One stroke written compactly: modifiers as "+^%" prefix, then the key name or character.
std::string show(const KeyStroke& s) {
  std::string out;
  if (s.shift) out += '+';
  if (s.ctrl) out += '^';
  if (s.alt) out += '%';
  if (!s.key.empty()) {
    out += "<" + s.key + ">";
  } else if (s.character) {
    std::u32string one(1, s.character);
    for (char32_t c : one) {
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else {
        out += "U+" + std::to_string(static_cast<unsigned>(c));
      }
    }
  } else {
    out += "<>";
  }
  return out;
}

std::string show_all(const KeyNotation& k) {
  std::string out;
  for (const KeyStroke& s : k.strokes) out += (out.empty() ? "" : " ") + show(s);
  return out;
}

TEST(DesktopKeyNotation, ParsesStrokes) {
  struct Case {
    const char* keys;
    const char* strokes;
  };
  const Case cases[] = {
      {"ab", "a b"},
      {"^a", "^a"},
      {"^c^v", "^c ^v"},
      {"+%{F4}", "+%<F4>"},
      {"%{f12}", "%<F12>"},
      {"~", "<ENTER>"},
      {"{enter}{Tab}{bs}{BKSP}{del}{ins}{esc}", "<ENTER> <TAB> <BACKSPACE> <BACKSPACE> <DELETE> <INSERT> <ESC>"},
      {"{LEFT 3}", "<LEFT> <LEFT> <LEFT>"},
      {"{x 2}", "x x"},
      {"{LEFT 0}", ""},
      {"+(ab)c", "+a +b c"},
      {"^(+(a)b)", "+^a ^b"},
      {"{+}{^}{%}{~}{(}{)}{{}{}}{[}{]}", "+ ^ % ~ ( ) { } [ ]"},
      {" a ", "  a  "},
      {"^", "^<>"},
      {"{PGDN}{PGUP}{HOME}{END}{UP}{DOWN}{RIGHT}", "<PGDN> <PGUP> <HOME> <END> <UP> <DOWN> <RIGHT>"},
      {"{ADD}{SUBTRACT}{MULTIPLY}{DIVIDE}{F16}", "<ADD> <SUBTRACT> <MULTIPLY> <DIVIDE> <F16>"},
      {"é", "U+233"},
  };
  for (const Case& c : cases) {
    const KeyNotation k = parse_key_notation(c.keys);
    EXPECT_EQ(k.error, "") << c.keys;
    EXPECT_EQ(show_all(k), c.strokes) << c.keys;
  }
}

TEST(DesktopKeyNotation, RejectsMalformedNotation) {
  const char* invalid[] = {"}", "{ENTER", "{", "(a", "a)", "++a", "^(^a)", "((((a))))", "{LEFT 3 }x{",
                           "{LEFT x}", "{a 100000}"};
  for (const char* keys : invalid) {
    const KeyNotation k = parse_key_notation(keys);
    EXPECT_EQ(k.error, std::string("Notasi tombol tidak valid: ") + keys) << keys;
    EXPECT_TRUE(k.strokes.empty()) << keys;
  }
  EXPECT_EQ(parse_key_notation("{NOPE}").error, "Tombol tidak dikenal: NOPE");
  EXPECT_EQ(parse_key_notation("{F17}").error, "Tombol tidak dikenal: F17");
  EXPECT_EQ(parse_key_notation("{ }").error, "Tombol tidak dikenal: ");
}

}  // namespace
}  // namespace cv::commands
