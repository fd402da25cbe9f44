#include "host/bridge/bridge.h"

#include "commands/dispatch_command.h"
#include "config/main_permission_set.h"

namespace cv::host {
namespace {

constexpr std::size_t kMaxPendingPerEvent = 32;
constexpr std::string_view kPluginPrefix = "plugin:";

// Events that report a state rather than an occurrence: only the newest one is worth keeping.
bool is_state_event(std::string_view event) { return event == "window://resized"; }

std::string error_json(const std::string& text) { return js_string_literal(text); }

}  // namespace

Bridge::Bridge(std::function<void(const std::string&)> evaluate, UiPost post_to_ui)
    : evaluate_(std::move(evaluate)),
      post_to_ui_(std::move(post_to_ui)),
      alive_(std::make_shared<int>(0)),
      generation_(std::make_shared<std::atomic<std::uint64_t>>(0)) {}

Bridge::~Bridge() {
  // Jobs already running finish on their own; whatever they post back finds no bridge.
  generation_->fetch_add(1);
}

void Bridge::on_page_committed() {
  generation_->fetch_add(1);
  page_nonce_.clear();
  listeners_.clear();
  // What the old page sent or was sent is for nobody now.
  arrivals_.clear();
  pending_events_.clear();
}

void Bridge::on_message(const std::string& text) {
  if (text.size() > kParseOffUiThreadAbove && text.size() <= kMaxMessageBytes) {
    // Later calls wait behind this one, so calls are still taken in the order they came.
    auto arrival = std::make_shared<Arrival>();
    arrivals_.push_back(arrival);
    parser_.post([text, arrival, alive = std::weak_ptr<int>(alive_), post = post_to_ui_, this] {
      auto parsed = std::make_shared<BridgeMessage>(parse_bridge_message(text));
      post([arrival, parsed, alive, this] {
        if (alive.expired()) return;
        arrival->message = std::move(*parsed);
        take_ready_arrivals();
      });
    });
    return;
  }
  BridgeMessage msg = parse_bridge_message(text);
  if (arrivals_.empty()) {
    handle(std::move(msg));
    return;
  }
  arrivals_.push_back(std::make_shared<Arrival>(Arrival{std::move(msg)}));
}

void Bridge::take_ready_arrivals() {
  while (!arrivals_.empty() && arrivals_.front()->message) {
    BridgeMessage msg = std::move(*arrivals_.front()->message);
    arrivals_.pop_front();
    handle(std::move(msg));
  }
}

void Bridge::handle(BridgeMessage msg) {
  switch (msg.kind) {
    case BridgeMessage::Kind::Hello:
      page_nonce_ = msg.nonce;
      return;
    case BridgeMessage::Kind::Unreadable:
      reply_to(msg.nonce, msg.id)(false, error_json(msg.error));
      return;
    case BridgeMessage::Kind::Invoke:
      if (page_nonce_.empty()) page_nonce_ = msg.nonce;
      handle_invoke(std::move(msg));
      return;
    case BridgeMessage::Kind::Ignored:
      return;
  }
}

ReplyFn Bridge::reply_to(const std::string& nonce, std::uint64_t id) {
  const std::uint64_t generation = generation_->load();
  return [this, alive = std::weak_ptr<int>(alive_), nonce, id, generation](bool ok, std::string json_text) {
    // The bridge has gone with its window, or the page that asked has since been replaced:
    // nobody is waiting for this.
    if (alive.expired() || generation_->load() != generation) return;
    if (deliver_reply_) return deliver_reply_(nonce, id, ok, std::move(json_text));
    evaluate_(reply_script(nonce, id, ok, std::move(json_text)));
  };
}

void Bridge::handle_invoke(BridgeMessage msg) {
  ReplyFn reply = reply_to(msg.nonce, msg.id);
  if (msg.cmd.compare(0, kPluginPrefix.size(), kPluginPrefix) == 0) {
    if (!config::is_granted(config::kMainWindowLabel, msg.cmd)) {
      reply(false, error_json(config::refusal_text(msg.cmd)));
      return;
    }
    if (services_) {
      services_(msg.cmd, msg.args, std::move(reply));
    } else {
      reply(false, error_json(commands::not_found_text(msg.cmd)));
    }
    return;
  }
  // The sixteen host commands: strictly one at a time on the worker, answered on the UI thread.
  // The call's arguments move to the worker, and its answer moves back: a reply of megabytes
  // is never copied on the way (the UI post may copy the function, so the answer travels boxed).
  auto call = std::make_shared<BridgeMessage>(std::move(msg));
  worker_.post([call, reply = std::move(reply), generation = generation_->load(), generation_now = generation_,
                post = post_to_ui_] {
    if (generation_now->load() != generation) return;  // its page is gone: never started
    auto answer = commands::dispatch_command(call->cmd, commands::InvokePayload::from_json(std::move(call->args)));
    const bool ok = answer && answer->ok;
    auto json = std::make_shared<std::string>(answer ? std::move(answer->json)
                                                     : error_json(commands::not_found_text(call->cmd)));
    post([reply, ok, json] { reply(ok, std::move(*json)); });
  });
}

void Bridge::emit(const std::string& event, const Json& payload) {
  std::string json = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (has_listener(event) && !page_nonce_.empty()) {
    evaluate_(emit_script(page_nonce_, event, std::move(json)));
    return;
  }
  auto& queue = pending_events_[event];
  if (is_state_event(event)) queue.clear();
  queue.push_back(std::move(json));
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
  if (it == pending_events_.end() || page_nonce_.empty()) return;
  // Delivered after the listen call's own reply, so the page's handler is in place.
  auto queued = std::make_shared<std::deque<std::string>>(std::move(it->second));
  pending_events_.erase(it);
  post_to_ui_([this, alive = std::weak_ptr<int>(alive_), generation = generation_->load(), event, queued,
               nonce = page_nonce_] {
    if (alive.expired() || generation_->load() != generation) return;
    for (const auto& json : *queued) evaluate_(emit_script(nonce, event, json));
  });
}

}  // namespace cv::host
