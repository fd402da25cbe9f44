#include "base/host_signals.h"

namespace cv::commands {

// Windows raises no signal for a broken pipe or a file-size limit: the write fails.
void ignore_write_signals() {}

}  // namespace cv::commands
