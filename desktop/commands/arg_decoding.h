#pragma once
// Decodes a command's argument record from its payload, key by key in a fixed order.
// The first key that fails ends decoding: later keys are not examined. A failure is
// answered as the text "invalid args `{key}` for command `{command}`: {reason}".
// Missing or null optional keys are absent; keys the command does not read are ignored.
#include "commands/command_args.h"
#include "commands/invoke_payload.h"

#include <optional>
#include <string>
#include <string_view>

namespace cv::commands {

// Each returns the failure text of the first bad key, or nullopt with `out` filled.
// `command` is only used in failure texts (FilePathArgs and SecretKeyArgs serve two).
std::optional<std::string> decode_args(std::string_view command, const InvokePayload& p, FsListArgs& out);
std::optional<std::string> decode_args(std::string_view command, const InvokePayload& p, FsReadArgs& out);
std::optional<std::string> decode_args(std::string_view command, const InvokePayload& p, FilePathArgs& out);
std::optional<std::string> decode_args(std::string_view command, const InvokePayload& p, FsWriteArgs& out);
std::optional<std::string> decode_args(std::string_view command, const InvokePayload& p, FsEditArgs& out);
std::optional<std::string> decode_args(std::string_view command, const InvokePayload& p, ShellRunArgs& out);
std::optional<std::string> decode_args(std::string_view command, const InvokePayload& p, SecretKeyArgs& out);
std::optional<std::string> decode_args(std::string_view command, const InvokePayload& p, SecretSetArgs& out);
std::optional<std::string> decode_args(std::string_view command, const InvokePayload& p, DesktopInputArgs& out);

}  // namespace cv::commands
