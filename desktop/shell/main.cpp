/*
 * Hands the command line to the shell and returns its exit code.
 */
#include "shell/run_app.h"

int main(int argc, char** argv) { return cv::shell::runApp(argc, argv); }
