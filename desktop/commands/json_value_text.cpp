/*
 * Formats JSON values for decoding-failure messages. describe_json_value names the value's type
 * and, for scalars, adds the value itself, using shortest_double_text for floats and
 * quoted_for_message for strings.
 */
#include "commands/json_value_text.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

namespace cv::commands {

std::string shortest_double_text(double d) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, d);
  std::string text(buf, res.ptr);
  // to_chars writes exponents as e+20 / e-07; the message form is e20 / e-7.
  const auto e = text.find('e');
  // Example: 1e+20 becomes "1e", the '+' is skipped, then "20" is appended, giving 1e20. For
  // 1e-07, the '-' is kept and the zero is skipped, giving 1e-7.
  if (e == std::string::npos) return text;
  std::string out = text.substr(0, e + 1);
  std::size_t i = e + 1;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') out += '-';
    ++i;
  }
  while (i + 1 < text.size() && text[i] == '0') ++i;
  out += text.substr(i);
  return out;
}

std::string quoted_for_message(std::string_view s) {
  std::string out = "\"";
  const auto hex_escape = [&](unsigned cp) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\u{%x}", cp);
    out += buf;
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\0': out += "\\0"; continue;
      default: break;
    }
    // Remaining C0 controls and DEL. Every other byte, including the bytes of multi-byte UTF-8
    // characters, is copied as it is.
    if (c < 0x20 || c == 0x7F) {
      hex_escape(c);
    } else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
      // C1 control characters (U+0080..U+009F) are invisible too.
      hex_escape(static_cast<unsigned char>(s[i + 1]));
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

std::string describe_json_value(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return v.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + shortest_double_text(v.get<double>()) + "`";
    case Json::value_t::string: return "string " + quoted_for_message(v.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    case Json::value_t::binary: return "byte array";
    case Json::value_t::object: return "map";
    // A discarded value falls through to the same text as null.
    case Json::value_t::discarded: break;  // only a failed parse makes one
  }
  return "null";
}

}  // namespace cv::commands
