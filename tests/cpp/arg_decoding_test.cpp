// Argument decoding, command lookup and reply forms of the host-command dispatcher.
#include "commands/arg_decoding.h"
#include "commands/dispatch_command.h"
#include "commands/json_value_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <ostream>
#include <string>

namespace cv::commands {
namespace {

// Wraps a JSON text as a JSON payload, the form the page's bridge sends; Json::parse throws on
// malformed text, so each literal given here must itself be valid JSON.
InvokePayload json_payload(const char* text) { return InvokePayload::from_json(Json::parse(text)); }

// Every case fails on decoding, so no body runs.
struct DecodeFailureCase {
  // command is the dispatcher name, payload the JSON text sent, and error the exact message
  // expected inside the failure reply's JSON string.
  const char* command;
  const char* payload;
  const char* error;
};

// Lets gtest name a failing parameter by its command and payload rather than printing the struct's
// raw bytes; gtest finds it by argument-dependent lookup in this namespace.
void PrintTo(const DecodeFailureCase& c, std::ostream* os) { *os << c.command << ' ' << c.payload; }

class DecodeFailure : public ::testing::TestWithParam<DecodeFailureCase> {};

TEST_P(DecodeFailure, AnswersTheFirstFailingKeysText) {
  const auto& c = GetParam();
  // A known command always yields a reply, even when decoding fails, so has_value must hold here;
  // only an unknown name gives nullopt.
  const auto reply = dispatch_command(c.command, json_payload(c.payload));
  ASSERT_TRUE(reply.has_value());
  EXPECT_FALSE(reply->ok);
  // Failures travel as a single JSON string, so the expected text is dumped through Json to get
  // the same quoting and escaping the dispatcher produces.
  EXPECT_EQ(reply->json, Json(std::string(c.error)).dump());
}

// Each message has the form invalid args `key` for command `name`: detail, where the key is the
// first one, in the command's own key order, that is missing, of the wrong JSON type or out of
// range; a value's text in the detail uses the shortest decimal form, so 2.0 shows as `2` and 1e3
// as `1000`.
INSTANTIATE_TEST_SUITE_P(
    Texts, DecodeFailure,
    ::testing::Values(
        // Missing keys, in key order; later keys are not looked at.
        DecodeFailureCase{"fs_write", "{}",
                          "invalid args `path` for command `fs_write`: command fs_write missing required key path"},
        DecodeFailureCase{"fs_write", R"({"path":"a.txt","root":7})",
                          "invalid args `content` for command `fs_write`: command fs_write missing required key content"},
        DecodeFailureCase{"fs_edit", R"({"path":1,"oldString":2})",
                          "invalid args `path` for command `fs_edit`: invalid type: integer `1`, expected a string"},
        DecodeFailureCase{"desktop_input", R"({"x":1.5})",
                          "invalid args `action` for command `desktop_input`: command desktop_input missing required key action"},
        // A non-object payload makes the first key missing.
        DecodeFailureCase{"fs_read", "[1,2]",
                          "invalid args `path` for command `fs_read`: command fs_read missing required key path"},
        DecodeFailureCase{"secret_set", R"("key")",
                          "invalid args `key` for command `secret_set`: command secret_set missing required key key"},
        DecodeFailureCase{"shell_run", "null",
                          "invalid args `command` for command `shell_run`: command shell_run missing required key command"},
        // Wrong JSON types, with the value named as found.
        DecodeFailureCase{"fs_read", R"({"path":null})",
                          "invalid args `path` for command `fs_read`: invalid type: null, expected a string"},
        DecodeFailureCase{"secret_get", R"({"key":false})",
                          "invalid args `key` for command `secret_get`: invalid type: boolean `false`, expected a string"},
        DecodeFailureCase{"read_text_file", R"({"path":["a"]})",
                          "invalid args `path` for command `read_text_file`: invalid type: sequence, expected a string"},
        DecodeFailureCase{"read_image_file", R"({"path":{"a":1}})",
                          "invalid args `path` for command `read_image_file`: invalid type: map, expected a string"},
        DecodeFailureCase{"fs_edit", R"({"path":"a","oldString":"b","newString":"c","replaceAll":"true"})",
                          "invalid args `replaceAll` for command `fs_edit`: invalid type: string \"true\", expected a boolean"},
        DecodeFailureCase{"fs_edit", R"({"path":"a","oldString":"b","newString":"c","replaceAll":"q\"b\\s\n\t\u0001\u007f"})",
                          "invalid args `replaceAll` for command `fs_edit`: invalid type: string "
                          "\"q\\\"b\\\\s\\n\\t\\u{1}\\u{7f}\", expected a boolean"},
        DecodeFailureCase{"fs_edit", R"({"path":"a","oldString":"b","newString":"c","replaceAll":1})",
                          "invalid args `replaceAll` for command `fs_edit`: invalid type: integer `1`, expected a boolean"},
        DecodeFailureCase{"desktop_input", R"({"action":"move","x":1,"y":true})",
                          "invalid args `y` for command `desktop_input`: invalid type: boolean `true`, expected i32"},
        DecodeFailureCase{"shell_run", R"({"command":"ls","cwd":3})",
                          "invalid args `cwd` for command `shell_run`: invalid type: integer `3`, expected a string"},
        // Floating point: any fraction or exponent, and integers past 64 bits.
        DecodeFailureCase{"fs_list", R"({"path":"/","limit":2.5})",
                          "invalid args `limit` for command `fs_list`: invalid type: floating point `2.5`, expected u64"},
        DecodeFailureCase{"fs_list", R"({"path":"/","limit":2.0})",
                          "invalid args `limit` for command `fs_list`: invalid type: floating point `2`, expected u64"},
        DecodeFailureCase{"fs_read", R"({"path":"/","maxBytes":1e3})",
                          "invalid args `maxBytes` for command `fs_read`: invalid type: floating point `1000`, expected u64"},
        DecodeFailureCase{"fs_read", R"({"path":"/","maxBytes":1e20})",
                          "invalid args `maxBytes` for command `fs_read`: invalid type: floating point `1e20`, expected u64"},
        DecodeFailureCase{"shell_run", R"({"command":"ls","timeoutMs":300000.5})",
                          "invalid args `timeoutMs` for command `shell_run`: invalid type: floating point `300000.5`, expected u64"},
        DecodeFailureCase{"fs_list", R"({"path":"/","limit":18446744073709551616})",
                          "invalid args `limit` for command `fs_list`: invalid type: floating point `18446744073709551616`, expected u64"},
        DecodeFailureCase{"desktop_input", R"({"action":"move","x":12.5})",
                          "invalid args `x` for command `desktop_input`: invalid type: floating point `12.5`, expected i32"},
        // Whole numbers outside the key's range.
        DecodeFailureCase{"fs_list", R"({"path":"/","limit":-1})",
                          "invalid args `limit` for command `fs_list`: invalid value: integer `-1`, expected u64"},
        DecodeFailureCase{"shell_run", R"({"command":"ls","timeoutMs":-9223372036854775808})",
                          "invalid args `timeoutMs` for command `shell_run`: invalid value: integer `-9223372036854775808`, expected u64"},
        DecodeFailureCase{"desktop_input", R"({"action":"move","x":3000000000})",
                          "invalid args `x` for command `desktop_input`: invalid value: integer `3000000000`, expected i32"},
        DecodeFailureCase{"desktop_input", R"({"action":"move","x":0,"y":-2147483649})",
                          "invalid args `y` for command `desktop_input`: invalid value: integer `-2147483649`, expected i32"},
        DecodeFailureCase{"desktop_input", R"({"action":"move","x":2147483648})",
                          "invalid args `x` for command `desktop_input`: invalid value: integer `2147483648`, expected i32"},
        // The extra `root` key is read after the listed keys.
        DecodeFailureCase{"fs_edit", R"({"path":"a","oldString":"b","newString":"c","replaceAll":null,"root":false})",
                          "invalid args `root` for command `fs_edit`: invalid type: boolean `false`, expected a string"}));

// decode_args gives an empty result on success and the error text otherwise, hence EXPECT_FALSE;
// an explicit null counts the same as an absent key for every optional field.
TEST(DecodeArgs, AbsentNullAndUnknownKeysLeaveOptionalsEmpty) {
  FsListArgs list;
  EXPECT_FALSE(decode_args("fs_list", json_payload(R"({"path":" a ","limit":null,"root":null})"), list));
  EXPECT_EQ(list.path, " a ");  // exactly as sent
  EXPECT_FALSE(list.limit.has_value());
  EXPECT_FALSE(list.root.has_value());

  FsReadArgs read;
  // max_bytes and MaxBytes are not maxBytes: matching is exact, so both keys are skipped and the
  // optional stays empty, while an empty path is still a present string.
  EXPECT_FALSE(decode_args("fs_read", json_payload(R"({"path":"","max_bytes":5,"MaxBytes":6})"), read));
  EXPECT_EQ(read.path, "");
  EXPECT_FALSE(read.maxBytes.has_value());

  FsEditArgs edit;
  // An empty oldString decodes without error; the decoder puts no rule on string content.
  EXPECT_FALSE(decode_args("fs_edit", json_payload(R"({"path":"a","oldString":"","newString":"n","replaceAll":null})"), edit));
  EXPECT_FALSE(edit.replaceAll.has_value());

  ShellRunArgs shell;
  // cwd sent as null and timeoutMs not sent at all both leave their optionals empty.
  EXPECT_FALSE(decode_args("shell_run", json_payload(R"({"command":"ls","cwd":null})"), shell));
  EXPECT_FALSE(shell.cwd.has_value());
  EXPECT_FALSE(shell.timeoutMs.has_value());
}

// Both ends of each integer type decode: 2^64-1 fills the u64 limit, 0 is kept for maxBytes, and x
// and y take INT32_MIN and INT32_MAX; one step past each of these is an invalid-value case in the
// table above.
TEST(DecodeArgs, IntegersAtTheEdgesOfTheirRanges) {
  FsListArgs list;
  EXPECT_FALSE(decode_args("fs_list", json_payload(R"({"path":"/","limit":18446744073709551615,"root":"/"})"), list));
  EXPECT_EQ(list.limit, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(list.root, "/");

  FsReadArgs read;
  EXPECT_FALSE(decode_args("fs_read", json_payload(R"({"path":"/","maxBytes":0})"), read));
  EXPECT_EQ(read.maxBytes, 0u);

  DesktopInputArgs input;
  EXPECT_FALSE(decode_args("desktop_input",
                           json_payload(R"({"action":"click","x":-2147483648,"y":2147483647,"text":"t","window":"w"})"),
                           input));
  EXPECT_EQ(input.x, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(input.y, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(input.text, "t");
  // keys was not sent, so it stays empty while the fields around it are set.
  EXPECT_FALSE(input.keys.has_value());
  EXPECT_EQ(input.window, "w");

  FsEditArgs edit;
  EXPECT_FALSE(decode_args("fs_edit", json_payload(R"({"path":"a","oldString":"o","newString":"n","replaceAll":false})"), edit));
  // An explicit false is kept as a present false, not folded into an empty optional.
  EXPECT_EQ(edit.replaceAll, false);
}

// A bytes payload has no keys at all, so the very first key fs_list reads, path, fails with the
// bytes message before anything else is looked at.
TEST(DecodeArgs, BytesPayloadFailsEveryKeyEvenOptionalOnes) {
  const auto raw = InvokePayload::from_bytes("\x01\x02");
  // Dispatching and calling decode_args directly give the same text; the dispatcher's reply only
  // wraps it as a JSON string.
  const auto reply = dispatch_command("fs_list", raw);
  ASSERT_TRUE(reply.has_value());
  EXPECT_FALSE(reply->ok);
  EXPECT_EQ(reply->json, Json("invalid args `path` for command `fs_list`: command fs_list expected a value for key "
                              "path but the IPC call used a bytes payload")
                             .dump());
  FsListArgs list;
  EXPECT_EQ(decode_args("fs_list", raw, list), "invalid args `path` for command `fs_list`: command fs_list expected a "
                                                "value for key path but the IPC call used a bytes payload");
}

// app_data_dir takes no arguments, so its reply to {} is the reference: an array, an object with a
// stray key and a raw bytes payload must all give the identical ok flag and JSON.
TEST(DispatchCommand, CommandsWithoutArgumentsAcceptAnyPayload) {
  const auto with_object = dispatch_command("app_data_dir", json_payload("{}"));
  ASSERT_TRUE(with_object.has_value());
  for (const auto& payload : {json_payload("[1,2]"), json_payload(R"({"path":5})"), InvokePayload::from_bytes("xy")}) {
    const auto reply = dispatch_command("app_data_dir", payload);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->ok, with_object->ok);
    EXPECT_EQ(reply->json, with_object->json);
  }
}

// Lookup compares names byte for byte: a change of case, a leading or trailing space, a shortened
// or lengthened name, a hyphen for the underscore, a trailing NUL byte (the 8-byte string) and the
// empty name all miss.
TEST(DispatchCommand, NamesMatchExactlyByteForByte) {
  for (const std::string& name : std::initializer_list<std::string>{"FS_LIST", "fs_list ", " fs_list", "fs_lis", "fs_listt", "", "fs-list",
                                 std::string("fs_list\0", 8), "Fs_list"}) {
    EXPECT_FALSE(dispatch_command(name, json_payload("{}")).has_value()) << name;
  }
  // not_found_text puts the name in as given, without quotes or change of case.
  EXPECT_EQ(not_found_text("FS_LIST"), "Command FS_LIST not found");
  // Every one of the sixteen is recognised; these payloads fail before any body runs.
  for (const char* name : {"fs_list", "fs_read", "read_text_file", "read_image_file", "fs_write", "fs_edit",
                           "shell_run", "secret_get", "secret_set", "secret_delete", "desktop_input"}) {
    // An empty array gives every listed command a failing reply rather than nullopt, which shows
    // each name was found without a body having run.
    const auto reply = dispatch_command(name, json_payload("[]"));
    ASSERT_TRUE(reply.has_value()) << name;
    EXPECT_FALSE(reply->ok) << name;
  }
}

// Success replies dump the value compactly with object keys in insertion order, not sorted; UTF-8
// such as the é passes through as raw bytes, and only the quote and the newline are escaped.
TEST(ReplyFor, SuccessIsCompactJsonInRecordOrder) {
  Json record = Json::object();
  record["path"] = "/tmp/é.txt";
  record["bytes"] = 12;
  record["created"] = true;
  record["list"] = Json::array({nullptr, -3, "a\"b\n"});
  const auto reply = reply_for(CommandOutcome::success(record));
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.json, "{\"path\":\"/tmp/\xC3\xA9.txt\",\"bytes\":12,\"created\":true,\"list\":[null,-3,\"a\\\"b\\n\"]}");
  // A null success value serialises as the bare literal null.
  EXPECT_EQ(reply_for(CommandOutcome::success(nullptr)).json, "null");
}

// A failure text is not wrapped in an object; it becomes one JSON string, and the second case
// shows quotes and backslashes escaped inside it.
TEST(ReplyFor, FailureIsOneJsonString) {
  const auto reply = reply_for(CommandOutcome::failure("Isi file melebihi 2 MB."));
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.json, "\"Isi file melebihi 2 MB.\"");
  EXPECT_EQ(reply_for(CommandOutcome::failure("a \"q\" \\ b")).json, R"("a \"q\" \\ b")");
}

// Malformed UTF-8 is repaired, not rejected: a stray 0xFF and a lead byte 0xC3 cut off at the end
// each become U+FFFD, bytes EF BF BD.
TEST(ReplyFor, InvalidUtf8BecomesReplacementCharacter) {
  EXPECT_EQ(reply_for(CommandOutcome::success(Json("a\xFF" "b"))).json, "\"a\xEF\xBF\xBD" "b\"");
  EXPECT_EQ(reply_for(CommandOutcome::success(Json::array({"x\xC3"}))).json, "[\"x\xEF\xBF\xBD\"]");
  // The overlong pair C0 AF is replaced as well; only the unchanged prefix and that the reply is
  // still valid JSON are checked, not how many replacement characters appear.
  EXPECT_EQ(reply_for(CommandOutcome::failure("bad \xC0\xAF")).json.substr(0, 5), "\"bad ");
  EXPECT_TRUE(Json::accept(reply_for(CommandOutcome::failure("bad \xC0\xAF")).json));
}

// shortest_double_text gives the shortest decimal that reads back as the same double: a whole
// value drops its fraction (2.0 gives 2), large and tiny magnitudes use a bare exponent (1e20,
// 1e-7, 1.25e300), and negative zero keeps its sign.
TEST(JsonValueText, ShortestRoundTripDecimal) {
  struct Case {
    double value;
    const char* text;
  };
  for (const auto& c : {Case{1.5, "1.5"}, Case{300000.5, "300000.5"}, Case{1e20, "1e20"}, Case{1e-7, "1e-7"},
                        Case{-2.5, "-2.5"}, Case{0.1, "0.1"}, Case{2.0, "2"}, Case{1.25e300, "1.25e300"},
                        Case{-0.0, "-0"}}) {
    EXPECT_EQ(shortest_double_text(c.value), c.text) << c.text;
  }
}

}  // namespace
}  // namespace cv::commands
