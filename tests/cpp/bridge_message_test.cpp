#include "bridge_message.h"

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

  auto no_cmd = parse_bridge_message(R"({"nonce":"ab12","kind":"invoke","id":10})");
  EXPECT_EQ(no_cmd.kind, BridgeMessage::Kind::Unreadable);
  EXPECT_EQ(no_cmd.id, 10u);
}

TEST(BridgeMessage, IgnoresWhatNamesNoCall) {
  for (const char* text : {"", "null", "[]", "{}", R"({"kind":"invoke","id":1,"cmd":"x"})",
                           R"({"nonce":"a","kind":"other"})", "{\"nonce\":\"a\",\"kind\":\"invoke\",\"id\":-1,"}) {
    EXPECT_EQ(parse_bridge_message(text).kind, BridgeMessage::Kind::Ignored) << text;
  }
}

// Replies travel as string literals: nothing in a result can end the script call early.
TEST(BridgeMessage, RepliesCarryTheJsonAsOneStringLiteral) {
  const std::string result = R"({"stdout":"\");alert(1);//","line":"a\u2028b"})";
  const std::string script = reply_script("ab12", 3, true, result);
  EXPECT_EQ(script.rfind("window.__CORVANE_HOST__&&window.__CORVANE_HOST__.__reply(\"ab12\",3,true,\"", 0), 0u);
  EXPECT_EQ(script.substr(script.size() - 2), ");");
  // The literal decodes back to the exact JSON text.
  const auto open = script.find(",true,") + 6;
  const auto literal = script.substr(open, script.size() - 2 - open);
  EXPECT_EQ(Json::parse(literal).get<std::string>(), result);
  EXPECT_NE(reply_script("n", 4, false, R"("Command x not found")").find(R"(("n",4,false,"\"Command x not found\"");)"),
            std::string::npos);
}

TEST(BridgeMessage, LiteralsEscapeLineSeparatorsAndRepairBadUtf8) {
  EXPECT_EQ(js_string_literal("a\xE2\x80\xA8" "b\xE2\x80\xA9"), R"("a\u2028b\u2029")");
  EXPECT_EQ(js_string_literal("x\xFFy"), "\"x\xEF\xBF\xBDy\"");
  EXPECT_EQ(emit_script("n", "cv://menu", R"("settings")"),
            R"(window.__CORVANE_HOST__&&window.__CORVANE_HOST__.__emit("n","cv://menu","\"settings\"");)");
}

}  // namespace
}  // namespace cv::host
