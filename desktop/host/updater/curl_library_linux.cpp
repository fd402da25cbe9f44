#include "host/updater/curl_library.h"

#include <dlfcn.h>

namespace cv::updater {
namespace {

template <class Fn>
bool bind(void* lib, const char* name, Fn& slot) {
  slot = reinterpret_cast<Fn>(dlsym(lib, name));
  return slot != nullptr;
}

const CurlLibrary* load() {
  // The soname the development package links against: the same ABI the headers describe.
  void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return nullptr;
  static CurlLibrary api;
  const bool complete = bind(lib, "curl_global_init", api.global_init) && bind(lib, "curl_easy_init", api.easy_init) &&
                        bind(lib, "curl_easy_cleanup", api.easy_cleanup) &&
                        bind(lib, "curl_easy_reset", api.easy_reset) &&
                        bind(lib, "curl_easy_setopt", api.easy_setopt) &&
                        bind(lib, "curl_easy_perform", api.easy_perform) &&
                        bind(lib, "curl_easy_getinfo", api.easy_getinfo) &&
                        bind(lib, "curl_easy_strerror", api.easy_strerror);
  if (!complete) {
    dlclose(lib);
    return nullptr;
  }
  return &api;  // the library stays loaded for the rest of the run
}

}  // namespace

const CurlLibrary* curl_library() {
  static const CurlLibrary* const api = load();
  return api;
}

}  // namespace cv::updater
