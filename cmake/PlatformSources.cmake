# Collects the .cpp files of a folder for this platform: *_linux.cpp only on Linux,
# *_windows.cpp only on Windows, everything else everywhere.
function(cv_platform_sources out dir)
  file(GLOB all CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(WIN32)
    list(FILTER all EXCLUDE REGEX "_linux\\.cpp$")
  else()
    list(FILTER all EXCLUDE REGEX "_windows\\.cpp$")
    # list_windows.cpp is a command (the window list), not a Windows backend.
    if(EXISTS ${dir}/list_windows.cpp)
      list(APPEND all ${dir}/list_windows.cpp)
    endif()
  endif()
  set(${out} ${all} PARENT_SCOPE)
endfunction()
