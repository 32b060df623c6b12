#pragma once
// The application's own root, with a server check the test answers, run by the toolkit's frame loop
// offscreen with the outside door open: requests come through the door as from another program, and
// what a test looks at is the accounts page the root's shell shows, found again at every look.
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "frame_loop.h"
#include "offscreen_backend.h"
#include "orvo_testing/wait.h"
#include "orvo_ui/action_door_client.h"
#include "orvo_ui/action_host.h"
#include "orvo_ui/app.h"
#include "pane_fixture.h"
#include "settings_app/settings_app.h"

namespace accounts_pane_test {

inline constexpr std::string_view kAccountsSection = "settings.section:external_accounts";

// How the door answered an invocation: its status ("succeeded", "failed", "rejected", …) and message.
struct DoorAnswer {
  std::string start;
  std::string status;
  std::string message;
};

class AccountsRootOnDoor : public AccountsPaneTest {
 protected:
  ~AccountsRootOnDoor() override {
    // The loop answers what is still in flight and closes the door before the root goes.
    loop_.reset();
    app_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(door_dir_, ignored);
  }

  // Starts the root on the stores as the test left them, shows the accounts page and opens the door.
  void start_root() {
    app_ = std::make_unique<settings::settings_app::SettingsApp>(root_, make_check(fake_));
    ui_app_.accepts_external_actions = true;
    loop_ = std::make_unique<orvo_ui::FrameLoop>(backend_, *app_, ui_app_, orvo_ui::TextRenderer::Metrics::Fixed);
    char pattern[] = "/tmp/acct-door-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    door_dir_ = made;
    ASSERT_TRUE(loop_->open_action_door(socket()).has_value());
    frame();
    ASSERT_EQ(invoke_now(kAccountsSection, "open").status, "completed");
    ASSERT_TRUE(frames_until([&] { return page() && page()->store_idle(); })) << "the accounts page never settled";
  }

  settings::settings_app::SettingsApp& root() { return *app_; }
  orvo_ui::FrameLoop& loop() { return *loop_; }
  std::filesystem::path socket() const { return door_dir_ / "door.sock"; }

  void frame() { loop_->frame(backend_.take_events()); }
  // Frames, as the window runs them, until `done` holds; false when it never did.
  bool frames_until(const std::function<bool()>& done) {
    return orvo_testing::wait_until([&] {
      frame();
      return done();
    });
  }

  // The accounts page the root's shell shows now; null when it shows none.
  AccountsPane* page() { return find_page(*app_); }

  // Sends an invocation through the door from another thread, as another program does; the loop
  // runs only when the test runs frames.
  std::future<DoorAnswer> invoke(std::string_view resource, std::string_view action,
                                 std::chrono::milliseconds limit = orvo_testing::kPatience) {
    nlohmann::json request{{"request", "invoke"},
                           {"resource", resource},
                           {"action", action},
                           {"arguments", nlohmann::json::object()},
                           {"timeout_ms", orvo_testing::kPatience.count()}};
    return std::async(std::launch::async, [socket = socket(), line = request.dump(), limit] {
      auto answered = orvo_ui::door::exchange(socket, line, limit);
      if (!answered) return DoorAnswer{"", "no-answer", answered.error().message};
      const auto answer = nlohmann::json::parse(*answered, nullptr, false);
      if (!answer.is_object() || !answer.contains("status")) return DoorAnswer{"", "error", *answered};
      return DoorAnswer{answer.value("start", ""), answer.value("status", ""), answer.value("message", "")};
    });
  }
  // Frames until the invocation has its answer.
  DoorAnswer answer(std::future<DoorAnswer>& pending) {
    const bool answered = frames_until(
        [&] { return pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    if (!answered) return DoorAnswer{"", "never-answered", ""};
    return pending.get();
  }
  DoorAnswer invoke_now(std::string_view resource, std::string_view action) {
    auto pending = invoke(resource, action);
    return answer(pending);
  }
  static bool answered(std::future<DoorAnswer>& pending) {
    return pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }

  static std::string account_resource(std::string_view id) { return "settings.account:" + std::string(id); }

 private:
  static AccountsPane* find_page(orvo_ui::Widget& widget) {
    if (auto* pane = dynamic_cast<AccountsPane*>(&widget)) return pane;
    for (orvo_ui::Widget* child : widget.children_mut()) {
      if (auto* found = find_page(*child)) return found;
    }
    return nullptr;
  }

  orvo_ui::OffscreenBackend backend_{1280, 800};
  orvo_ui::App ui_app_;
  std::unique_ptr<settings::settings_app::SettingsApp> app_;
  std::unique_ptr<orvo_ui::FrameLoop> loop_;
  std::filesystem::path door_dir_;
};

}  // namespace accounts_pane_test
