/*
 * Maps one code point to its simple lower case through ICU's u_tolower.
 */
#include "commands/text/unicode_text.h"

#include <unicode/uchar.h>

namespace cv::commands {

char32_t lower_code_point(char32_t c) { return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))); }

}  // namespace cv::commands
