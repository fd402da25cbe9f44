# Collects the .cpp files of a folder for this platform: *_linux.cpp only on Linux,
# *_windows.cpp only on Windows, everything else everywhere.
function(cv_platform_sources out dir)
  file(GLOB all CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(WIN32)
    list(FILTER all EXCLUDE REGEX "_linux\\.cpp$")
  else()
    list(FILTER all EXCLUDE REGEX "_windows\\.cpp$")
  endif()
  set(${out} ${all} PARENT_SCOPE)
endfunction()
