/*
 * Tests the page-to-host bridge: parse_bridge_message sorts a raw message text into Invoke, Hello,
 * Unreadable or Ignored, and reply_script and emit_script build the JavaScript sent back to the
 * page. A message carrying a nonce and an id stays answerable even when its JSON is broken or past
 * the size and depth limits, while text naming no call is ignored. Replies put a value in directly
 * only when reading it back gives the same value, otherwise as a string the page parses.
 */
#include "host/bridge/bridge_message.h"

#include <gtest/gtest.h>

namespace cv::host {
namespace {

TEST(BridgeMessage, ReadsCallsAndGreetings) {
  auto call = parse_bridge_message(R"({"nonce":"ab12","kind":"invoke","id":7,"cmd":"fs_read","args":{"path":"/x"}})");
  EXPECT_EQ(call.kind, BridgeMessage::Kind::Invoke);
  EXPECT_EQ(call.nonce, "ab12");
  EXPECT_EQ(call.id, 7u);
  EXPECT_EQ(call.cmd, "fs_read");
  EXPECT_EQ(call.args.dump(), R"({"path":"/x"})");

  // Without an args key the arguments default to an empty object, so commands that take none still
  // decode.
  auto no_args = parse_bridge_message(R"({"nonce":"ab12","kind":"invoke","id":8,"cmd":"list_skills"})");
  EXPECT_EQ(no_args.kind, BridgeMessage::Kind::Invoke);
  EXPECT_TRUE(no_args.args.is_object());

  EXPECT_EQ(parse_bridge_message(R"({"nonce":"ab12","kind":"hello"})").kind, BridgeMessage::Kind::Hello);
}

// A call is answered even when its text cannot be read, as long as it says which call it is.
TEST(BridgeMessage, UnreadableCallsAreStillAnswerable) {
  // A lone surrogate in an argument makes the whole text invalid JSON.
  auto broken = parse_bridge_message(R"({"nonce":"ab12","kind":"invoke","id":9,"cmd":"fs_write","args":{"content":"\ud800"}})");
  EXPECT_EQ(broken.kind, BridgeMessage::Kind::Unreadable);
  EXPECT_EQ(broken.nonce, "ab12");
  EXPECT_EQ(broken.id, 9u);
  EXPECT_FALSE(broken.error.empty());

  // A call missing its cmd is Unreadable, not Ignored: the nonce and id are enough to send an
  // error back.
  auto no_cmd = parse_bridge_message(R"({"nonce":"ab12","kind":"invoke","id":10})");
  EXPECT_EQ(no_cmd.kind, BridgeMessage::Kind::Unreadable);
  EXPECT_EQ(no_cmd.id, 10u);
}

TEST(BridgeMessage, IgnoresWhatNamesNoCall) {
  // No nonce, an unknown kind, or a negative id in text that is cut off leaves nothing to reply
  // to, so each of these is Ignored.
  for (const char* text : {"", "null", "[]", "{}", R"({"kind":"invoke","id":1,"cmd":"x"})",
                           R"({"nonce":"a","kind":"other"})", "{\"nonce\":\"a\",\"kind\":\"invoke\",\"id\":-1,"}) {
    EXPECT_EQ(parse_bridge_message(text).kind, BridgeMessage::Kind::Ignored) << text;
  }
}

// Builds call 11 with the given raw text as its args, so size and depth can be set exactly.
std::string call_with_args(const std::string& args) {
  return R"({"nonce":"ab12","kind":"invoke","id":11,"cmd":"fs_write","args":)" + args + "}";
}

// depth opening brackets followed by as many closing ones; 2 gives [[]].
std::string nested_args(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// What cannot be taken safely is refused before it is parsed, and the call is still answered.
TEST(BridgeMessage, RefusesMessagesTooLongOrTooDeep) {
  struct Case {
    const char* what;
    std::string text;
    std::string error;  // empty: read as a call
  };
  const std::string too_long = "invalid args payload: the message is larger than 16 MiB";
  const std::string too_deep = "invalid args payload: the arguments nest deeper than 256 levels";
  // A full kMaxMessageBytes of padding pushes the whole message past the limit once the call's
  // wrapping is added, while the at-limit case trims 100 bytes to stay within it.
  const std::string pad(kMaxMessageBytes, 'x');
  const Case cases[] = {
      {"at the size limit", call_with_args(R"({"content":")" + pad.substr(0, kMaxMessageBytes - 100) + "\"}"), ""},
      {"one byte too long", call_with_args(R"({"content":")" + pad + "\"}"), too_long},
      {"too long and not JSON either", call_with_args("[" + pad), too_long},
      {"256 levels of arguments", call_with_args(nested_args(256)), ""},
      {"257 levels of arguments", call_with_args(nested_args(257)), too_deep},
      {"100,000 levels of arguments", call_with_args(nested_args(100000)), too_deep},
      {"100,000 open brackets, never closed", call_with_args(std::string(100000, '{')), too_deep},
      {"brackets inside strings do not count", call_with_args(R"({"content":")" + std::string(1000, '[') + R"(\"{{"})"), ""},
  };
  for (const auto& c : cases) {
    const auto msg = parse_bridge_message(c.text);
    if (c.error.empty()) {
      EXPECT_EQ(msg.kind, BridgeMessage::Kind::Invoke) << c.what;
      continue;
    }
    // Refused messages still report nonce ab12 and id 11, so the page's call receives its error.
    EXPECT_EQ(msg.kind, BridgeMessage::Kind::Unreadable) << c.what;
    EXPECT_EQ(msg.nonce, "ab12") << c.what;
    EXPECT_EQ(msg.id, 11u) << c.what;
    EXPECT_EQ(msg.error, c.error) << c.what;
  }
  // Past the depth limit but with no nonce, the message is Ignored rather than Unreadable, since
  // there is no call to answer.
  EXPECT_EQ(parse_bridge_message(R"({"kind":"invoke",)" + nested_args(300) + "}").kind, BridgeMessage::Kind::Ignored);
}

// Every script first checks that the page's host object exists, so a reply arriving while it is
// absent does nothing instead of throwing.
std::string reply_prefix(const char* name) {
  return std::string("window.__CORVANE_HOST__&&window.__CORVANE_HOST__.") + name + "(";
}

// A value goes into the script as itself when the page reads it back the same; otherwise as
// a string literal the page parses. Nothing in a value can end the call early either way.
TEST(BridgeMessage, RepliesCarryTheValueItselfWhenItReadsBackTheSame) {
  struct Case {
    const char* what;
    std::string json;
    std::string script;
  };
  // The string case keeps a quote, a semicolon and a closing script tag inside the literal; U+2028
  // and U+2029 are written as escapes while the neighbouring U+2027 passes as raw bytes.
  const Case cases[] = {
      {"a string", R"("\");alert(1);//</script>")",
       reply_prefix("__reply") + R"("ab12",3,true,"\");alert(1);//</script>");)"},
      {"a record", R"({"stdout":"a\"b","exit_code":0})", reply_prefix("__reply") + R"("ab12",3,true,{"stdout":"a\"b","exit_code":0});)"},
      {"a string that says __proto__", R"("__proto__")", reply_prefix("__reply") + R"("ab12",3,true,"__proto__");)"},
      {"line separators", "[\"a\xE2\x80\xA8" "b\xE2\x80\xA9\xE2\x80\xA7\"]", reply_prefix("__reply") + "\"ab12\",3,true,[\"a\\u2028b\\u2029\xE2\x80\xA7\"]);"},
      // An object literal would give {"__proto__": ...} a prototype, not a key.
      {"a __proto__ key", R"({"__proto__":{"x":1}})", reply_prefix("__replyText") + R"("ab12",3,true,"{\"__proto__\":{\"x\":1}}");)"},
      {"a nested __proto__ key", R"([{"a":{"__proto__":null}}])",
       reply_prefix("__replyText") + R"("ab12",3,true,"[{\"a\":{\"__proto__\":null}}]");)"},
  };
  for (const auto& c : cases) EXPECT_EQ(reply_script("ab12", 3, true, c.json), c.script) << c.what;
  // Failures use the same __reply form with false, the error string passed as itself.
  EXPECT_EQ(reply_script("n", 4, false, R"("Command x not found")"),
            reply_prefix("__reply") + R"("n",4,false,"Command x not found");)");
  // Events make the same choice: a plain value goes to __emit, one holding a __proto__ key to
  // __emitText as a string.
  EXPECT_EQ(emit_script("n", "cv://menu", R"("settings")"), reply_prefix("__emit") + R"("n","cv://menu","settings");)");
  EXPECT_EQ(emit_script("n", "e", R"({"__proto__":1})"), reply_prefix("__emitText") + R"("n","e","{\"__proto__\":1}");)");
}

TEST(BridgeMessage, LiteralsEscapeLineSeparatorsAndRepairBadUtf8) {
  EXPECT_EQ(js_string_literal("a\xE2\x80\xA8" "b\xE2\x80\xA9"), R"("a\u2028b\u2029")");
  EXPECT_EQ(js_string_literal("x\xFFy"), "\"x\xEF\xBF\xBDy\"");
}

}  // namespace
}  // namespace cv::host
