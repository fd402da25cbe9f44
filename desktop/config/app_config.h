#pragma once
// The application configuration compiled into the program.
#include <string>

namespace cv::config {

struct MainWindowConfig {
  std::string label = "main";
  std::string url = "index.html";
  std::string title;
  int width = 1440;  // logical pixels
  int height = 920;
  int min_width = 1080;
  int min_height = 720;
  bool centred = true;
  bool decorations = false;
  bool dark_theme = true;
  unsigned background_rgb = 0x0b0b0c;
  bool native_file_drop = false;
};

struct AppConfig {
  std::string app_name;
  std::string version;
  std::string identifier;
  MainWindowConfig main_window;
  std::string update_endpoint;    // fixed; does not follow a user-changed service address
  std::string update_public_key;  // minisign public key (Base64, one line)
};

// Every value is a constant of the program; it has no failure result.
AppConfig buildContext();

}  // namespace cv::config
