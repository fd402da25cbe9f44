#pragma once
// The arguments of one invocation as the bridge delivers them: a parsed JSON value, or
// raw bytes when the page sent a binary body (which no host command accepts).
#include "base/command_outcome.h"

#include <string>

namespace cv::commands {

struct InvokePayload {
  bool raw = false;   // true when the bridge carried bytes instead of JSON
  Json json;          // the arguments when !raw
  std::string bytes;  // the body when raw

  static InvokePayload from_json(Json v) { return {false, std::move(v), {}}; }
  static InvokePayload from_bytes(std::string b) { return {true, nullptr, std::move(b)}; }
};

}  // namespace cv::commands
