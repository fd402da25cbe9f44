/*
 * Checks for and installs updates. Settings are read once from the window's config; a check runs
 * on a worker and stores any offer under a new rid the page must hand back, and an install looks
 * that offer up, then downloads, verifies and replaces the executable on another worker. Replies
 * and progress are posted back through on_ui, so shared state is only touched on the UI thread.
 */
#include "host/services/update_service.h"

#include "host/services/process_control.h"
#include "host/updater/executable_replace.h"
#include "host/updater/minisign_verify.h"
#include "host/updater/update_check.h"
#include "host/updater/update_feed_parse.h"
#include "host/updater/update_fetch.h"
#include "host/updater/update_settings.h"
#include "host/window/main_window.h"

#include <wx/app.h>

#include <map>
#include <optional>
#include <thread>

namespace cv::host {
namespace {

// UI thread only.
struct UpdaterState {
  // Filled on first use and kept for the process's life.
  std::optional<updater::UpdaterSettings> settings;
  std::uint64_t next_rid = 1;
  // Keyed by the rid handed to the page; nothing here removes an entry, so an announced offer
  // stays installable.
  std::map<std::uint64_t, updater::UpdateOffer> offers;
  // Set from the start of an install until it fails; a success leaves it set.
  bool installing = false;
};

UpdaterState& state(MainWindow& window) {
  static UpdaterState s;
  if (!s.settings) s.settings = updater::updater_settings(window.config());
  return s;
}

// Compact output; invalid UTF-8 is replaced instead of throwing.
std::string json_text(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

// From a worker thread: runs on the UI thread, after everything posted before it.
void on_ui(std::function<void()> fn) { wxTheApp->CallAfter(std::move(fn)); }

void emit_progress(MainWindow& window, const char* kind, Json data) {
  window.bridge().emit(kUpdateProgressEvent, Json{{"event", kind}, {"data", std::move(data)}});
}

}  // namespace

void check_for_update(MainWindow& window, const ReplyFn& reply) {
  // Copied so the worker never reads shared state off the UI thread.
  const updater::UpdaterSettings settings = *state(window).settings;
  std::thread([&window, reply, settings] {
    updater::FeedResult result = updater::check_feed(settings);
    on_ui([&window, reply, settings, result = std::move(result)] {
      if (auto* error = std::get_if<std::string>(&result)) return reply(false, json_text(*error));
      const auto& offer = std::get<0>(result);
      if (!offer) return reply(true, "null");
      UpdaterState& s = state(window);
      // rids start at 1, so the 0 that a missing or non-unsigned rid reads as never matches an
      // offer.
      const std::uint64_t rid = s.next_rid++;
      s.offers[rid] = *offer;
      reply(true, json_text(Json{{"rid", rid},
                                 {"currentVersion", settings.running_version},
                                 {"version", offer->version},
                                 {"date", offer->date.empty() ? Json() : Json(offer->date)},
                                 {"body", offer->notes.empty() ? Json() : Json(offer->notes)}}));
    });
  }).detach();
}

void download_and_install_update(MainWindow& window, const Json& args, const ReplyFn& reply) {
  UpdaterState& s = state(window);
  const auto fail = [&reply](const std::string& text) { reply(false, json_text(text)); };
  if (s.installing) return fail("an update is already being downloaded or installed");
  const std::uint64_t rid =
      args.is_object() && args.contains("rid") && args["rid"].is_number_unsigned() ? args["rid"].get<std::uint64_t>() : 0;
  const auto found = s.offers.find(rid);
  if (found == s.offers.end()) return fail("this update is no longer known; check for updates again");
  // Parsed before any network work, so a bad key fails without a download.
  auto key = updater::parse_public_key(s.settings->public_key);
  if (auto* error = std::get_if<std::string>(&key)) return fail(*error);

  // Set on the UI thread before the worker starts, so a request arriving meanwhile is refused.
  s.installing = true;
  const updater::UpdateOffer offer = found->second;
  const updater::UpdaterSettings settings = *s.settings;
  const updater::MinisignKey trusted = std::get<updater::MinisignKey>(key);
  std::thread([&window, reply, offer, settings, trusted] {
    // Both callbacks run on the download thread and post to the UI thread, keeping event order.
    const updater::DownloadEvents events{
        [&window](std::optional<std::uint64_t> length) {
          on_ui([&window, length] { emit_progress(window, "Started", {{"contentLength", length ? Json(*length) : Json()}}); });
        },
        [&window](std::uint64_t chunk) {
          on_ui([&window, chunk] { emit_progress(window, "Progress", {{"chunkLength", chunk}}); });
        }};
    auto download = updater::download_file(offer.url, settings.download, events);
    std::optional<std::string> error;
    if (auto* failed = updater::fetch_error(download)) {
      error = "the download failed: " + *failed;
    } else {
      on_ui([&window] { emit_progress(window, "Finished", Json::object()); });
      // Nothing is written where it could run before the file proves to be the signed release.
      const auto& file = std::get<0>(download);
      error = updater::verify_update(trusted, offer.signature, file, {offer.version, offer.target});
      // Only a verified file replaces the executable recorded at start.
      if (!error) error = updater::replace_executable(launched_executable(), file);
    }
    on_ui([&window, reply, error] {
      if (error) {
        // Cleared only on failure, so the page can try again.
        state(window).installing = false;
        return reply(false, json_text(*error));
      }
      reply(true, "null");  // stays "installing": the page restarts the app next
    });
  }).detach();
}

}  // namespace cv::host
