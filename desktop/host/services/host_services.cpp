/*
 * Dispatches the page's "plugin:..." commands through a table of handlers keyed by command name.
 * Each handler gets the main window, the JSON arguments and a reply callback. make_service_handler
 * looks up the command and answers unknown ones with not_found_text. For known commands it shows
 * the name to the close guard before running the handler. Replies carry JSON text: ok sends true
 * with a value (null by default), fail sends false with the message as a JSON string. Most
 * handlers reply at once, openers reply later on the UI thread, and exit and restart never reply.
 */
#include "host/services/host_services.h"

#include "host/services/close_request_guard.h"
#include "host/services/quit_handshake.h"

#include "commands/dispatch_command.h"
#include "config/app_paths.h"
#include "host/services/launch_at_login.h"
#include "host/services/opener.h"
#include "host/services/process_control.h"
#include "host/services/update_service.h"
#include "host/window/main_window.h"
#include "host/window/tray_icon.h"

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>

#include <map>

namespace cv::host {
namespace {

using Handler = std::function<void(MainWindow&, const Json&, const ReplyFn&)>;

// Compact output; invalid UTF-8 inside strings is replaced rather than making dump throw.
std::string json_text(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }
void ok(const ReplyFn& reply, const Json& v = nullptr) { reply(true, json_text(v)); }
void fail(const ReplyFn& reply, const std::string& text) { reply(false, json_text(Json(text))); }

// Non-object args, a missing key and a non-string value all give an empty string, so callers treat
// them all as "not given".
std::string string_arg(const Json& args, const char* key) {
  if (args.is_object()) {
    auto it = args.find(key);
    if (it != args.end() && it->is_string()) return it->get<std::string>();
  }
  return {};
}

// nullptr unless args is an object and the key holds an object.
const Json* object_arg(const Json& args, const char* key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it != args.end() && it->is_object() ? &*it : nullptr;
}

// The reply of a long-running opener comes back on another thread.
ReplyFn on_ui_thread(ReplyFn reply) {
  // The wrapper may run on the opener's thread; CallAfter posts the original reply so it runs on
  // the UI thread, with copies of both arguments.
  return [reply](bool success, const std::string& json) { wxTheApp->CallAfter([=] { reply(success, json); }); };
}

// Opens the target with the system's handler when the scope allows it; the answer comes
// once the handler has started (or failed), on the UI thread.
void open_in_scope(const std::string& target, std::optional<std::string> (*check)(const std::string&),
                   const ReplyFn& reply) {
  // A refused target gets the scope's error text and no handler is started.
  if (auto refused = check(target)) return fail(reply, *refused);
  launch_system_opener(target, [reply = on_ui_thread(reply)](std::optional<std::string> error) {
    error ? fail(reply, *error) : ok(reply);
  });
}

// Built once, on the first call, as a function-local static. The transparent comparator allows
// find() with other string types.
const std::map<std::string, Handler, std::less<>>& handlers() {
  static const std::map<std::string, Handler, std::less<>> table = {
      // app
      {"plugin:app|name", [](MainWindow& w, const Json&, const ReplyFn& r) { ok(r, w.config().app_name); }},
      {"plugin:app|version", [](MainWindow& w, const Json&, const ReplyFn& r) { ok(r, w.config().version); }},
      {"plugin:app|identifier", [](MainWindow& w, const Json&, const ReplyFn& r) { ok(r, w.config().identifier); }},
      // event
      {"plugin:event|listen",
       [](MainWindow& w, const Json& a, const ReplyFn& r) {
         const std::string event = string_arg(a, "event");
         // The handler id is 0 when it is missing or not an unsigned number.
         const auto handler = a.is_object() && a.contains("handler") && a["handler"].is_number_unsigned()
                                  ? a["handler"].get<std::uint64_t>() : 0;
         if (event.empty()) return fail(r, "invalid args `event` for command `listen`");
         // The reply echoes the handler id back; the listener is registered right after the reply.
         ok(r, handler);
         w.bridge().add_listener(event, handler);
       }},
      {"plugin:event|unlisten",
       [](MainWindow& w, const Json& a, const ReplyFn& r) {
         // eventId is 0 when it is missing or not an unsigned number.
         const auto id = a.is_object() && a.contains("eventId") && a["eventId"].is_number_unsigned()
                             ? a["eventId"].get<std::uint64_t>() : 0;
         w.bridge().remove_listener(string_arg(a, "event"), id);
         ok(r);
       }},
      {"plugin:event|emit",
       [](MainWindow& w, const Json& a, const ReplyFn& r) {
         const std::string event = string_arg(a, "event");
         // Two events also act on the host before being forwarded. The saves-written event reaches
         // page_saves_written. The theme event, when its payload is a string, makes the window
         // follow the page's theme.
         if (event == kSavesWrittenEvent) page_saves_written();
         if (event == kPageThemeEvent && a.is_object() && a.contains("payload") && a["payload"].is_string())
           w.follow_page_theme(a["payload"].get<std::string>());
         // Every event, including those two, goes on to the listeners; an absent payload is sent
         // as null.
         w.bridge().emit(event, a.is_object() && a.contains("payload") ? a["payload"] : Json());
         ok(r);
       }},
      // window
      {"plugin:window|is_maximized", [](MainWindow& w, const Json&, const ReplyFn& r) { ok(r, w.IsMaximized()); }},
      {"plugin:window|is_minimized", [](MainWindow& w, const Json&, const ReplyFn& r) { ok(r, w.IsIconized()); }},
      {"plugin:window|is_visible", [](MainWindow& w, const Json&, const ReplyFn& r) { ok(r, w.IsShown()); }},
      {"plugin:window|is_focused", [](MainWindow& w, const Json&, const ReplyFn& r) { ok(r, w.IsActive()); }},
      {"plugin:window|is_fullscreen", [](MainWindow& w, const Json&, const ReplyFn& r) { ok(r, w.IsFullScreen()); }},
      {"plugin:window|is_decorated", [](MainWindow&, const Json&, const ReplyFn& r) { ok(r, false); }},
      {"plugin:window|title", [](MainWindow& w, const Json&, const ReplyFn& r) { ok(r, w.GetTitle().utf8_string()); }},
      {"plugin:window|scale_factor", [](MainWindow& w, const Json&, const ReplyFn& r) { ok(r, w.GetDPIScaleFactor()); }},
      {"plugin:window|inner_size",
       [](MainWindow& w, const Json&, const ReplyFn& r) {
         const wxSize s = w.GetClientSize();
         ok(r, Json{{"width", s.x}, {"height", s.y}});
       }},
      {"plugin:window|outer_size",
       [](MainWindow& w, const Json&, const ReplyFn& r) {
         const wxSize s = w.GetSize();
         ok(r, Json{{"width", s.x}, {"height", s.y}});
       }},
      {"plugin:window|outer_position",
       [](MainWindow& w, const Json&, const ReplyFn& r) {
         const wxPoint p = w.GetPosition();
         ok(r, Json{{"x", p.x}, {"y", p.y}});
       }},
      {"plugin:window|minimize", [](MainWindow& w, const Json&, const ReplyFn& r) { w.Iconize(true); ok(r); }},
      {"plugin:window|unminimize", [](MainWindow& w, const Json&, const ReplyFn& r) { w.Iconize(false); ok(r); }},
      {"plugin:window|toggle_maximize", [](MainWindow& w, const Json&, const ReplyFn& r) { w.toggle_maximize(); ok(r); }},
      {"plugin:window|internal_toggle_maximize",
       [](MainWindow& w, const Json&, const ReplyFn& r) { w.toggle_maximize(); ok(r); }},
      {"plugin:window|show", [](MainWindow& w, const Json&, const ReplyFn& r) { w.Show(); ok(r); }},
      {"plugin:window|hide", [](MainWindow& w, const Json&, const ReplyFn& r) { w.Hide(); ok(r); }},
      {"plugin:window|set_focus", [](MainWindow& w, const Json&, const ReplyFn& r) { w.reveal(); ok(r); }},
      {"plugin:window|start_dragging", [](MainWindow& w, const Json&, const ReplyFn& r) { w.start_dragging(); ok(r); }},
      {"plugin:window|close",
       [](MainWindow& w, const Json&, const ReplyFn& r) {
         // The page gets its answer before anything is closed.
         ok(r);
         // Not from inside the script-message signal: a window destroyed there waits for
         // the next GDK event before wx deletes it (nothing wakes its idle handling).
         w.CallAfter([&w] { w.request_close(); });
       }},
      {"plugin:window|destroy",
       [](MainWindow& w, const Json&, const ReplyFn& r) {
         // Replies first; the quit runs later, from the window's event queue.
         ok(r);
         // The app ends with its window: what the page stored must reach the disk first.
         w.CallAfter([] { request_quit(0); });
       }},
      // dialog
      {"plugin:dialog|open",
       [](MainWindow& w, const Json& a, const ReplyFn& r) {
         // Options may come nested under "options" or directly as the arguments; `o` falls back to
         // the arguments themselves.
         const Json* options = object_arg(a, "options");
         const Json& o = options ? *options : a;
         const std::string title = string_arg(o, "title");
         const bool directory = o.is_object() && o.value("directory", false);
         if (directory) {
           // An empty title gets a fixed default for the folder picker; the file picker below
           // keeps an empty title.
           wxDirDialog dialog(&w, wxString::FromUTF8(title.empty() ? "Pilih folder" : title),
                              wxString::FromUTF8(string_arg(o, "defaultPath")), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
           // A cancelled dialog replies null rather than failing, so the page can tell a cancel
           // from a chosen path.
           if (dialog.ShowModal() != wxID_OK) return ok(r);
           return ok(r, dialog.GetPath().utf8_string());
         }
         // The "*" wildcard lists every file, and only an existing file can be chosen.
         wxFileDialog dialog(&w, wxString::FromUTF8(title), wxString::FromUTF8(string_arg(o, "defaultPath")), "", "*",
                             wxFD_OPEN | wxFD_FILE_MUST_EXIST);
         if (dialog.ShowModal() != wxID_OK) return ok(r);
         ok(r, dialog.GetPath().utf8_string());
       }},
      {"plugin:dialog|save",
       [](MainWindow& w, const Json& a, const ReplyFn& r) {
         const Json* options = object_arg(a, "options");
         const Json& o = options ? *options : a;
         // The save dialog asks before overwriting an existing file; the chosen path is only
         // returned, never written here.
         wxFileDialog dialog(&w, wxString::FromUTF8(string_arg(o, "title")), wxString::FromUTF8(string_arg(o, "defaultPath")),
                             "", "*", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
         if (dialog.ShowModal() != wxID_OK) return ok(r);
         ok(r, dialog.GetPath().utf8_string());
       }},
      {"plugin:dialog|message",
       [](MainWindow& w, const Json& a, const ReplyFn& r) {
         std::string title = string_arg(a, "title");
         // Without a title, the app name is used.
         if (title.empty()) title = w.config().app_name;
         wxMessageDialog box(&w, wxString::FromUTF8(string_arg(a, "message")), wxString::FromUTF8(title), wxOK);
         box.ShowModal();
         // The box has only an OK button, so the answer is always "Ok" once it closes.
         ok(r, "Ok");
       }},
      // opener
      {"plugin:opener|open_url",
       [](MainWindow&, const Json& a, const ReplyFn& r) { open_in_scope(string_arg(a, "url"), check_url_scope, r); }},
      {"plugin:opener|open_path",
       [](MainWindow&, const Json& a, const ReplyFn& r) { open_in_scope(string_arg(a, "path"), check_path_scope, r); }},
      // process
      {"plugin:process|exit",
       [](MainWindow&, const Json& a, const ReplyFn&) {
         // The code is 0 when it is missing or not an integer.
         const int code = a.is_object() && a.contains("code") && a["code"].is_number_integer() ? a["code"].get<int>() : 0;
         request_quit(code);  // no reply: the page goes with the process
       }},
      // After an installed update: the page's saves are written first, as on every way out.
      {"plugin:process|restart",
       [](MainWindow&, const Json&, const ReplyFn&) { request_quit(0, [] { restart_process(); }); }},
      // tray: the one icon's record, or null when there is none (the page then minimizes
      // instead of hiding to it)
      {"plugin:tray|get_by_id",
       [](MainWindow&, const Json& a, const ReplyFn& r) {
         // Replies {"id":"main"} only when a tray icon exists and the page asked for "main"; in
         // every other case it replies null.
         tray_present() && string_arg(a, "id") == "main" ? ok(r, Json{{"id", "main"}}) : ok(r);
       }},
      // updater
      {"plugin:updater|check", [](MainWindow& w, const Json&, const ReplyFn& r) { check_for_update(w, r); }},
      {"plugin:updater|download_and_install",
       [](MainWindow& w, const Json& a, const ReplyFn& r) { download_and_install_update(w, a, r); }},
      // launch at login
      {"plugin:autostart|enable",
       [](MainWindow&, const Json&, const ReplyFn& r) {
         // Registers the executable path recorded at launch, which after an update may differ from
         // the running file's current location.
         auto error = launch_at_login::enable(launched_executable());
         error ? fail(r, *error) : ok(r);
       }},
      {"plugin:autostart|disable",
       [](MainWindow&, const Json&, const ReplyFn& r) {
         auto error = launch_at_login::disable();
         error ? fail(r, *error) : ok(r);
       }},
      {"plugin:autostart|is_enabled",
       [](MainWindow&, const Json&, const ReplyFn& r) {
         auto state = launch_at_login::is_enabled();
         // An unreadable state fails with its text; otherwise the reply is the boolean.
         state.error ? fail(r, *state.error) : ok(r, state.enabled);
       }},
  };
  return table;
}

}  // namespace

// The returned function holds the window by reference, so the window must outlive it.
ServiceHandler make_service_handler(MainWindow& window) {
  return [&window](const std::string& cmd, const Json& args, ReplyFn reply) {
    const auto& table = handlers();
    auto it = table.find(cmd);
    // Unknown commands fail here and never reach the close guard.
    if (it == table.end()) return fail(reply, commands::not_found_text(cmd));
    // Every known command is shown to the close guard first, so an answering window command ends
    // the wait before its own handler runs.
    note_window_command(cmd);
    it->second(window, args, reply);
  };
}

}  // namespace cv::host
