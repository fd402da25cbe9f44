/*
 * Turns one page message into a BridgeMessage and builds the reply and event scripts sent back to
 * the page. Both scripts pass their JSON payload through js_string_literal, so the page receives
 * it as a quoted string that it must parse itself. parse_bridge_message never throws; a message
 * that is not JSON is answered only when its opening bytes name a call.
 */
#include "bridge_message.h"

#include <regex>

namespace cv::host {

BridgeMessage parse_bridge_message(std::string_view text) {
  BridgeMessage msg;
  Json doc = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    // A call whose arguments do not parse (a lone surrogate, say) is still answered.
    static const std::regex prefix(R"re(^\{"nonce":"([A-Za-z0-9]{1,64})","kind":"invoke","id":([0-9]{1,15}),)re");
    std::match_results<std::string_view::const_iterator> m;
    // The nonce and id are read from the raw text, so a call with broken arguments still gets an
    // error reply instead of none.
    if (std::regex_search(text.begin(), text.end(), m, prefix)) {
      msg.kind = BridgeMessage::Kind::Unreadable;
      msg.nonce = m[1].str();
      // The regex allows at most 15 digits, so this conversion cannot overflow.
      msg.id = std::stoull(m[2].str());
      msg.error = "invalid args payload: the message is not valid JSON";
    }
    return msg;
  }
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
  // A negative, fractional or missing id leaves the message Ignored: with no usable id, there is
  // nothing to reply to.
  if (id == doc.end() || !id->is_number_unsigned()) return msg;
  msg.id = id->get<std::uint64_t>();
  const auto cmd = doc.find("cmd");
  const auto args = doc.find("args");
  // The id is already known here, so a missing command name is reported back to the caller instead
  // of being ignored.
  if (cmd == doc.end() || !cmd->is_string()) {
    msg.kind = BridgeMessage::Kind::Unreadable;
    msg.error = "invalid args payload: the command name is missing";
    return msg;
  }
  msg.kind = BridgeMessage::Kind::Invoke;
  msg.cmd = cmd->get<std::string>();
  // A call with no args gets an empty object, so commands always receive an object.
  msg.args = args == doc.end() ? Json::object() : *args;
  return msg;
}

std::string js_string_literal(std::string_view text) {
  // The dump adds the quotes and escapes, and turns invalid UTF-8 into U+FFFD instead of throwing.
  std::string out = Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
  // U+2028/U+2029 are legal in JSON but end a line in older script parsers.
  for (std::size_t at; (at = out.find("\xE2\x80\xA8")) != std::string::npos;) out.replace(at, 3, "\\u2028");
  for (std::size_t at; (at = out.find("\xE2\x80\xA9")) != std::string::npos;) out.replace(at, 3, "\\u2029");
  return out;
}

std::string reply_script(std::string_view nonce, std::uint64_t id, bool ok, std::string_view json_text) {
  std::string s = "window.__CORVANE_HOST__&&window.__CORVANE_HOST__.__reply(";
  s += js_string_literal(nonce);
  s += ',';
  s += std::to_string(id);
  s += ok ? ",true," : ",false,";
  // The payload is quoted again, so {"a":1} arrives as the string "{\"a\":1}".
  s += js_string_literal(json_text);
  s += ");";
  return s;
}

std::string emit_script(std::string_view nonce, std::string_view event, std::string_view json_text) {
  std::string s = "window.__CORVANE_HOST__&&window.__CORVANE_HOST__.__emit(";
  s += js_string_literal(nonce);
  s += ',';
  s += js_string_literal(event);
  s += ',';
  s += js_string_literal(json_text);
  s += ");";
  return s;
}

}  // namespace cv::host
