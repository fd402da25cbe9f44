#include "process_setup.h"

#include "process_control.h"

#include <windows.h>

namespace cv::shell {

void set_process_identity() {}

void quit_on_termination_requests() {
  SetConsoleCtrlHandler([](DWORD) -> BOOL { host::exit_process(0); }, TRUE);
}

}  // namespace cv::shell
