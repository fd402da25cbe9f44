// WebView2.h includes "EventToken.h" by its Windows SDK spelling; Debian's mingw-w64 ships
// the same header in lower case only, and its file system tells the two apart.
#pragma once
#include <eventtoken.h>
