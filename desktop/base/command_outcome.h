#pragma once
// What every host command body returns: one JSON value on success, or one plain
// error text (sent to the page as a JSON string). No exception leaves a body.
#include <nlohmann/json.hpp>

#include <string>
#include <utility>

namespace cv::commands {

using Json = nlohmann::ordered_json;

struct CommandOutcome {
  bool ok = true;
  Json value;          // the result when ok
  std::string error;   // the CommandError text when !ok

  static CommandOutcome success(Json v) { return {true, std::move(v), {}}; }
  static CommandOutcome failure(std::string text) { return {false, nullptr, std::move(text)}; }
};

// "{message} (os error {code})" for an errno value (Linux) or a GetLastError code (Windows).
std::string os_error_text(int code);

}  // namespace cv::commands
