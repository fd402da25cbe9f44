#include "base/json_reply_text.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace cv::commands {
namespace {

// Bytes copied as they are: printable ASCII except the quote and the backslash.
constexpr std::array<bool, 256> kVerbatim = [] {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x80; ++c) t[c] = c != '"' && c != '\\';
  return t;
}();

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// True when none of the eight bytes needs a look of its own (all printable ASCII, no quote,
// no backslash): most of a file's text is skipped this way, eight bytes at a time.
bool eight_verbatim(const unsigned char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  const auto has_zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  const std::uint64_t flagged = (w & kHighs) | ((w - 0x20 * kOnes) & ~w & kHighs) | has_zero(w ^ (0x22 * kOnes)) |
                                has_zero(w ^ (0x5C * kOnes));
  return flagged == 0;
}

// Length of the well-formed UTF-8 sequence that starts at p[0] (a byte >= 0x80), or 0 with
// `bad` set to the length of its maximal invalid subpart (the bytes one U+FFFD stands for).
std::size_t utf8_sequence(const unsigned char* p, std::size_t avail, std::size_t& bad) {
  const unsigned char lead = p[0];
  std::size_t trail = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail = 2;
    if (lead == 0xE0) lo = 0xA0;        // no overlong forms
    else if (lead == 0xED) hi = 0x9F;   // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail = 3;
    if (lead == 0xF0) lo = 0x90;        // no overlong forms
    else if (lead == 0xF4) hi = 0x8F;   // nothing past U+10FFFF
  } else {
    bad = 1;
    return 0;
  }
  for (std::size_t k = 1; k <= trail; ++k) {
    if (k >= avail || p[k] < lo || p[k] > hi) {
      bad = k;
      return 0;
    }
    lo = 0x80;
    hi = 0xBF;
  }
  return trail + 1;
}

void append_escape(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  const char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
  out.append(esc, sizeof esc);
}

// Result records are a few levels deep, so plain recursion is fine here.
void append_value(std::string& out, const Json& v) {
  switch (v.type()) {
    case Json::value_t::string:
      append_json_string(out, v.get_ref<const std::string&>());
      return;
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& item : v) {
        if (!first) out += ',';
        first = false;
        append_value(out, item);
      }
      out += ']';
      return;
    }
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, item] : v.items()) {
        if (!first) out += ',';
        first = false;
        append_json_string(out, key);
        out += ':';
        append_value(out, item);
      }
      out += '}';
      return;
    }
    default:
      // Numbers, booleans, null: short texts, written the library's way.
      out += v.dump(-1, ' ', false, Json::error_handler_t::replace);
      return;
  }
}

}  // namespace

void append_json_string(std::string& out, std::string_view text, bool escape_line_separators) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  // Room for a line break every 16 bytes or so, which covers most text without a regrowth.
  out.reserve(out.size() + n + n / 16 + 2);
  out += '"';
  std::size_t run = 0;  // start of the bytes not yet copied
  std::size_t i = 0;
  while (i < n) {
    if (i + 8 <= n && eight_verbatim(p + i)) {
      i += 8;
      continue;
    }
    const unsigned char c = p[i];
    if (kVerbatim[c]) {
      ++i;
      continue;
    }
    if (c < 0x80) {
      out.append(text.data() + run, i - run);
      append_escape(out, c);
      run = ++i;
      continue;
    }
    std::size_t bad = 0;
    const std::size_t len = utf8_sequence(p + i, n - i, bad);
    if (len == 0) {
      out.append(text.data() + run, i - run);
      out += kReplacement;
      run = i += bad;
      continue;
    }
    if (escape_line_separators && len == 3 && c == 0xE2 && p[i + 1] == 0x80 && (p[i + 2] == 0xA8 || p[i + 2] == 0xA9)) {
      out.append(text.data() + run, i - run);
      out += p[i + 2] == 0xA8 ? "\\u2028" : "\\u2029";
      run = i += 3;
      continue;
    }
    i += len;
  }
  out.append(text.data() + run, n - run);
  out += '"';
}

std::string compact_json_text(const Json& value) {
  std::string out;
  append_value(out, value);
  return out;
}

}  // namespace cv::commands
