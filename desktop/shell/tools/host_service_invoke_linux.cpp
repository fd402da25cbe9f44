#include "shell/tools/host_service_invoke.h"

namespace cv::tools {

// The Linux driver reaches only the commands; the host's services have their own tests.
std::optional<ServiceReply> invoke_host_service(const std::string&) { return std::nullopt; }

}  // namespace cv::tools
