// desktop_input: checks the model's arguments in the documented order, so that every
// refusal is answered before anything reaches the desktop, then hands the request on.
#include "commands/command_bodies.h"
#include "commands/desktop/desktop_automation.h"
#include "commands/text/unicode_text.h"

namespace cv::commands {

CommandOutcome desktop_input(const DesktopInputArgs& args) {
  DesktopRequest request;
  if (args.window && !trim_unicode_space(*args.window).empty()) request.window = *args.window;
  request.x = args.x.value_or(0);
  request.y = args.y.value_or(0);

  const std::string& action = args.action;
  if (action == "move") {
    request.kind = DesktopActionKind::move;
  } else if (action == "click") {
    request.kind = DesktopActionKind::click;
  } else if (action == "type") {
    request.kind = DesktopActionKind::type;
    request.text = args.text.value_or("");
    if (request.text.size() > kMaxTypeTextBytes) {
      return CommandOutcome::failure("Teks terlalu panjang untuk diketik.");
    }
  } else if (action == "keys") {
    request.kind = DesktopActionKind::keys;
    request.keys = args.keys.value_or("");
    if (trim_unicode_space(request.keys).empty()) return CommandOutcome::failure("keys wajib diisi.");
  } else if (action == "focus") {
    request.kind = DesktopActionKind::focus;
    if (request.window.empty()) return CommandOutcome::failure("Sertakan judul jendela untuk fokus.");
  } else {
    return CommandOutcome::failure("Aksi desktop tidak dikenal: " + action);
  }

  std::string error = perform_desktop_request(request);
  if (!error.empty()) return CommandOutcome::failure(std::move(error));
  return CommandOutcome::success("ok");
}

}  // namespace cv::commands
