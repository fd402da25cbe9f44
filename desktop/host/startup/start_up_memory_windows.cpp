#include "host/startup/start_up_memory.h"

namespace cv::host {

// The system's working-set manager trims idle pages there.
void give_back_start_up_memory() {}

}  // namespace cv::host
