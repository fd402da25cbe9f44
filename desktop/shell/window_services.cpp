#include "shell/window_services.h"

#include "host/services/close_request_guard.h"
#include "host/services/host_services.h"
#include "host/services/opener.h"
#include "host/services/opener_scope.h"

#include <optional>
#include <string>

namespace cv::shell {

host::WindowServices window_services() {
  host::WindowServices services;
  services.table = host::make_service_handler;
  // Only addresses the opener may open leave the app; the rest are dropped.
  services.open_outside = [](const std::string& url) {
    if (!host::check_url_scope(url)) host::launch_system_opener(url, [](std::optional<std::string>) {});
  };
  services.close_handed_to_page = host::arm_close_guard;
  return services;
}

}  // namespace cv::shell
