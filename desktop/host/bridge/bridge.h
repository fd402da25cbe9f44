#pragma once
// The host end of the script bridge: every call from the page is answered exactly once
// (unless its page is gone); host-service calls are checked against the permission set and
// run on the UI thread, the sixteen host commands run on the command worker in order.
// Calls are taken in the order they arrive, also when a long one is parsed on its own thread.
#include "host/bridge/bridge_message.h"
#include "host/bridge/command_worker.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace cv::host {

// Answers one call; `json_text` is the result, or the error as a JSON value. Call it on the
// UI thread only; it does nothing once its bridge or its page is gone.
using ReplyFn = std::function<void(bool ok, std::string json_text)>;
// Handles "plugin:..." calls that the permission set allows. Must call `reply` once,
// now or later, on the UI thread.
using ServiceHandler = std::function<void(const std::string& cmd, const Json& args, ReplyFn reply)>;
// Delivers one reply to the page: what reply_script would write, by other means.
using ReplyDelivery = std::function<void(const std::string& nonce, std::uint64_t id, bool ok, std::string json_text)>;
// Runs a function on the UI thread soon (wxApp::CallAfter in the app). It may copy the function.
using UiPost = std::function<void(std::function<void()>)>;

class Bridge {
 public:
  Bridge(std::function<void(const std::string& script)> evaluate, UiPost post_to_ui);
  // UI thread. Work still under way elsewhere finds the bridge gone and drops its answer.
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  void set_service_handler(ServiceHandler handler) { services_ = std::move(handler); }
  // Hands replies to the page another way than as a script (see deliver_reply); without
  // one, a reply is the script reply_script writes.
  void set_reply_delivery(ReplyDelivery deliver) { deliver_reply_ = std::move(deliver); }

  // UI thread.
  void on_message(const std::string& text);
  void on_page_committed();

  // App events to the page. Kept until the page listens to that event, so nothing sent
  // while the page loads is lost; a new page starts with none kept.
  void emit(const std::string& event, const Json& payload);
  bool has_listener(const std::string& event) const;
  void add_listener(const std::string& event, std::uint64_t id);
  void remove_listener(const std::string& event, std::uint64_t id);

  // Runs a job on the command worker, behind every call already queued.
  void run_on_worker(std::function<void()> job) { worker_.post(std::move(job)); }

 private:
  // A message in arrival order; empty while it is being parsed on the parser thread.
  struct Arrival {
    std::optional<BridgeMessage> message;
  };

  void take_ready_arrivals();
  void handle(BridgeMessage msg);
  void handle_invoke(BridgeMessage msg);
  ReplyFn reply_to(const std::string& nonce, std::uint64_t id);
  void flush_pending_events(const std::string& event);

  std::function<void(const std::string&)> evaluate_;
  UiPost post_to_ui_;
  ServiceHandler services_;
  ReplyDelivery deliver_reply_;
  // Held only by the bridge: callbacks that come back on the UI thread keep a weak_ptr to
  // it and touch the bridge only while it is alive.
  std::shared_ptr<int> alive_;
  std::shared_ptr<std::atomic<std::uint64_t>> generation_;
  std::string page_nonce_;
  std::map<std::string, std::set<std::uint64_t>> listeners_;
  std::map<std::string, std::deque<std::string>> pending_events_;  // event -> payload JSON
  std::deque<std::shared_ptr<Arrival>> arrivals_;                 // waiting behind a long parse
  CommandWorker worker_;
  CommandWorker parser_;  // parses long messages, off the UI thread
};

}  // namespace cv::host
