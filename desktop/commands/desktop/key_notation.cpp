#include "commands/desktop/key_notation.h"

#include "commands/text/unicode_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace cv::commands {
namespace {

struct Mods {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

Mods combine(Mods a, Mods b) { return {a.shift || b.shift, a.ctrl || b.ctrl, a.alt || b.alt}; }

struct KeyAlias {
  const char* spelled;
  const char* canonical;
};

// The named keys of the notation; several have a short spelling.
constexpr std::array<KeyAlias, 34> kKeyAliases{{
    {"BACKSPACE", "BACKSPACE"}, {"BS", "BACKSPACE"},  {"BKSP", "BACKSPACE"}, {"BREAK", "BREAK"},
    {"CAPSLOCK", "CAPSLOCK"},   {"DELETE", "DELETE"}, {"DEL", "DELETE"},     {"DOWN", "DOWN"},
    {"END", "END"},             {"ENTER", "ENTER"},   {"ESC", "ESC"},        {"HELP", "HELP"},
    {"HOME", "HOME"},           {"INSERT", "INSERT"}, {"INS", "INSERT"},     {"LEFT", "LEFT"},
    {"NUMLOCK", "NUMLOCK"},     {"PGDN", "PGDN"},     {"PGUP", "PGUP"},      {"PRTSC", "PRTSC"},
    {"RIGHT", "RIGHT"},         {"SCROLLLOCK", "SCROLLLOCK"}, {"TAB", "TAB"}, {"UP", "UP"},
    {"ADD", "ADD"},             {"SUBTRACT", "SUBTRACT"}, {"MULTIPLY", "MULTIPLY"}, {"DIVIDE", "DIVIDE"},
    {"ESCAPE", "ESC"},          {"RETURN", "ENTER"},  {"PAGEUP", "PGUP"},    {"PAGEDOWN", "PGDN"},
    {"LWIN", "LWIN"},           {"RWIN", "RWIN"},
}};

std::string upper_ascii(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return out;
}

// The canonical name of a named key, or empty when `name` names none.
std::string canonical_key(std::string_view name) {
  const std::string upper = upper_ascii(name);
  for (const auto& alias : kKeyAliases) {
    if (upper == alias.spelled) return alias.canonical;
  }
  if (upper.size() >= 2 && upper.size() <= 3 && upper[0] == 'F' &&
      std::all_of(upper.begin() + 1, upper.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const int n = std::stoi(upper.substr(1));
    if (n >= 1 && n <= 16) return "F" + std::to_string(n);
  }
  return {};
}

bool is_space(char32_t c) { return is_unicode_space(c); }

}  // namespace

KeyNotation parse_key_notation(std::string_view keys_utf8) {
  const std::u32string keys = decode_utf8(keys_utf8);
  const std::string invalid = "Notasi tombol tidak valid: " + std::string(keys_utf8);
  KeyNotation out;
  std::vector<Mods> groups;  // modifiers held by each open "(" group
  Mods pending;              // modifiers waiting for the next key

  auto held = [&] { return combine(groups.empty() ? Mods{} : groups.back(), pending); };
  auto emit = [&](std::string key, char32_t ch, std::uint64_t repeat) -> bool {
    const Mods m = held();
    pending = {};
    if (out.strokes.size() + repeat > kMaxKeyStrokes) return false;
    for (std::uint64_t r = 0; r < repeat; ++r) out.strokes.push_back({m.shift, m.ctrl, m.alt, key, ch});
    return true;
  };
  auto fail = [&](std::string text) {
    out.strokes.clear();
    out.error = std::move(text);
    return out;
  };

  for (std::size_t i = 0; i < keys.size(); ++i) {
    const char32_t c = keys[i];
    switch (c) {
      case U'+':
      case U'^':
      case U'%': {
        Mods now = held();
        bool& flag = c == U'+' ? pending.shift : c == U'^' ? pending.ctrl : pending.alt;
        const bool already = c == U'+' ? now.shift : c == U'^' ? now.ctrl : now.alt;
        if (already) return fail(invalid);
        flag = true;
        break;
      }
      case U'(': {
        if (groups.size() >= 3) return fail(invalid);
        groups.push_back(held());
        pending = {};
        break;
      }
      case U')': {
        if (groups.empty()) return fail(invalid);
        // A modifier right before the closing parenthesis is pressed and released alone.
        if (pending.shift || pending.ctrl || pending.alt) emit({}, 0, 1);
        groups.pop_back();
        break;
      }
      case U'}':
        return fail(invalid);
      case U'~':
        if (!emit("ENTER", 0, 1)) return fail(invalid);
        break;
      case U'{': {
        std::size_t j = i + 1;
        // "{}}" names the closing brace itself.
        if (j + 1 < keys.size() && keys[j] == U'}') {
          std::size_t close = j + 1;
          while (close < keys.size() && keys[close] != U'}') ++close;
          if (close < keys.size()) ++j;
        }
        while (j < keys.size() && keys[j] != U'}' && !is_space(keys[j])) ++j;
        if (j >= keys.size()) return fail(invalid);
        const std::u32string name = keys.substr(i + 1, j - (i + 1));
        std::uint64_t repeat = 1;
        if (is_space(keys[j])) {
          while (j < keys.size() && is_space(keys[j])) ++j;
          if (j >= keys.size()) return fail(invalid);
          if (keys[j] >= U'0' && keys[j] <= U'9') {
            repeat = 0;
            while (j < keys.size() && keys[j] >= U'0' && keys[j] <= U'9') {
              repeat = repeat * 10 + (keys[j] - U'0');
              if (repeat > kMaxKeyStrokes) return fail(invalid);
              ++j;
            }
          }
        }
        if (j >= keys.size() || keys[j] != U'}') return fail(invalid);
        const std::string name_utf8 = encode_utf8(name);
        const std::string named = canonical_key(name_utf8);
        bool fits = true;
        if (!named.empty()) {
          fits = emit(named, 0, repeat);
        } else if (name.size() == 1) {
          fits = emit({}, name[0], repeat);
        } else {
          return fail("Tombol tidak dikenal: " + name_utf8);
        }
        if (!fits) return fail(invalid);
        i = j;
        break;
      }
      case U'\r':
        break;
      case U'\n':
        if (!emit("ENTER", 0, 1)) return fail(invalid);
        break;
      case U'\t':
        if (!emit("TAB", 0, 1)) return fail(invalid);
        break;
      default:
        if (!emit({}, c, 1)) return fail(invalid);
        break;
    }
  }
  if (!groups.empty()) return fail(invalid);
  // Trailing modifiers are pressed and released, as the notation's sender does.
  if (pending.shift || pending.ctrl || pending.alt) emit({}, 0, 1);
  return out;
}

}  // namespace cv::commands
