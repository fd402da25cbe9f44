/*
 * Routes messages from the page. A hello records the page's nonce, and an unreadable message gets
 * an error reply. An invoke is either checked against the permission set and handed to the service
 * handler, or queued on the command worker, which posts its result back to the UI thread. A shared
 * generation counter, bumped when a new page commits, turns replies and queued jobs meant for an
 * old page into no-ops. Events emitted before the page listens are held per event, only the last
 * 32 of each, and flushed when a listener is added.
 */
#include "bridge.h"

#include "dispatch_command.h"
#include "main_permission_set.h"

namespace cv::host {
namespace {

constexpr std::size_t kMaxPendingPerEvent = 32;
constexpr std::string_view kPluginPrefix = "plugin:";

std::string error_json(const std::string& text) { return js_string_literal(text); }

}  // namespace

Bridge::Bridge(std::function<void(const std::string&)> evaluate, UiPost post_to_ui)
    : evaluate_(std::move(evaluate)),
      post_to_ui_(std::move(post_to_ui)),
      generation_(std::make_shared<std::atomic<std::uint64_t>>(0)) {}

void Bridge::on_page_committed() {
  generation_->fetch_add(1);
  page_nonce_.clear();
  listeners_.clear();
}

void Bridge::on_message(const std::string& text) {
  BridgeMessage msg = parse_bridge_message(text);
  switch (msg.kind) {
    case BridgeMessage::Kind::Hello:
      page_nonce_ = msg.nonce;
      return;
    case BridgeMessage::Kind::Unreadable:
      reply_to(msg.nonce, msg.id)(false, error_json(msg.error));
      return;
    case BridgeMessage::Kind::Invoke:
      // An invoke that arrives before any hello sets the nonce from itself.
      if (page_nonce_.empty()) page_nonce_ = msg.nonce;
      handle_invoke(msg);
      return;
    case BridgeMessage::Kind::Ignored:
      return;
  }
}

ReplyFn Bridge::reply_to(const std::string& nonce, std::uint64_t id) {
  const std::uint64_t generation = generation_->load();
  // The reply captures the generation at call time, so a page commit in between silences it.
  return [this, nonce, id, generation](bool ok, const std::string& json_text) {
    // The page that asked has since been replaced: nobody is waiting for this.
    if (generation_->load() != generation) return;
    evaluate_(reply_script(nonce, id, ok, json_text));
  };
}

void Bridge::handle_invoke(const BridgeMessage& msg) {
  ReplyFn reply = reply_to(msg.nonce, msg.id);
  // Only names with the "plugin:" prefix go to the services; every other name goes to the host
  // commands.
  if (msg.cmd.compare(0, kPluginPrefix.size(), kPluginPrefix) == 0) {
    if (!config::is_granted(config::kMainWindowLabel, msg.cmd)) {
      reply(false, error_json(config::refusal_text(msg.cmd)));
      return;
    }
    if (services_) {
      services_(msg.cmd, msg.args, reply);
    } else {
      reply(false, error_json(commands::not_found_text(msg.cmd)));
    }
    return;
  }
  // The sixteen host commands: strictly one at a time on the worker, answered on the UI thread.
  const std::uint64_t generation = generation_->load();
  // The job keeps the counter alive through its own reference and never touches this on the worker
  // thread.
  auto generation_now = generation_;
  worker_.post([cmd = msg.cmd, args = msg.args, reply, generation, generation_now, post = post_to_ui_] {
    if (generation_now->load() != generation) return;  // its page is gone: never started
    auto answer = commands::dispatch_command(cmd, commands::InvokePayload::from_json(args));
    const bool ok = answer && answer->ok;
    // A null answer means no command has that name, and it is reported as a not-found error.
    std::string json = answer ? std::move(answer->json) : error_json(commands::not_found_text(cmd));
    post([reply, ok, json = std::move(json)] { reply(ok, json); });
  });
}

void Bridge::emit(const std::string& event, const Json& payload) {
  const std::string json = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (has_listener(event) && !page_nonce_.empty()) {
    evaluate_(emit_script(page_nonce_, event, json));
    return;
  }
  auto& queue = pending_events_[event];
  queue.push_back(json);
  // Once more than 32 payloads are held, the oldest one is dropped.
  if (queue.size() > kMaxPendingPerEvent) queue.pop_front();
}

bool Bridge::has_listener(const std::string& event) const {
  auto it = listeners_.find(event);
  return it != listeners_.end() && !it->second.empty();
}

void Bridge::add_listener(const std::string& event, std::uint64_t id) {
  listeners_[event].insert(id);
  flush_pending_events(event);
}

void Bridge::remove_listener(const std::string& event, std::uint64_t id) {
  if (auto it = listeners_.find(event); it != listeners_.end()) it->second.erase(id);
}

void Bridge::flush_pending_events(const std::string& event) {
  auto it = pending_events_.find(event);
  // Without a nonce no script can be addressed, so the events stay held until a later listen call.
  if (it == pending_events_.end() || page_nonce_.empty()) return;
  // Delivered after the listen call's own reply, so the page's handler is in place.
  std::deque<std::string> queued = std::move(it->second);
  pending_events_.erase(it);
  post_to_ui_([this, event, queued = std::move(queued), nonce = page_nonce_] {
    for (const auto& json : queued) evaluate_(emit_script(nonce, event, json));
  });
}

}  // namespace cv::host
