#include "host/bridge/bridge_message.h"

#include "base/json_reply_text.h"

#include <cstring>
#include <regex>

namespace cv::host {
namespace {

constexpr std::string_view kHost = "window.__CORVANE_HOST__&&window.__CORVANE_HOST__.";
// Enough for the fixed keys, a 64-character nonce and a 15-digit id.
constexpr std::size_t kCallPrefixBytes = 160;

// Reads the nonce and id from the fixed prefix the page writes, looking at the head only:
// the rest of an unreadable text may be megabytes long.
BridgeMessage answerable_or_ignored(std::string_view text, std::string error) {
  static const std::regex prefix(R"re(\{"nonce":"([A-Za-z0-9]{1,64})","kind":"invoke","id":([0-9]{1,15}),)re");
  const std::string_view head = text.substr(0, kCallPrefixBytes);
  BridgeMessage msg;
  std::match_results<std::string_view::const_iterator> m;
  if (std::regex_search(head.begin(), head.end(), m, prefix, std::regex_constants::match_continuous)) {
    msg.kind = BridgeMessage::Kind::Unreadable;
    msg.nonce = m[1].str();
    msg.id = std::stoull(m[2].str());
    msg.error = std::move(error);
  }
  return msg;
}

// True when the JSON text, as a script expression, is the value JSON.parse would give.
// The host's serializers never escape printable ASCII, so a "__proto__" key is always
// spelled out; a single string has no keys at all.
bool reads_back_as_script(std::string_view json) {
  if (json.empty()) return false;
  if (json.front() == '"') return true;
  return json.find("\"__proto__\"") == std::string_view::npos;
}

// Where the next U+2028 or U+2029 starts, at or after `from`; npos if none.
std::size_t find_line_separator(std::string_view json, std::size_t from) {
  while (from < json.size()) {
    const void* hit = std::memchr(json.data() + from, 0xE2, json.size() - from);
    if (!hit) break;
    const std::size_t at = static_cast<const char*>(hit) - json.data();
    if (at + 2 < json.size() && json[at + 1] == '\x80' && (json[at + 2] == '\xA8' || json[at + 2] == '\xA9')) return at;
    from = at + 1;
  }
  return std::string_view::npos;
}

// Copies a JSON text into a script. U+2028 and U+2029 can only stand inside its strings;
// they are written as escapes, which older script parsers need and which mean the same.
void append_script_value(std::string& out, std::string_view json, std::size_t first_separator) {
  out.reserve(out.size() + json.size() + 16);
  std::size_t from = 0;
  for (std::size_t at = first_separator; at != std::string_view::npos; at = find_line_separator(json, from)) {
    out.append(json, from, at - from);
    out += json[at + 2] == '\xA8' ? "\\u2028" : "\\u2029";
    from = at + 3;
  }
  out.append(json, from);
}

// The host call `name` with the leading arguments already written, then the value: as itself
// under `name`, or as a string literal under `name` + "Text".
std::string host_call(std::string_view name, std::string_view leading, std::string json_text) {
  const bool as_value = reads_back_as_script(json_text);
  std::string s;
  s.reserve(kHost.size() + name.size() + leading.size() + 8);
  s += kHost;
  s += name;
  if (!as_value) s += "Text";
  s += '(';
  s += leading;
  if (as_value) {
    const std::size_t separator = find_line_separator(json_text, 0);
    if (separator == std::string_view::npos) {
      // The usual case: the value's own buffer becomes the script, so a reply of megabytes
      // is not copied once more.
      json_text.insert(0, s);
      json_text += ");";
      return json_text;
    }
    append_script_value(s, json_text, separator);
  } else {
    commands::append_json_string(s, json_text, /*escape_line_separators=*/true);
  }
  s += ");";
  return s;
}

}  // namespace

std::size_t json_nesting_depth(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    switch (text[i]) {
      case '"':
        // Skip the string, escapes included; an unterminated one ends the scan.
        for (++i; i < n && text[i] != '"'; ++i) {
          if (text[i] == '\\') ++i;
        }
        break;
      case '[':
      case '{':
        if (++depth > deepest && (deepest = depth) > limit) return deepest;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return deepest;
}

BridgeMessage parse_bridge_message(std::string_view text) {
  if (text.size() > kMaxMessageBytes) {
    return answerable_or_ignored(text, "invalid args payload: the message is larger than 16 MiB");
  }
  // The message itself is one level; its arguments may take kMaxArgsDepth more.
  if (json_nesting_depth(text, kMaxArgsDepth + 1) > kMaxArgsDepth + 1) {
    return answerable_or_ignored(text, "invalid args payload: the arguments nest deeper than 256 levels");
  }
  Json doc = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    // A call whose arguments do not parse (a lone surrogate, say) is still answered.
    return answerable_or_ignored(text, "invalid args payload: the message is not valid JSON");
  }
  BridgeMessage msg;
  if (!doc.is_object()) return msg;
  const auto nonce = doc.find("nonce");
  const auto kind = doc.find("kind");
  if (nonce == doc.end() || !nonce->is_string() || kind == doc.end() || !kind->is_string()) return msg;
  msg.nonce = nonce->get<std::string>();
  const std::string k = kind->get<std::string>();
  if (k == "hello") {
    msg.kind = BridgeMessage::Kind::Hello;
    return msg;
  }
  if (k != "invoke") return msg;
  const auto id = doc.find("id");
  if (id == doc.end() || !id->is_number_unsigned()) return msg;
  msg.id = id->get<std::uint64_t>();
  const auto cmd = doc.find("cmd");
  const auto args = doc.find("args");
  if (cmd == doc.end() || !cmd->is_string()) {
    msg.kind = BridgeMessage::Kind::Unreadable;
    msg.error = "invalid args payload: the command name is missing";
    return msg;
  }
  msg.kind = BridgeMessage::Kind::Invoke;
  msg.cmd = std::move(cmd->get_ref<std::string&>());
  msg.args = args == doc.end() ? Json::object() : std::move(*args);
  return msg;
}

std::string js_string_literal(std::string_view text) {
  std::string out;
  commands::append_json_string(out, text, /*escape_line_separators=*/true);
  return out;
}

std::string reply_script(std::string_view nonce, std::uint64_t id, bool ok, std::string json_text) {
  std::string leading = js_string_literal(nonce);
  leading += ',';
  leading += std::to_string(id);
  leading += ok ? ",true," : ",false,";
  return host_call("__reply", leading, std::move(json_text));
}

std::string emit_script(std::string_view nonce, std::string_view event, std::string json_text) {
  std::string leading = js_string_literal(nonce);
  leading += ',';
  leading += js_string_literal(event);
  leading += ',';
  return host_call("__emit", leading, std::move(json_text));
}

}  // namespace cv::host
