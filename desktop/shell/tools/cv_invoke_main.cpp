// cv-invoke NAME ['JSON-ARGS']: runs one host command through the dispatcher, as the
// page's bridge would, and prints the reply: the JSON result, or the CommandError text.
// Exit code 0 on success, 1 on any failure.
#include "base/host_signals.h"
#include "commands/dispatch_command.h"
#include "shell/tools/host_service_invoke.h"
#include "shell/tools/invoke_arguments.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

void print_line(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace cv::commands;
  // As in the host: a write past the file-size limit fails instead of ending the process.
  ignore_write_signals();
  const std::vector<std::string> argument = cv::tools::invoke_arguments(argc, argv);
  if (argument.size() < 2 || argument.size() > 3) {
    std::fprintf(stderr, "usage: cv-invoke NAME ['JSON-ARGS']\n");
    return 1;
  }
  const std::string name = argument[1];
  const std::string args_text = argument.size() == 3 ? argument[2] : "{}";

  if (const auto service = cv::tools::invoke_host_service(name)) {
    print_line(service->text);
    return service->ok ? 0 : 1;
  }

  Json args;
  try {
    args = Json::parse(args_text);
  } catch (const std::exception& e) {
    print_line(std::string("invalid JSON arguments: ") + e.what());
    return 1;
  }

  const auto reply = dispatch_command(name, InvokePayload::from_json(std::move(args)));
  if (!reply) {
    print_line(not_found_text(name));
    return 1;
  }
  if (reply->ok) {
    print_line(reply->json);
    return 0;
  }
  // The failure is a JSON string literal; print the text itself.
  print_line(Json::parse(reply->json).get<std::string>());
  return 1;
}
