/*
 * Builds a one-entry attribute list in owned storage and keeps the first system error. The
 * destructor deletes the list only when initialization succeeded and set list_.
 */
#include "commands/inherited_handles_windows.h"

InheritedHandles::InheritedHandles(const std::array<HANDLE, 3>& handles) : handles_(handles) {
  SIZE_T size = 0;
  // This call only reports the size needed, so its result is not checked.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  storage_.resize(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
  if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) {
    error_ = GetLastError();
    return;
  }
  list_ = list;
  // The attribute points at the member copy handles_, not at the caller's array.
  if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                 sizeof(HANDLE) * handles_.size(), nullptr, nullptr)) {
    error_ = GetLastError();
  }
}

InheritedHandles::~InheritedHandles() {
  if (list_) DeleteProcThreadAttributeList(list_);
}
