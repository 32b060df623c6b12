#pragma once
// The application's own root, with a server check the test answers, run by the toolkit's frame loop
// offscreen with the outside door open: requests come through the door as from another program, and
// what a test looks at is the accounts page the root's shell shows, found again at every look.
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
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
#include "orvo_ui/launch.h"
#include "pane_fixture.h"
#include "settings_app/settings_app.h"

namespace accounts_pane_test {

inline constexpr std::string_view kAccountsSection = "settings.section:external_accounts";
// The caller the test's own requests name.
inline constexpr std::string_view kTestProgram = "process:1:1";

// How the door answered an invocation: its status ("succeeded", "failed", "rejected", …) and message.
struct DoorAnswer {
  std::string start;
  std::string status;
  std::string message;
};

// One program's connection to the door, over which it sends its requests one after the other: the
// door knows them for one caller's. Used from one thread at a time.
class DoorSession {
 public:
  explicit DoorSession(const std::filesystem::path& socket) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~DoorSession() {
    if (fd_ >= 0) ::close(fd_);
  }
  DoorSession(const DoorSession&) = delete;
  DoorSession& operator=(const DoorSession&) = delete;

  // Sends one request line and gives its answer line; none when the connection broke or no answer
  // came in time.
  std::optional<std::string> exchange(const std::string& line) {
    if (!connected_) return std::nullopt;
    const std::string sent = line + "\n";
    if (::send(fd_, sent.data(), sent.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(sent.size())) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + orvo_testing::kPatience;
    while (true) {
      if (auto newline = buffer_.find('\n'); newline != std::string::npos) {
        std::string answer = buffer_.substr(0, newline);
        buffer_.erase(0, newline + 1);
        return answer;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd pfd{fd_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      char chunk[4096];
      const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
      if (got <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string buffer_;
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

  // Sends an invocation through the door from another thread, as another program does (one program,
  // `kTestProgram`, over a connection of its own each time, as the command-line tool); the loop
  // runs only when the test runs frames. `limit` bounds the client's wait (the connection closes
  // then), `timeout_ms` is the time the request gives the application.
  std::future<DoorAnswer> invoke(std::string_view resource, std::string_view action,
                                 std::chrono::milliseconds limit = orvo_testing::kPatience,
                                 std::chrono::milliseconds timeout_ms = orvo_testing::kPatience) {
    return std::async(std::launch::async, [socket = socket(),
                                           line = invoke_line(resource, action, timeout_ms, kTestProgram), limit] {
      auto answered = orvo_ui::door::exchange(socket, line, limit);
      if (!answered) return DoorAnswer{"", "no-answer", answered.error().message};
      return read_answer(*answered);
    });
  }

  // An invocation's line; without a caller the connection it goes over is its caller.
  static std::string invoke_line(std::string_view resource, std::string_view action,
                                 std::chrono::milliseconds timeout_ms = orvo_testing::kPatience,
                                 std::optional<std::string_view> caller = std::nullopt) {
    nlohmann::json request{{"request", "invoke"},
                           {"resource", resource},
                           {"action", action},
                           {"arguments", nlohmann::json::object()},
                           {"timeout_ms", timeout_ms.count()}};
    if (caller) request["caller"] = *caller;
    return request.dump();
  }
  static DoorAnswer read_answer(const std::string& line) {
    const auto answer = nlohmann::json::parse(line, nullptr, false);
    if (!answer.is_object() || !answer.contains("status")) return DoorAnswer{"", "error", line};
    return DoorAnswer{answer.value("start", ""), answer.value("status", ""), answer.value("message", "")};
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
  // One request line over a connection of its own, for `caller` (none: the connection is the caller),
  // answered while the test runs frames.
  std::future<DoorAnswer> send(std::string line, std::optional<std::string> caller) {
    if (caller) {
      nlohmann::json request = nlohmann::json::parse(line);
      request["caller"] = *caller;
      line = request.dump();
    }
    return std::async(std::launch::async, [socket = socket(), line] {
      DoorSession session(socket);
      auto answered = session.exchange(line);
      return answered ? read_answer(*answered) : DoorAnswer{"", "no-answer", ""};
    });
  }
  DoorAnswer ask(std::string line, std::optional<std::string> caller) {
    auto pending = send(std::move(line), std::move(caller));
    return answer(pending);
  }
  // Frames until the requests waiting for the page are all taken, and one pass more.
  bool requests_taken() {
    if (!frames_until([&] { return root().accounts_request().snapshot().empty(); })) return false;
    frame();
    return true;
  }
  // Runs script lines of real input ("key ctrl+a", "text Mine"), one frame each, as a person who
  // looked at the window before starting them.
  void run(const std::string& script) {
    auto steps = orvo_ui::launch::parse_script(script);
    ASSERT_TRUE(steps.has_value()) << steps.error();
    loop_->let_controls_settle();
    for (const auto& step : *steps) {
      if (auto* deliver = std::get_if<orvo_ui::launch::step::Deliver>(&step)) backend_.push(deliver->event);
      frame();
    }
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
