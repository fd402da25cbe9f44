#include "commands/desktop/x11_key_input.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <string_view>
#include <thread>

namespace cv::commands {
namespace {

struct NamedKey {
  std::string_view name;
  KeySym sym;
};

constexpr NamedKey kNamedKeys[] = {
    {"ENTER", XK_Return},      {"BACKSPACE", XK_BackSpace}, {"BREAK", XK_Break},
    {"CAPSLOCK", XK_Caps_Lock}, {"DELETE", XK_Delete},       {"DOWN", XK_Down},
    {"END", XK_End},           {"ESC", XK_Escape},          {"HELP", XK_Help},
    {"HOME", XK_Home},         {"INSERT", XK_Insert},       {"LEFT", XK_Left},
    {"NUMLOCK", XK_Num_Lock},  {"PGDN", XK_Page_Down},      {"PGUP", XK_Page_Up},
    {"PRTSC", XK_Print},       {"RIGHT", XK_Right},         {"SCROLLLOCK", XK_Scroll_Lock},
    {"TAB", XK_Tab},           {"UP", XK_Up},               {"ADD", XK_KP_Add},
    {"SUBTRACT", XK_KP_Subtract}, {"MULTIPLY", XK_KP_Multiply}, {"DIVIDE", XK_KP_Divide},
    {"LWIN", XK_Super_L},      {"RWIN", XK_Super_R},
};

KeySym named_keysym(const std::string& name) {
  if (name.size() >= 2 && name[0] == 'F') return XK_F1 + (std::stoi(name.substr(1)) - 1);
  for (const NamedKey& k : kNamedKeys) {
    if (k.name == name) return k.sym;
  }
  return NoSymbol;
}

KeySym character_keysym(char32_t c) {
  // Latin-1 keysyms equal their code points; everything else uses the Unicode keysym range.
  if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return static_cast<KeySym>(c);
  return static_cast<KeySym>(0x01000000 | c);
}

void tap(Display* d, KeyCode code, bool down) {
  XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime);
}

// A keycode with no symbols, borrowed to type a character the layout lacks.
KeyCode spare_keycode(Display* d) {
  int min = 0, max = 0, per = 0;
  XDisplayKeycodes(d, &min, &max);
  KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(min), max - min + 1, &per);
  if (!map) return 0;
  KeyCode found = 0;
  for (int kc = max; kc >= min && !found; --kc) {
    bool empty = true;
    for (int i = 0; i < per; ++i) empty = empty && map[(kc - min) * per + i] == NoSymbol;
    if (empty) found = static_cast<KeyCode>(kc);
  }
  XFree(map);
  return found;
}

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool send_one(Display* d, const KeyStroke& stroke) {
  KeySym sym = NoSymbol;
  if (!stroke.key.empty()) {
    sym = named_keysym(stroke.key);
    if (sym == NoSymbol) return false;
  } else if (stroke.character != 0) {
    sym = character_keysym(stroke.character);
  }

  KeyCode code = 0;
  bool shift = stroke.shift;
  bool borrowed = false;
  if (sym != NoSymbol) {
    code = XKeysymToKeycode(d, sym);
    if (code && XkbKeycodeToKeysym(d, code, 0, 0) == sym) {
      // level 1: as is
    } else if (code && XkbKeycodeToKeysym(d, code, 0, 1) == sym) {
      shift = true;
    } else {
      code = spare_keycode(d);
      if (!code) return false;
      KeySym syms[2] = {sym, sym};
      XChangeKeyboardMapping(d, code, 2, syms, 1);
      XSync(d, False);
      pause_ms(20);
      borrowed = true;
    }
  }

  const KeyCode shift_code = XKeysymToKeycode(d, XK_Shift_L);
  const KeyCode ctrl_code = XKeysymToKeycode(d, XK_Control_L);
  const KeyCode alt_code = XKeysymToKeycode(d, XK_Alt_L);
  if (stroke.ctrl) tap(d, ctrl_code, true);
  if (stroke.alt) tap(d, alt_code, true);
  if (shift) tap(d, shift_code, true);
  if (code) {
    tap(d, code, true);
    tap(d, code, false);
  }
  if (shift) tap(d, shift_code, false);
  if (stroke.alt) tap(d, alt_code, false);
  if (stroke.ctrl) tap(d, ctrl_code, false);
  XSync(d, False);

  if (borrowed) {
    pause_ms(20);
    KeySym none[2] = {NoSymbol, NoSymbol};
    XChangeKeyboardMapping(d, code, 2, none, 1);
    XSync(d, False);
  }
  pause_ms(3);
  return true;
}

}  // namespace

bool send_key_strokes(Display* d, const std::vector<KeyStroke>& strokes) {
  for (const KeyStroke& stroke : strokes) {
    if (!send_one(d, stroke)) return false;
  }
  return true;
}

}  // namespace cv::commands
