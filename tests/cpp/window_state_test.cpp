/*
 * Checks the saved window-state store: per-label records written to and parsed from JSON, read
 * from and written to a state file, and fit_onto_monitors moving a restored window back onto the
 * monitors that exist. Malformed input gives no saved state instead of an error, and a record of
 * the wrong shape drops only its own label. File tests each get a fresh folder from TempFolder.
 * The monitor tests share one two-monitor layout and build states whose prev_x and prev_y equal
 * the position.
 */
#include "host/window/window_state.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace cv::host;

namespace {

class WindowStateFile : public ::testing::Test {
 protected:
  cv::test_support::TempFolder folder_{"cv-window-state"};
  const fs::path dir_ = folder_.path();
};

// Every field is set, with a negative x, so signed coordinates must survive the round trip.
WindowState sample() {
  WindowState s;
  s.width = 1600;
  s.height = 1000;
  s.x = -1800;
  s.y = 40;
  s.prev_x = 120;
  s.prev_y = 80;
  s.maximized = true;
  s.visible = false;
  s.decorated = false;
  s.fullscreen = false;
  return s;
}

// Compares all ten fields, one for each key the JSON record holds.
void expect_same(const WindowState& a, const WindowState& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.prev_x, b.prev_x);
  EXPECT_EQ(a.prev_y, b.prev_y);
  EXPECT_EQ(a.maximized, b.maximized);
  EXPECT_EQ(a.visible, b.visible);
  EXPECT_EQ(a.decorated, b.decorated);
  EXPECT_EQ(a.fullscreen, b.fullscreen);
}

// A record that parses. The shape tests change one key of it at a time.
constexpr const char* kGoodRecord =
    R"({"width":1440,"height":920,"x":10,"y":20,"prev_x":0,"prev_y":0,"maximized":false,)"
    R"("visible":true,"decorated":false,"fullscreen":false})";

}  // namespace

TEST(WindowStateJson, WritesTheKeysByLabel) {
  const auto json = nlohmann::json::parse(serialize_window_states({{"main", sample()}}));
  ASSERT_TRUE(json.contains("main"));
  const auto& r = json["main"];
  EXPECT_EQ(r.size(), 10u);
  EXPECT_EQ(r["width"], 1600);
  EXPECT_EQ(r["x"], -1800);
  EXPECT_EQ(r["prev_y"], 80);
  EXPECT_EQ(r["maximized"], true);
  EXPECT_EQ(r["visible"], false);
  EXPECT_EQ(r["decorated"], false);
}

// Non-objects, truncated text, a record that is not an object, and records missing keys all give
// an empty map.
TEST(WindowStateJson, BadInputMeansNoSavedState) {
  for (const char* text : {"", "not json", "[]", "null", "42", "{\"main\":", "{\"main\":[]}",
                           "{\"main\":{}}", "{\"main\":{\"width\":1}}"}) {
    EXPECT_TRUE(parse_window_states(text).empty()) << text;
  }
}

TEST(WindowStateJson, WrongShapedRecordsAreLeftOut) {
  const std::string good = kGoodRecord;
  // Replaces only the first match. Removing "visible":true together with its comma keeps the JSON
  // valid.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string r = good;
    r.replace(r.find(from), from.size(), to);
    return r;
  };
  for (const std::string& bad :
       {with("\"width\":1440", "\"width\":\"1440\""), with("\"x\":10", "\"x\":10.5"),
        with("\"maximized\":false", "\"maximized\":0"), with("\"visible\":true,", ""),
        with("\"height\":920", "\"height\":-5"), with("\"y\":20", "\"y\":99999999999")}) {
    // Each bad record sits beside a good one, to show it is dropped alone. The bad values are a
    // quoted number, 10.5, 0 for a bool, a missing key, a negative height, and 99999999999, which
    // is above 2,147,483,647.
    const auto states = parse_window_states("{\"main\":" + bad + ",\"other\":" + good + "}");
    EXPECT_FALSE(states.contains("main")) << bad;
    EXPECT_TRUE(states.contains("other")) << bad;
  }
  // Extra keys do no harm.
  EXPECT_TRUE(parse_window_states("{\"main\":" + with("\"x\":10", "\"x\":10,\"z\":1") + "}")
                  .contains("main"));
}

TEST_F(WindowStateFile, RoundTripThroughTheFile) {
  const fs::path file = dir_ / ".window-state.json";
  WindowState other = sample();
  other.maximized = false;
  other.fullscreen = true;
  other.decorated = true;
  const WindowStates saved{{"main", sample()}, {"other", other}};
  // A null result means the write succeeded.
  ASSERT_EQ(write_window_states(file, saved), std::nullopt);

  const auto loaded = read_window_states(file);
  ASSERT_EQ(loaded.size(), 2u);
  expect_same(loaded.at("main"), saved.at("main"));
  expect_same(loaded.at("other"), saved.at("other"));
}

TEST_F(WindowStateFile, WriteCreatesTheFolderAndReplacesTheOldFile) {
  // Neither a nor b exists yet. The count of one entry below shows that no temporary file remains
  // after the second write.
  const fs::path file = dir_ / "a" / "b" / ".window-state.json";
  ASSERT_EQ(write_window_states(file, {{"main", sample()}}), std::nullopt);
  WindowState moved = sample();
  moved.x = 5;
  ASSERT_EQ(write_window_states(file, {{"main", moved}}), std::nullopt);
  EXPECT_EQ(read_window_states(file).at("main").x, 5);
  // Nothing but the state file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(WindowStateFile, WriteReportsAnErrorInsteadOfThrowing) {
  const fs::path blocker = dir_ / "file";
  std::ofstream(blocker) << "x";
  // The parent is a regular file, so no folder can be made there. The failure comes back as text
  // containing the OS error.
  const auto error = write_window_states(blocker / ".window-state.json", {{"main", sample()}});
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("os error"), std::string::npos) << *error;
}

TEST_F(WindowStateFile, MissingOrCorruptFileMeansNoSavedState) {
  EXPECT_TRUE(read_window_states(dir_ / "missing.json").empty());
  EXPECT_TRUE(read_window_states(dir_).empty());  // a folder, not a file
  const fs::path corrupt = dir_ / "corrupt.json";
  // operator<< stops at the embedded NUL, so the file holds only the truncated
  // {"main":{"width":14.
  std::ofstream(corrupt, std::ios::binary) << "{\"main\":{\"width\":14\0\xff garbage";
  EXPECT_TRUE(read_window_states(corrupt).empty());
}

// Two monitors side by side: primary 1920x1080 (task bar 40 px), a 2560x1440 one to its right.
class FitOntoMonitors : public ::testing::Test {
 protected:
  // Each work area is given as x, y, width and height, followed by whether that monitor is
  // primary.
  const Monitor monitors_[2] = {{{0, 0, 1920, 1040}, true}, {{1920, 0, 2560, 1440}, false}};

  static WindowState at(int x, int y, int w = 1440, int h = 920) {
    WindowState s;
    s.x = s.prev_x = x;
    s.y = s.prev_y = y;
    s.width = w;
    s.height = h;
    return s;
  }
};

TEST_F(FitOntoMonitors, ReachablePlacementsStay) {
  struct Case { int x, y; };
  // At (-1300, 0), 140 px of the 1440-wide window stays on the primary. At (1800, 900), the top
  // edge stays above the 1040 limit.
  for (const Case& c : {Case{100, 50}, Case{2000, 10}, Case{-1300, 0}, Case{1800, 900},
                        Case{0, 0}}) {
    const WindowState fitted = fit_onto_monitors(at(c.x, c.y), monitors_);
    EXPECT_EQ(fitted.x, c.x) << c.x << "," << c.y;
    EXPECT_EQ(fitted.y, c.y) << c.x << "," << c.y;
    EXPECT_EQ(fitted.width, 1440);
    EXPECT_EQ(fitted.height, 920);
  }
}

TEST_F(FitOntoMonitors, LostPlacementsAreCentredOnThePrimary) {
  struct Case { int x, y; };
  // Off to the left, on an unplugged third monitor, title above the top, title under the
  // task bar, only a sliver of the title strip showing.
  for (const Case& c : {Case{-3000, 100}, Case{5000, 100}, Case{100, -500}, Case{100, 1040},
                        Case{-1400, 100}, Case{4450, 100}}) {
    const WindowState fitted = fit_onto_monitors(at(c.x, c.y), monitors_);
    // Centred: (1920 - 1440) / 2 = 240 and (1040 - 920) / 2 = 60. By contrast, (-1400, 100) shows
    // only 40 px, and (4450, 100) only 30 px before the second monitor's right edge at 4480.
    EXPECT_EQ(fitted.x, (1920 - 1440) / 2) << c.x << "," << c.y;
    EXPECT_EQ(fitted.y, (1040 - 920) / 2) << c.x << "," << c.y;
    EXPECT_EQ(fitted.prev_x, fitted.x);
    EXPECT_EQ(fitted.prev_y, fitted.y);
  }
}

TEST_F(FitOntoMonitors, TooLargeIsShrunkToItsMonitor) {
  // The window starts on the second monitor, so it is cut to that monitor's 2560 by 1440 and moved
  // to its corner.
  const WindowState big = fit_onto_monitors(at(2000, 10, 3000, 1600), monitors_);
  EXPECT_EQ(big.width, 2560);
  EXPECT_EQ(big.height, 1440);
  EXPECT_EQ(big.x, 1920);
  EXPECT_EQ(big.y, 0);

  // Lost and too large: it is shrunk to the primary's work area, so centring leaves no margin.
  const WindowState lost = fit_onto_monitors(at(9000, 9000, 4000, 3000), monitors_);
  EXPECT_EQ(lost.width, 1920);
  EXPECT_EQ(lost.height, 1040);
  EXPECT_EQ(lost.x, 0);
  EXPECT_EQ(lost.y, 0);
}

TEST_F(FitOntoMonitors, UnreachablePositionBeforeMaximizeIsReplaced) {
  WindowState s = at(100, 50);
  s.prev_x = -5000;
  s.maximized = true;
  const WindowState fitted = fit_onto_monitors(s, monitors_);
  // The pre-maximize position is unreachable, so it takes the window's own position instead.
  EXPECT_EQ(fitted.prev_x, 100);
  EXPECT_EQ(fitted.prev_y, 50);
}

TEST_F(FitOntoMonitors, OtherFieldsAndNoMonitorsLeaveItAlone) {
  WindowState s = at(-9000, -9000);
  s.maximized = true;
  s.visible = false;
  s.fullscreen = true;
  const WindowState fitted = fit_onto_monitors(s, monitors_);
  EXPECT_TRUE(fitted.maximized);
  EXPECT_FALSE(fitted.visible);
  EXPECT_TRUE(fitted.fullscreen);
  // An empty monitor list returns the state unchanged, even at -9000, -9000.
  expect_same(fit_onto_monitors(s, {}), s);
}

TEST_F(FitOntoMonitors, WithoutAPrimaryTheFirstMonitorIsHome) {
  const Monitor none_primary[] = {{{1920, 0, 1280, 1024}, false}, {{0, 0, 1920, 1040}, false}};
  const WindowState fitted = fit_onto_monitors(at(-9000, 0, 1000, 800), none_primary);
  // The first listed monitor is used: 1920 + 140 = 2060 and (1024 - 800) / 2 = 112.
  EXPECT_EQ(fitted.x, 1920 + (1280 - 1000) / 2);
  EXPECT_EQ(fitted.y, (1024 - 800) / 2);
}
