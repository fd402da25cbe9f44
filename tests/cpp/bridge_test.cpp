// The bridge with a stand-in UI thread (this test's thread, pumping a queue) and the real
// command worker and dispatcher behind it.
#include "host/bridge/bridge.h"

#include "fs_test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace cv::host {
namespace {

// What wxApp::CallAfter does in the app: functions posted from any thread, run later on the
// UI thread when it pumps.
class FakeUiThread {
 public:
  UiPost poster() {
    return [this](std::function<void()> fn) {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(fn));
      wake_.notify_all();
    };
  }
  // Runs posted functions until `done` holds; false if that takes over a minute.
  bool pump_until(const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
      std::function<void()> fn;
      {
        std::unique_lock lock(mutex_);
        if (!wake_.wait_until(lock, give_up, [&] { return !queue_.empty(); })) return false;
        fn = std::move(queue_.front());
        queue_.pop_front();
      }
      fn();
    }
    return true;
  }
  void pump_all_posted() {
    for (;;) {
      std::function<void()> fn;
      {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return;
        fn = std::move(queue_.front());
        queue_.pop_front();
      }
      fn();
    }
  }
  // Waits, without running anything, until `n` functions are waiting; false after a minute.
  bool wait_posted(std::size_t n) {
    std::unique_lock lock(mutex_);
    return wake_.wait_for(lock, std::chrono::minutes(1), [&] { return queue_.size() >= n; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
};

std::string call(std::uint64_t id, const std::string& cmd, const std::string& args) {
  return R"({"nonce":"pg1","kind":"invoke","id":)" + std::to_string(id) + R"(,"cmd":")" + cmd + R"(","args":)" + args + "}";
}

std::string reply_start(std::uint64_t id, bool ok) {
  return R"(window.__CORVANE_HOST__&&window.__CORVANE_HOST__.__reply("pg1",)" + std::to_string(id) + (ok ? ",true," : ",false,");
}

bool has_prefix(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

class BridgeTest : public commands::testing::FsTestFolder {
 protected:
  void SetUp() override {
    FsTestFolder::SetUp();
    bridge_ = std::make_unique<Bridge>([this](const std::string& script) { scripts_.push_back(script); }, ui_.poster());
    bridge_->set_service_handler([this](const std::string& cmd, const Json& args, ReplyFn reply) {
      services_seen_.push_back(cmd + " " + args.dump().substr(0, 40));
      EXPECT_EQ(std::this_thread::get_id(), ui_thread_);
      if (cmd == "plugin:opener|open_url") {
        kept_reply_ = std::move(reply);  // answered later, like the opener does
      } else {
        reply(true, "null");
      }
    });
    bridge_->on_message(R"({"nonce":"pg1","kind":"hello"})");
  }

  // The reply script for call `id`, once it has come.
  std::string reply_for(std::uint64_t id) {
    const std::string host = "window.__CORVANE_HOST__&&window.__CORVANE_HOST__.";
    const std::string args = "(\"pg1\"," + std::to_string(id) + ",";
    std::string found;
    EXPECT_TRUE(ui_.pump_until([&] {
      for (const auto& s : scripts_) {
        if (has_prefix(s, host + "__reply" + args) || has_prefix(s, host + "__replyText" + args)) found = s;
      }
      return !found.empty();
    })) << "no reply to call " << id;
    return found;
  }

  const std::thread::id ui_thread_ = std::this_thread::get_id();
  FakeUiThread ui_;
  std::vector<std::string> scripts_;
  std::vector<std::string> services_seen_;
  ReplyFn kept_reply_;
  std::unique_ptr<Bridge> bridge_;
};

// A long message is parsed on another thread; a short call sent after it waits its turn, so
// calls are still taken in the order they were sent.
TEST_F(BridgeTest, LongMessagesAreParsedAsideAndKeepTheirPlace) {
  const std::string long_args = R"({"pad":")" + std::string(3u << 20, 'x') + "\"}";
  bridge_->on_message(call(1, "plugin:app|name", long_args));
  bridge_->on_message(call(2, "plugin:app|version", "{}"));
  EXPECT_TRUE(services_seen_.empty()) << "the long call was parsed on the UI thread";
  ASSERT_TRUE(ui_.pump_until([&] { return services_seen_.size() == 2; }));
  EXPECT_EQ(services_seen_[0].substr(0, 27), R"(plugin:app|name {"pad":"xxx)");
  EXPECT_EQ(services_seen_[1], "plugin:app|version {}");

  // Host commands keep that order too: the read after a long write sees what was written.
  const std::string file = at("order.txt");
  const std::string content(3u << 19, 'w');
  bridge_->on_message(call(3, "fs_write", Json{{"path", file}, {"content", content}}.dump()));
  bridge_->on_message(call(4, "fs_read", Json{{"path", file}, {"maxBytes", 2u << 20}}.dump()));
  const std::string read = reply_for(4);
  EXPECT_EQ(read.size(), reply_start(4, true).size() + content.size() + 4) << read.substr(0, 200);
  EXPECT_TRUE(has_prefix(reply_for(3), reply_start(3, true) + "{"));

  // A page that goes away takes its waiting calls with it; the next page is not held up.
  bridge_->on_message(call(5, "plugin:app|name", long_args));
  bridge_->on_page_committed();
  bridge_->on_message(R"({"nonce":"pg2","kind":"hello"})");
  bridge_->on_message(call(6, "plugin:app|version", "{}"));
  EXPECT_EQ(services_seen_.size(), 3u);
  ASSERT_TRUE(ui_.wait_posted(1));  // the parser is done with the old page's call
  ui_.pump_all_posted();
  EXPECT_EQ(services_seen_.size(), 3u) << "a call of the page that went away was taken";
}

// Limits that keep a hostile message from ending or stalling the host; the commands' own
// limits still answer with their own texts.
TEST_F(BridgeTest, AnswersOversizedCallsWithoutTakingThem) {
  struct Case {
    const char* what;
    std::string message;
    std::string answer;
  };
  const std::string file = at("big.txt");
  const Case cases[] = {
      {"content over the file limit", call(1, "fs_write", Json{{"path", file}, {"content", std::string((2u << 20) + 1, 'a')}}.dump()),
       reply_start(1, false) + R"("Isi file melebihi 2 MB.");)"},
      {"escaped content over the file limit", call(2, "fs_write", Json{{"path", file}, {"content", std::string((2u << 20) + 1, '\n')}}.dump()),
       reply_start(2, false) + R"("Isi file melebihi 2 MB.");)"},
      {"a message over 16 MiB", call(3, "fs_write", Json{{"path", file}, {"content", std::string(kMaxMessageBytes, 'a')}}.dump()),
       reply_start(3, false) + R"("invalid args payload: the message is larger than 16 MiB");)"},
      {"arguments 100,000 levels deep", call(4, "fs_write", std::string(100000, '[') + std::string(100000, ']')),
       reply_start(4, false) + R"("invalid args payload: the arguments nest deeper than 256 levels");)"},
      {"plugin arguments 100,000 levels deep", call(5, "plugin:app|name", std::string(100000, '[') + std::string(100000, ']')),
       reply_start(5, false) + R"("invalid args payload: the arguments nest deeper than 256 levels");)"},
  };
  for (const auto& c : cases) bridge_->on_message(c.message);
  for (std::uint64_t id = 1; id <= 5; ++id) EXPECT_EQ(reply_for(id), cases[id - 1].answer) << cases[id - 1].what;
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(services_seen_.empty());
}

// Replies that come back after the window (and its bridge) is gone are dropped, whichever
// thread they come from.
TEST_F(BridgeTest, LateRepliesFindTheBridgeGone) {
  bridge_->on_message(call(1, "plugin:opener|open_url", R"({"url":"https://example.com"})"));
  ASSERT_TRUE(kept_reply_);
  bridge_->on_message(call(2, "fs_read", Json{{"path", put("a.txt", "hello")}}.dump()));
  bridge_->emit("cv://menu", "settings");
  bridge_->add_listener("cv://menu", 1);  // posts the queued event
  bridge_->on_message(call(3, "plugin:app|name", R"({"pad":")" + std::string(2u << 20, 'x') + "\"}"));
  // The queued event, the worker's answer to the read and the parser's result: all posted.
  ASSERT_TRUE(ui_.wait_posted(3));
  const std::size_t before = scripts_.size();
  bridge_.reset();
  kept_reply_(true, "null");
  ui_.pump_all_posted();
  EXPECT_EQ(scripts_.size(), before);
}

TEST_F(BridgeTest, QueuedEventsKeepOnlyTheNewestStateAndNothingFromAnEarlierPage) {
  for (int i = 1; i <= 40; ++i) bridge_->emit("window://resized", Json{{"width", 100 + i}, {"height", 50}});
  for (int i = 1; i <= 40; ++i) bridge_->emit("cv://menu", i);
  bridge_->add_listener("window://resized", 1);
  bridge_->add_listener("cv://menu", 2);
  ui_.pump_all_posted();
  std::vector<std::string> resized;
  std::vector<std::string> menu;
  for (const auto& s : scripts_) {
    if (s.find(R"("window://resized")") != std::string::npos) resized.push_back(s);
    if (s.find(R"("cv://menu")") != std::string::npos) menu.push_back(s.substr(s.rfind(',') + 1));
  }
  ASSERT_EQ(resized.size(), 1u);
  EXPECT_NE(resized[0].find(R"({"width":140,"height":50})"), std::string::npos) << resized[0];
  ASSERT_EQ(menu.size(), 32u) << "occurrences are kept, up to a bound";
  EXPECT_EQ(menu.front(), "9);");
  EXPECT_EQ(menu.back(), "40);");

  // Queued before a new page commits: dropped. Queued after it: delivered.
  scripts_.clear();
  bridge_->remove_listener("window://resized", 1);
  bridge_->emit("cv://tray", "before");
  bridge_->emit("window://resized", Json{{"width", 1}, {"height", 1}});
  bridge_->on_page_committed();
  bridge_->on_message(R"({"nonce":"pg2","kind":"hello"})");
  bridge_->emit("cv://tray", "after");
  bridge_->add_listener("cv://tray", 3);
  bridge_->add_listener("window://resized", 4);
  ui_.pump_all_posted();
  ASSERT_EQ(scripts_.size(), 1u);
  EXPECT_EQ(scripts_[0], R"(window.__CORVANE_HOST__&&window.__CORVANE_HOST__.__emit("pg2","cv://tray","after");)");
}

// Where the platform hands replies over another way, every reply goes that way, with the
// host's JSON text untouched, and none reaches a page that has gone since it was asked.
TEST_F(BridgeTest, AReplyDeliveryCarriesEveryReplyInsteadOfAScript) {
  struct Delivered {
    std::string nonce;
    std::uint64_t id;
    bool ok;
    std::string json;
  };
  std::vector<Delivered> delivered;
  bridge_->set_reply_delivery([&](const std::string& nonce, std::uint64_t id, bool ok, std::string json) {
    delivered.push_back({nonce, id, ok, std::move(json)});
  });
  const std::string text = "q\"\\ \u2028 \xc3\xa9";
  bridge_->on_message(call(1, "fs_read", Json{{"path", put("a.txt", text)}}.dump()));
  bridge_->on_message(call(2, "plugin:window-state|filename", "{}"));
  ASSERT_TRUE(ui_.pump_until([&] { return delivered.size() == 2; }));
  std::sort(delivered.begin(), delivered.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  EXPECT_EQ(delivered[0].nonce, "pg1");
  EXPECT_TRUE(delivered[0].ok);
  EXPECT_EQ(Json::parse(delivered[0].json), Json(text));
  EXPECT_FALSE(delivered[1].ok);
  EXPECT_TRUE(Json::parse(delivered[1].json).is_string());

  bridge_->on_message(call(3, "plugin:opener|open_url", R"({"url":"https://example.com"})"));
  ASSERT_TRUE(kept_reply_);
  bridge_->on_page_committed();
  kept_reply_(true, "null");
  ui_.pump_all_posted();
  EXPECT_EQ(delivered.size(), 2u);
  EXPECT_TRUE(scripts_.empty());
}

}  // namespace
}  // namespace cv::host
