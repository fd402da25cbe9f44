#pragma once
// The page <-> host message forms of the script bridge, kept free of any UI toolkit.
// The page posts one JSON text per call: {"nonce","kind","id","cmd","args"} in that order.
// Replies and events go back as script calls. A value goes in as itself when its JSON text
// reads back the same as a script expression (always true of the host's own serializer
// output, except an object key "__proto__", which a literal would turn into a prototype);
// anything else travels as a string literal that the page parses. Either way nothing in a
// value can end the call early or run as code.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cv::host {

using Json = nlohmann::ordered_json;

// A message longer than this is refused unread: parsing it would hold the host for seconds
// and its memory many times over. Well above the 2 MiB a file command accepts, even escaped.
inline constexpr std::size_t kMaxMessageBytes = 16u << 20;
// Arguments nested deeper than this are refused: copying, printing or freeing a deeper value
// recurses once per level and ends the process on its stack.
inline constexpr std::size_t kMaxArgsDepth = 256;
// Messages longer than this are parsed on a thread of their own (a few milliseconds per MiB).
inline constexpr std::size_t kParseOffUiThreadAbove = 1u << 20;

struct BridgeMessage {
  enum class Kind { Hello, Invoke, Unreadable, Ignored };
  Kind kind = Kind::Ignored;
  std::string nonce;
  std::uint64_t id = 0;
  std::string cmd;
  Json args;
  std::string error;  // for Unreadable: why it could not be read (answered to the call)
};

// Never throws. A text that cannot be taken (not JSON, too long, too deep) but whose fixed
// prefix names a call is Unreadable (answered with an error); anything else unreadable is Ignored.
BridgeMessage parse_bridge_message(std::string_view text);

// The deepest nesting of arrays and objects in a JSON text, brackets inside strings not
// counted; stops counting once past `limit`.
std::size_t json_nesting_depth(std::string_view text, std::size_t limit);

// window.__CORVANE_HOST__.__reply("<nonce>", id, ok, <value>), or __replyText(..., "<json>")
// when the value must be parsed by the page. `json_text` is JSON written by the host; its
// buffer usually becomes the script's, so pass it moved.
std::string reply_script(std::string_view nonce, std::uint64_t id, bool ok, std::string json_text);

// window.__CORVANE_HOST__.__emit("<nonce>", "<event>", <value>), or __emitText(...) as above.
std::string emit_script(std::string_view nonce, std::string_view event, std::string json_text);

// A JSON string literal for any bytes (invalid UTF-8 becomes U+FFFD), safe inside a script.
std::string js_string_literal(std::string_view text);

}  // namespace cv::host
