# The Brotli decoder built from its source tree (CV_BROTLI_SOURCE_DIR, e.g. Debian's
# `brotli` source package) for the mingw build, which has no system copy.
if(TARGET cv_brotli_dec)
  return()
endif()
set(CV_BROTLI_SOURCE_DIR "" CACHE PATH "Brotli source tree for Windows builds")
if(NOT EXISTS ${CV_BROTLI_SOURCE_DIR}/c/include/brotli/decode.h)
  message(FATAL_ERROR "CV_BROTLI_SOURCE_DIR must name a Brotli source tree (c/include/brotli/decode.h)")
endif()
file(GLOB BROTLI_DEC_SOURCES ${CV_BROTLI_SOURCE_DIR}/c/common/*.c ${CV_BROTLI_SOURCE_DIR}/c/dec/*.c)
add_library(cv_brotli_dec STATIC ${BROTLI_DEC_SOURCES})
target_include_directories(cv_brotli_dec PUBLIC ${CV_BROTLI_SOURCE_DIR}/c/include)
# Third-party C: our warning set is not its concern.
target_compile_options(cv_brotli_dec PRIVATE -w)
