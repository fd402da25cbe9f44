#include "host/updater/update_settings.h"

namespace cv::updater { const char* running_target() { return "linux-x86_64"; } }
