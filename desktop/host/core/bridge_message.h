#pragma once
// The page <-> host message forms of the script bridge, kept free of any UI toolkit.
// The page posts one JSON text per call: {"nonce","kind","id","cmd","args"} in that order.
// Replies and events go back as script calls whose JSON payload travels as a string
// literal, so nothing the host sends is ever spliced into the page as code.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace cv::host {

using Json = nlohmann::ordered_json;

struct BridgeMessage {
  enum class Kind { Hello, Invoke, Unreadable, Ignored };
  Kind kind = Kind::Ignored;
  std::string nonce;
  std::uint64_t id = 0;
  std::string cmd;
  Json args;
  std::string error;  // for Unreadable: why it could not be read (answered to the call)
};

// Never throws. A text that does not parse but whose fixed prefix names a call is
// Unreadable (answered with an error); anything else unreadable is Ignored.
BridgeMessage parse_bridge_message(std::string_view text);

// window.__CORVANE_HOST__.__reply("<nonce>", id, ok, "<json>")
std::string reply_script(std::string_view nonce, std::uint64_t id, bool ok, std::string_view json_text);

// window.__CORVANE_HOST__.__emit("<nonce>", "<event>", "<json>")
std::string emit_script(std::string_view nonce, std::string_view event, std::string_view json_text);

// A JSON string literal for any bytes (invalid UTF-8 becomes U+FFFD), safe inside a script.
std::string js_string_literal(std::string_view text);

}  // namespace cv::host
