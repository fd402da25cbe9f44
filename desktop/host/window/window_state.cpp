#include "host/window/window_state.h"

#include "base/atomic_file.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>

namespace cv::host {
namespace {

using Json = nlohmann::ordered_json;

// The title strip must show at least this much for the user to grab the window.
constexpr int kTitleStripHeight = 32;
constexpr int kMinVisibleStripWidth = 64;
constexpr int kMinVisibleStripHeight = 16;

bool read_int(const Json& record, const char* key, int& out) {
  auto it = record.find(key);
  if (it == record.end() || !it->is_number_integer()) return false;
  const auto value = it->get<long long>();
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return false;
  out = static_cast<int>(value);
  return true;
}

bool read_bool(const Json& record, const char* key, bool& out) {
  auto it = record.find(key);
  if (it == record.end() || !it->is_boolean()) return false;
  out = it->get<bool>();
  return true;
}

std::optional<WindowState> parse_record(const Json& record) {
  if (!record.is_object()) return std::nullopt;
  WindowState s;
  const bool ok = read_int(record, "width", s.width) && read_int(record, "height", s.height) &&
                  read_int(record, "x", s.x) && read_int(record, "y", s.y) &&
                  read_int(record, "prev_x", s.prev_x) && read_int(record, "prev_y", s.prev_y) &&
                  read_bool(record, "maximized", s.maximized) &&
                  read_bool(record, "visible", s.visible) &&
                  read_bool(record, "decorated", s.decorated) &&
                  read_bool(record, "fullscreen", s.fullscreen);
  if (!ok || s.width < 0 || s.height < 0) return std::nullopt;
  return s;
}

Rect intersection(const Rect& a, const Rect& b) {
  const long long left = std::max(a.x, b.x);
  const long long top = std::max(a.y, b.y);
  const long long right = std::min<long long>(1LL * a.x + a.width, 1LL * b.x + b.width);
  const long long bottom = std::min<long long>(1LL * a.y + a.height, 1LL * b.y + b.height);
  if (right <= left || bottom <= top) return {};
  return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
          static_cast<int>(bottom - top)};
}

// The monitor showing the most of the rectangle's title strip, if it shows enough of it.
const Monitor* monitor_showing_title(const Rect& window, std::span<const Monitor> monitors) {
  const Rect strip{window.x, window.y, window.width, std::min(window.height, kTitleStripHeight)};
  const int need_w = std::min(strip.width, kMinVisibleStripWidth);
  const int need_h = std::min(strip.height, kMinVisibleStripHeight);
  const Monitor* best = nullptr;
  long long best_area = 0;
  for (const Monitor& m : monitors) {
    const Rect seen = intersection(strip, m.work_area);
    if (seen.width < need_w || seen.height < need_h || seen.width == 0) continue;
    const long long area = 1LL * seen.width * seen.height;
    if (area > best_area) {
      best = &m;
      best_area = area;
    }
  }
  return best;
}

// Keeps the rectangle inside the area along one axis (the size already fits).
int clamp_into(int pos, int size, int area_pos, int area_size) {
  return std::clamp(pos, area_pos, area_pos + area_size - size);
}

}  // namespace

WindowStates parse_window_states(std::string_view json) {
  WindowStates states;
  const Json root = Json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (!root.is_object()) return states;  // also the discarded value of a parse error
  for (const auto& [label, record] : root.items()) {
    if (auto state = parse_record(record)) states.emplace(label, *state);
  }
  return states;
}

std::string serialize_window_states(const WindowStates& states) {
  Json root = Json::object();
  for (const auto& [label, s] : states) {
    root[label] = Json{{"width", s.width},         {"height", s.height},
                       {"x", s.x},                 {"y", s.y},
                       {"prev_x", s.prev_x},       {"prev_y", s.prev_y},
                       {"maximized", s.maximized}, {"visible", s.visible},
                       {"decorated", s.decorated}, {"fullscreen", s.fullscreen}};
  }
  // Labels are the host's own, but replace rather than throw on invalid UTF-8.
  return root.dump(-1, ' ', false, Json::error_handler_t::replace);
}

WindowStates read_window_states(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return {};
  // Stream reads can still throw (a file replaced by a folder meanwhile, an I/O error).
  try {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return {};
    return parse_window_states(text);
  } catch (const std::exception&) {
    return {};
  }
}

std::optional<std::string> write_window_states(const std::filesystem::path& file,
                                               const WindowStates& states) {
  return write_file_atomically(file, serialize_window_states(states));
}

WindowState fit_onto_monitors(WindowState state, std::span<const Monitor> monitors) {
  if (monitors.empty()) return state;

  const Rect window{state.x, state.y, state.width, state.height};
  const Monitor* home = monitor_showing_title(window, monitors);
  const bool lost = home == nullptr;
  if (lost) {
    auto primary = std::find_if(monitors.begin(), monitors.end(),
                                [](const Monitor& m) { return m.primary; });
    home = primary != monitors.end() ? &*primary : &monitors.front();
  }
  const Rect& area = home->work_area;

  const int width = std::clamp(state.width, 1, std::max(area.width, 1));
  const int height = std::clamp(state.height, 1, std::max(area.height, 1));
  const bool shrunk = width != state.width || height != state.height;
  state.width = width;
  state.height = height;

  if (lost) {
    state.x = area.x + (area.width - width) / 2;
    state.y = area.y + (area.height - height) / 2;
  } else if (shrunk) {
    // A window that no longer fits is pulled fully onto its monitor; one that merely hangs
    // over an edge stays where the user put it.
    state.x = clamp_into(state.x, width, area.x, area.width);
    state.y = clamp_into(state.y, height, area.y, area.height);
  }

  // The position restored on unmaximize must be reachable too.
  if (!monitor_showing_title({state.prev_x, state.prev_y, width, height}, monitors)) {
    state.prev_x = state.x;
    state.prev_y = state.y;
  }
  return state;
}

}  // namespace cv::host
