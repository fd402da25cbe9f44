#pragma once
// Gives back the memory pages of constant data the program has finished reading (the
// compressed interface files once decoded). They stay valid: a later read maps them in again.
#include <cstddef>

namespace cv::host {

// Only the whole pages inside [data, data + size); anything else is left alone.
void release_read_only_pages(const void* data, std::size_t size);

}  // namespace cv::host
