/*
 * Answers the three autostart permission names through the launch-at-login calls as ServiceReply
 * values; any other name gives nullopt, and cv-invoke then goes on to the command dispatcher.
 */
#include "shell/tools/host_service_invoke.h"

#include "host/services/launch_at_login.h"
#include "host/services/running_executable.h"

namespace cv::tools {
namespace {

// An error becomes a failing reply holding its text; no error gives success carrying the JSON
// literal null.
ServiceReply from_error(const std::optional<std::string>& error) {
  return error ? ServiceReply{false, *error} : ServiceReply{true, "null"};
}

}  // namespace

std::optional<ServiceReply> invoke_host_service(const std::string& name) {
  namespace login = cv::host::launch_at_login;
  if (name == "plugin:autostart|enable") return from_error(login::enable(cv::host::running_executable()));
  if (name == "plugin:autostart|disable") return from_error(login::disable());
  if (name == "plugin:autostart|is_enabled") {
    const login::EnabledQuery query = login::is_enabled();
    if (query.error) return ServiceReply{false, *query.error};
    return ServiceReply{true, query.enabled ? "true" : "false"};
  }
  return std::nullopt;
}

}  // namespace cv::tools
