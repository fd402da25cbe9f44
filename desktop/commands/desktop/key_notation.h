#pragma once
// The key-stroke notation of desktop_input's "keys" action (the Windows Forms SendKeys
// notation): "+" Shift, "^" Ctrl, "%" Alt for the next key or a "( )" group, "~" Enter,
// "{NAME}" or "{NAME n}" for named keys and repeats, "{+}" and the like for literal
// characters. Parsed into a portable list so each platform can send real key events.
#include <string>
#include <string_view>
#include <vector>

namespace cv::commands {

struct KeyStroke {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  std::string key;         // a named key in upper case ("ENTER", "BACKSPACE", "F5"); empty for a character
  char32_t character = 0;  // the character to type when `key` is empty; 0 with no key: modifiers alone
};

// `error` is empty when the notation parsed.
struct KeyNotation {
  std::string error;
  std::vector<KeyStroke> strokes;
};

inline constexpr std::size_t kMaxKeyStrokes = 10000;

KeyNotation parse_key_notation(std::string_view keys);

}  // namespace cv::commands
