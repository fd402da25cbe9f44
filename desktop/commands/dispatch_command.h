#pragma once
// The single native entry of the sixteen host commands: looks the name up (exact, byte for
// byte), decodes the arguments, runs the body and serializes its answer.
#include "base/command_outcome.h"
#include "commands/invoke_payload.h"

#include <optional>
#include <string>
#include <string_view>

namespace cv::commands {

struct DispatchReply {
  bool ok = false;
  std::string json;  // the result's compact JSON, or the CommandError as a JSON string literal
};

// nullopt when `name` is not one of the sixteen; the bridge then fails the call with
// not_found_text(name). Never throws.
std::optional<DispatchReply> dispatch_command(std::string_view name, const InvokePayload& payload);

// The same lookup, decoding and body run, without serializing the outcome.
std::optional<CommandOutcome> run_command(std::string_view name, const InvokePayload& payload);

// Compact JSON of the outcome: keys in record order, non-ASCII as UTF-8, invalid UTF-8 as U+FFFD.
DispatchReply reply_for(const CommandOutcome& outcome);

// "Command {name} not found".
std::string not_found_text(std::string_view name);

}  // namespace cv::commands
