#pragma once
// Once the page has loaded and the app sits idle, gives back what start-up left behind: the
// allocator's free memory, and the pages of code and constants only start-up ran (see
// start_up_code.h). Nothing changes for the program: a page used again is mapped in again.
namespace cv::host {

void give_back_start_up_memory();

}  // namespace cv::host
