// desktop_input, list_windows and screen_capture against a real X server with a window
// manager. Skipped without DISPLAY.
// gtest first: Xlib's None and Bool macros would break its headers.
#include "desktop_test_session.h"

#include <X11/Xlib.h>
#include <png.h>

#include "commands/command_bodies.h"
#include "commands/desktop/x11_client_windows.h"
#include "temp_folder.h"

namespace cv::commands {
namespace {

using namespace std::chrono_literals;
using testing::EntryWindow;
using testing::UiThreadHost;

class DesktopX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::have_display()) GTEST_SKIP() << "needs an X server (DISPLAY)";
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  }

  // Waits until the window manager lists a window with this exact title.
  static std::optional<Json> wait_listed(const std::string& title) {
    for (int i = 0; i < 200; ++i) {
      const CommandOutcome out = list_windows();
      if (out.ok) {
        for (const Json& w : out.value) {
          if (w["title"] == title) return w;
        }
      }
      testing::pump_ui(25ms);
    }
    return std::nullopt;
  }

  // Waits until the fixture is listed and its entry has the keyboard focus.
  static void open(EntryWindow& window, const std::string& title) {
    ASSERT_TRUE(window.wait_line([](const std::string& l) { return l == "ready"; }));
    ASSERT_TRUE(wait_listed(title)) << title;
  }

  CommandOutcome input(DesktopInputArgs args) {
    return host_.run([&] { return desktop_input(args); });
  }

  UiThreadHost host_;
};

TEST_F(DesktopX11, ListsTheFixtureWindowWithItsProcess) {
  EntryWindow window("CV list probe 4711");
  ASSERT_TRUE(window.wait_line([](const std::string& l) { return l == "ready"; }));
  const auto entry = wait_listed("CV list probe 4711");
  ASSERT_TRUE(entry);
  EXPECT_EQ((*entry)["pid"], static_cast<std::uint32_t>(window.pid()));
  EXPECT_EQ((*entry)["process"], "cv_entry_window");
  // The record keeps its key order.
  EXPECT_EQ(entry->dump(), Json({{"pid", window.pid()}, {"process", "cv_entry_window"},
                                 {"title", "CV list probe 4711"}}).dump());
}

// The kernel's short name stops at 15 bytes; the listing gives the executable's whole
// file name, also once that file has been removed.
TEST_F(DesktopX11, ListsTheWholeProcessName) {
  // Declared before the windows, so it is removed after them.
  const test_support::TempFolder folder("cv-process-name");
  const std::filesystem::path& dir = folder.path();
  const std::string long_name = "cv_entry_window_with_a_long_name";
  const std::filesystem::path kept = dir / long_name;
  const std::filesystem::path removed = dir / "cv_entry_window_removed_after_start";
  for (const auto& copy : {kept, removed}) std::filesystem::copy_file(testing::entry_window_exe(), copy);

  EntryWindow window("CV long name probe", kept.string());
  open(window, "CV long name probe");
  EntryWindow gone("CV removed exe probe", removed.string());
  open(gone, "CV removed exe probe");
  std::filesystem::remove(removed);

  EXPECT_EQ((*wait_listed("CV long name probe"))["process"], long_name);
  EXPECT_EQ((*wait_listed("CV removed exe probe"))["process"], "cv_entry_window_removed_after_start");
}

TEST_F(DesktopX11, TypesIntoTheWindowFoundByTitleWildcard) {
  EntryWindow other("CV other window");
  open(other, "CV other window");
  EntryWindow target("CV Typing Target [main]");
  open(target, "CV Typing Target [main]");
  // The other window is raised last, so typing only reaches the target when focus works.
  ASSERT_TRUE(input({"focus", {}, {}, {}, {}, "cv other"}).ok);

  // Case-insensitive, with "?" and a "[...]" set: the brackets in the title are matched
  // by the set, not literally.
  const CommandOutcome typed = input({"type", {}, {}, "héllo wörld – 'ok'", {}, "typing targ?t [[]main"});
  ASSERT_TRUE(typed.ok) << typed.error;
  EXPECT_EQ(typed.value, "ok");
  EXPECT_EQ(target.wait_text("héllo wörld – 'ok'"), "héllo wörld – 'ok'");

  // The typed text stays on the clipboard after the call.
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gchar* held = gtk_clipboard_wait_for_text(clipboard);
  ASSERT_NE(held, nullptr);
  EXPECT_STREQ(held, "héllo wörld – 'ok'");
  g_free(held);
}

TEST_F(DesktopX11, SendsKeyNotationToTheFocusedWindow) {
  EntryWindow target("CV keys target");
  open(target, "CV keys target");
  struct Step {
    const char* keys;
    const char* expected;
  };
  // Each step builds on the entry text the previous one left.
  const Step steps[] = {
      {"abc", "abc"},
      {"{LEFT 2}+x", "aXbc"},
      {"{END}{BS}", "aXb"},
      {"+(de)f", "aXbDEf"},
      {"{(}~", "aXbDEf("},          // Enter does not change a single-line entry
      {"é€", "aXbDEf(é€"},          // characters the keyboard layout lacks
      {"^a{BACKSPACE}", ""},
      {" {+}1 ", " +1 "},            // blanks around the strokes are sent as they are
  };
  for (const Step& step : steps) {
    const CommandOutcome out = input({"keys", {}, {}, {}, step.keys, "CV keys target"});
    ASSERT_TRUE(out.ok) << step.keys << ": " << out.error;
    EXPECT_EQ(target.wait_text(step.expected), step.expected) << step.keys;
  }
}

TEST_F(DesktopX11, MissingWindowFailsBeforeAnyInput) {
  EntryWindow target("CV bystander");
  open(target, "CV bystander");
  // A text of exactly the limit passes validation and fails only at the window search.
  const std::string limit_text(kMaxTypeTextBytes, 'a');
  const char* actions[] = {"focus", "move", "click", "type", "keys"};
  for (const char* action : actions) {
    const CommandOutcome out = input({action, 5, 5, limit_text, "x", "no such window *zz9*"});
    EXPECT_FALSE(out.ok) << action;
    EXPECT_EQ(out.error, "Jendela tidak ditemukan.") << action;
  }
  // An unclosed "[" is no valid pattern and matches nothing.
  EXPECT_EQ(input({"focus", {}, {}, {}, {}, "CV [bystander"}).error, "Jendela tidak ditemukan.");
  EXPECT_FALSE(target.wait_line([](const std::string& l) { return l.rfind("text:", 0) == 0; }, 300ms));
}

TEST_F(DesktopX11, MovesAndClicksThePointer) {
  EntryWindow target("CV click target");
  open(target, "CV click target");
  PrivateDisplay display;
  ASSERT_TRUE(display);
  Window id = None;
  for (const ClientWindow& c : titled_client_windows(display.get())) {
    if (c.info.title == "CV click target") id = c.id;
  }
  ASSERT_NE(id, None);
  int x = 0, y = 0;
  Window child = None;
  XTranslateCoordinates(display.get(), id, DefaultRootWindow(display.get()), 20, 20, &x, &y, &child);

  auto pointer = [&] {
    Window root_ret, child_ret;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(display.get(), DefaultRootWindow(display.get()), &root_ret, &child_ret, &rx, &ry, &wx, &wy, &mask);
    return std::pair{rx, ry};
  };

  // A blank window title moves without focusing anything.
  ASSERT_TRUE(input({"move", 7, 9, {}, {}, "  \t "}).ok);
  EXPECT_EQ(pointer(), (std::pair{7, 9}));
  ASSERT_TRUE(input({"move", {}, {}, {}, {}, {}}).ok);
  EXPECT_EQ(pointer(), (std::pair{0, 0}));

  // Off the screen is its nearest edge, never a 16-bit wrap onto some other point.
  const int right = DisplayWidth(display.get(), DefaultScreen(display.get())) - 1;
  const int bottom = DisplayHeight(display.get(), DefaultScreen(display.get())) - 1;
  const struct {
    std::int32_t x, y;
    std::pair<int, int> at;
  } off_screen[] = {
      {65536 + 7, 9, {right, 9}},
      {7, -65536 + 9, {7, 0}},
      {-3, 65536 * 2 + 5, {0, bottom}},
      {INT32_MAX, INT32_MIN, {right, 0}},
  };
  for (const auto& c : off_screen) {
    ASSERT_TRUE(input({"move", c.x, c.y, {}, {}, {}}).ok);
    EXPECT_EQ(pointer(), c.at) << c.x << "," << c.y;
  }

  const CommandOutcome clicked = input({"click", x, y, {}, {}, "CV click target"});
  ASSERT_TRUE(clicked.ok) << clicked.error;
  EXPECT_EQ(pointer(), (std::pair{x, y}));
  EXPECT_TRUE(target.wait_line([](const std::string& l) { return l == "pressed"; }));
}

TEST_F(DesktopX11, CapturesTheWholeScreenAsPng) {
  testing::TempDataHome home;
  const CommandOutcome out = screen_capture();
  ASSERT_TRUE(out.ok) << out.error;
  const std::string path = out.value["path"];
  const std::filesystem::path file(path);
  EXPECT_EQ(file.parent_path(), home.app_dir() / "screenshots");
  const std::string name = file.filename().string();
  EXPECT_EQ(name.rfind("shot-", 0), 0u);
  EXPECT_EQ(name.substr(name.size() - 4), ".png");
  EXPECT_GT(std::stoll(name.substr(5, name.size() - 9)), 1'600'000'000'000LL);

  PrivateDisplay display;
  ASSERT_TRUE(display);
  Screen* screen = DefaultScreenOfDisplay(display.get());
  EXPECT_EQ(out.value["width"], static_cast<unsigned>(WidthOfScreen(screen)));
  EXPECT_EQ(out.value["height"], static_cast<unsigned>(HeightOfScreen(screen)));
  EXPECT_EQ(Json(out.value).dump().find("{\"path\":"), 0u);

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
  EXPECT_EQ(image.width, static_cast<png_uint_32>(WidthOfScreen(screen)));
  EXPECT_EQ(image.height, static_cast<png_uint_32>(HeightOfScreen(screen)));
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
}

}  // namespace
}  // namespace cv::commands
