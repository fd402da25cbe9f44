# wxMSW 3.2 for the Windows cross build: the static libraries of a wx tree built for mingw,
# described by that tree's own wx-config (CV_WX_CONFIG). The app links the web view, core
# and base libraries only.
set(CV_WX_CONFIG "" CACHE FILEPATH "wx-config of a static wxMSW 3.2 build (Windows cross build)")
if(NOT EXISTS "${CV_WX_CONFIG}")
  message(FATAL_ERROR "CV_WX_CONFIG must name the wx-config of a static wxMSW 3.2 build")
endif()
execute_process(COMMAND ${CV_WX_CONFIG} --cxxflags OUTPUT_VARIABLE wx_cxxflags
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CV_WX_CONFIG} --libs webview core base OUTPUT_VARIABLE wx_libs
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(wx_cxxflags UNIX_COMMAND "${wx_cxxflags}")
separate_arguments(wx_libs UNIX_COMMAND "${wx_libs}")
# wx-config asks for the GUI subsystem; the app is a console program, so its start-up
# failures reach the console it was started from.
list(REMOVE_ITEM wx_libs -mwindows -Wl,--subsystem,windows)
add_library(cv_wx INTERFACE)
target_compile_options(cv_wx INTERFACE ${wx_cxxflags})
target_link_libraries(cv_wx INTERFACE ${wx_libs})
