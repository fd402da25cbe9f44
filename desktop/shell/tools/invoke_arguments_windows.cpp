#include "shell/tools/invoke_arguments.h"

#include "base/wide_text_windows.h"

#include <windows.h>
#include <shellapi.h>

namespace cv::tools {

std::vector<std::string> invoke_arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // Without the wide list the ANSI one is all there is.
  if (!wide) return {argv, argv + argc};
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(cv::commands::utf8_from_wide(wide[i]));
  LocalFree(wide);
  return args;
}

}  // namespace cv::tools
