/*
 * Builds an Exec value in two passes: quote the path as one argument, then escape the quoted text
 * as a string value. For example, /opt/a$b becomes "/opt/a\$b", and the backslash is then doubled:
 * "/opt/a\\$b".
 */
#include "host/services/desktop_entry.h"

namespace cv::host {
namespace {

std::string quote_argument(std::string_view arg) {
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    // '%' is doubled rather than backslash-escaped, so the '%' check adds to the character after
    // any backslash test.
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

std::string escape_string_value(std::string_view value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string exec_value_for(std::string_view program_path) {
  return escape_string_value(quote_argument(program_path));
}

}  // namespace cv::host
