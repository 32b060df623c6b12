// The shared worker bodies against stand-ins: what each reads, sends and wakes.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "harness/pane_home.h"
#include "orvo_ui/wake.h"
#include "panes/workers/account_check_worker.h"
#include "panes/workers/brightness_worker.h"
#include "panes/workers/storage_workers.h"
#include "panes/workers/update_workers.h"

namespace settings::panes::workers {
namespace {

using namespace std::chrono_literals;

// Counts the wakes that reach a loop.
class CountingLoop final : public orvo_ui::LoopSignal {
 public:
  // Installs itself as the wake target and uninstalls by installing null, so at most one
  // CountingLoop should live at a time.
  CountingLoop() { orvo_ui::wake::install(this); }
  ~CountingLoop() override { orvo_ui::wake::install(nullptr); }
  void signal() override {
    ++count;
    // After counting, the pending wake is cleared.
    orvo_ui::wake::clear_pending();
  }
  // Atomic because the brightness test signals from its worker thread.
  std::atomic<int> count{0};
};

// A minimal OS name type for the worker to pass through untouched.
struct OsName {
  std::string name;
};
// Records the status the rollback call was given, so the test can check which status reached it.
struct Protection {
  std::optional<std::string> asked_with;
};
using CheckMessage = UpdateCheckMessage<OsName, Protection>;

// A failed check sends only its error and calls nothing else; a good check calls os_name, status
// and rollback in that order, giving rollback the status it read.
TEST(UpdateWorkers, CallsInOrderSendOnceAndWake) {
  struct Case {
    std::string_view name;
    std::expected<void, std::string> check;
    std::optional<std::string> status;
    bool receiver_gone;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"a failing check sends only its error", std::unexpected(std::string("update service failed")), "idle", false,
       {"check"}},
      {"no status still asks for the rollback protection", {}, std::nullopt, false,
       {"check", "os_name", "status", "rollback:none"}},
      {"a status is passed on", {}, "staged", false, {"check", "os_name", "status", "rollback:staged"}},
      {"a pane that has gone drops the message", {}, "idle", true, {"check", "os_name", "status", "rollback:idle"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    CountingLoop loop;
    std::vector<std::string> calls;
    // Capacity 1: the single message the worker sends fits without a reader.
    auto [sender, receiver] = orvo_runtime::make_channel<CheckMessage>(1);
    std::optional<orvo_runtime::Receiver<CheckMessage>> kept(std::move(receiver));
    // Dropping the receiver before the worker runs plays a pane that has already gone.
    if (row.receiver_gone) kept.reset();
    UpdateCheckCalls<OsName, Protection> collaborators{
        [&] {
          calls.push_back("check");
          return row.check;
        },
        [&] {
          calls.push_back("os_name");
          return OsName{"Orvo 42"};
        },
        [&] {
          calls.push_back("status");
          return row.status;
        },
        [&](const std::optional<std::string>& status) {
          // An absent status is recorded as "none", so the call list shows rollback was asked even
          // then.
          calls.push_back("rollback:" + status.value_or("none"));
          return Protection{status};
        }};
    // The worker runs on this thread and returns once it has sent and woken.
    update_check_worker(std::move(sender), std::move(collaborators), orvo_ui::WakeHandle{});
    EXPECT_EQ(calls, row.calls);
    EXPECT_EQ(loop.count, 1) << "the loop is woken once, whoever listens";
    // With no receiver there is no message to check.
    if (!kept) continue;
    auto message = kept->try_recv();
    ASSERT_TRUE(std::holds_alternative<CheckMessage>(message));
    const CheckMessage& sent = std::get<CheckMessage>(message);
    if (!row.check) {
      EXPECT_EQ(sent.error(), row.check.error());
    } else {
      ASSERT_TRUE(sent.has_value());
      EXPECT_EQ(sent->os_name.name, "Orvo 42");
      EXPECT_EQ(sent->status, row.status);
      EXPECT_EQ(sent->rollback_protection.asked_with, row.status);
    }
    // After its one message the channel reads as disconnected, because the worker has dropped its
    // sender.
    EXPECT_EQ(std::get<orvo_runtime::TryRecvError>(kept->try_recv()), orvo_runtime::TryRecvError::Disconnected);
  }
}

// The refresh result is passed through as it is, followed by one wake.
TEST(UpdateWorkers, FirmwareRefreshSendsItsResultAndWakes) {
  CountingLoop loop;
  using Refreshed = std::expected<int, std::string>;
  auto [sender, receiver] = orvo_runtime::make_channel<Refreshed>(1);
  firmware_refresh_worker<Refreshed>(std::move(sender), [] { return Refreshed(3); }, orvo_ui::WakeHandle{});
  auto message = receiver.try_recv();
  ASSERT_TRUE(std::holds_alternative<Refreshed>(message));
  EXPECT_EQ(std::get<Refreshed>(message), Refreshed(3));
  EXPECT_EQ(loop.count, 1);
}

// A storage service stand-in: a listening socket that, once a connection comes, answers or not.
class StorageStandIn {
 public:
  // Echo accepts one connection and sends back what it first reads; Silent listens but never
  // accepts, so a client connects but gets no answer.
  enum class Mode { Echo, Silent };
  StorageStandIn(std::filesystem::path path, Mode mode) : path_(std::move(path)) {
    // The socket's directory must exist before bind can create the socket file.
    std::filesystem::create_directories(path_.parent_path());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // At most sizeof(sun_path) - 1 bytes are copied into the zeroed address, so the path always
    // ends in a null byte.
    std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(fd_, 4), 0);
    if (mode == Mode::Echo) {
      // The server handles exactly one connection and then ends.
      server_ = std::thread([this] {
        const int client = ::accept(fd_, nullptr, nullptr);
        // accept fails when the destructor shuts the socket down before any client came; the
        // thread then ends with nothing accepted.
        if (client < 0) return;
        ++accepted;
        char buffer[256];
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        // MSG_NOSIGNAL keeps a client that has already gone from raising SIGPIPE.
        if (n > 0) (void)::send(client, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL);
        ::close(client);
      });
    }
  }
  // The socket is shut down before the join so a thread still blocked in accept returns; the
  // socket file itself is left on disk.
  ~StorageStandIn() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    if (server_.joinable()) server_.join();
  }
  std::atomic<int> accepted{0};

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  std::thread server_;
};

// The stand-in exchange: sends a request line and reads the whole answer.
std::expected<std::string, std::string> exchange(StorageConnection& connection, std::string_view request) {
  auto written = connection.write_all(std::as_bytes(std::span(request)));
  if (!written) return std::unexpected(written.error());
  connection.finish_sending();
  std::string answer;
  std::byte buffer[256];
  for (;;) {
    auto got = connection.read_some(buffer);
    if (!got) return std::unexpected(got.error());
    // A read of zero bytes is the end of the answer.
    if (*got == 0) return answer;
    answer.append(reinterpret_cast<const char*>(buffer), *got);
  }
}

using Outcome = std::expected<std::string, std::string>;

// The worker runs on this thread, so its one outcome is already queued when try_recv is called.
Outcome run_snapshot(const StorageSocketOptions& options) {
  auto [sender, receiver] = orvo_runtime::make_channel<Outcome>(1);
  storage_snapshot_worker<std::string>(std::move(sender), [](StorageConnection& c) { return exchange(c, "snapshot"); },
                                       options, orvo_ui::WakeHandle{});
  return std::get<Outcome>(receiver.try_recv());
}

// seen is set to the number of selections that reached the exchange.
Outcome run_evict(const StorageSocketOptions& options, std::vector<std::string> selections, std::size_t& seen) {
  auto [sender, receiver] = orvo_runtime::make_channel<Outcome>(1);
  storage_evict_worker<std::string, std::string>(
      std::move(sender), std::move(selections),
      [&seen](StorageConnection& c, std::vector<std::string> handed) {
        seen = handed.size();
        return exchange(c, "evict");
      },
      options, orvo_ui::WakeHandle{});
  return std::get<Outcome>(receiver.try_recv());
}

TEST(StorageWorkers, ConnectionFailuresTimeOutsAndAnEmptyEviction) {
  testing::PaneHome home;
  CountingLoop loop;
  // 99 cannot come from any selection list below, so while it is still 99 the exchange has not
  // run.
  std::size_t seen = 99;

  // No service: both bodies send the connection error's text, from the system's socket path.
  EXPECT_EQ(run_snapshot({}), Outcome(std::unexpected(std::string(kStorageNotRunning))));
  EXPECT_EQ(run_evict({}, {"a"}, seen), Outcome(std::unexpected(std::string(kStorageNotRunning))));
  EXPECT_EQ(seen, 99u) << "the exchange never ran";
  // Both failed runs still woke the loop, once each.
  EXPECT_EQ(loop.count, 2);

  const auto socket = home.system(kStorageSocket);
  {
    StorageStandIn service(socket, StorageStandIn::Mode::Echo);
    EXPECT_EQ(run_evict({}, {}, seen), Outcome(std::string("evict")));
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(service.accepted, 1) << "an empty selection still connects";
  }
  std::filesystem::remove(socket);
  {
    StorageStandIn service(socket, StorageStandIn::Mode::Silent);
    const auto started = std::chrono::steady_clock::now();
    // Options with a 200 ms limit: the silent service never answers, so the snapshot ends with the
    // timeout text.
    EXPECT_EQ(run_snapshot({{}, 200ms}), Outcome(std::unexpected(std::string(kStorageTimedOut))));
    const auto took = std::chrono::steady_clock::now() - started;
    // The lower bound shows the limit was waited for, with slack; the upper bound shows the call
    // did not hang.
    EXPECT_GE(took, 150ms);
    EXPECT_LT(took, 5s);
  }
}

TEST(AccountCheckWorker, SendsTheOutcomeWipesTheCredentialAndWakes) {
  CountingLoop loop;
  std::string seen_password;
  // The check is shared as a pointer to a const function; it records the password it saw and
  // succeeds with the account id.
  auto check = std::make_shared<const std::function<account_probe::AccountCheckOutcome(
      const ::accounts::Account&, const orvo_secret::SecretString&)>>(
      [&](const ::accounts::Account& account, const orvo_secret::SecretString& password) {
        seen_password = std::string(password.view());
        return account_probe::AccountCheckOutcome::success("Signed in to " + account.id + ".");
      });
  ::accounts::Account account;
  account.id = "mail-1";
  orvo_secret::SecretString credential("s3cret password");
  auto [sender, receiver] = orvo_runtime::make_channel<account_probe::AccountCheckOutcome>(1);
  // A default stop_token has no stop source, so stopping is never requested during the check.
  account_check_worker(std::move(sender), check, account, credential, std::stop_token{}, orvo_ui::WakeHandle{});

  EXPECT_EQ(seen_password, "s3cret password");
  auto outcome = receiver.try_recv();
  ASSERT_TRUE(std::holds_alternative<account_probe::AccountCheckOutcome>(outcome));
  EXPECT_EQ(std::get<account_probe::AccountCheckOutcome>(outcome), account_probe::AccountCheckOutcome::success("Signed in to mail-1."));
  EXPECT_TRUE(credential.empty());
  // Beyond reading as empty, the credential's buffer must be all zero bytes, so the text was
  // overwritten and not just forgotten.
  const auto storage = credential.storage_for_testing();
  ASSERT_FALSE(storage.empty());
  EXPECT_TRUE(std::all_of(storage.begin(), storage.end(), [](char c) { return c == '\0'; }));
  EXPECT_EQ(loop.count, 1);
}

TEST(BrightnessWorker, AppliesInOrderSurvivesAGonePaneAndEndsWithItsSenders) {
  CountingLoop loop;
  std::vector<float> applied;
  // Capacity 8 holds the three requests queued below before the worker starts, so the sends never
  // block.
  auto [requests, request_receiver] = orvo_runtime::make_channel<float>(8);
  auto [replies, reply_receiver] = orvo_runtime::make_channel<BrightnessReply>(8);
  // 101 percent is refused by the apply call; the worker still goes on to 55.
  for (float percent : {30.0f, 101.0f, 55.0f}) ASSERT_TRUE(requests.send(percent));
  {
    auto gone = std::move(requests);  // every request sender gone: the worker ends after the queue
  }
  std::optional<orvo_runtime::Receiver<BrightnessReply>> pane(std::move(reply_receiver));
  // The receiver and the reply sender are moved into the thread; mutable lets the lambda move them
  // on to the worker.
  std::thread worker([&, request_receiver = std::move(request_receiver), replies = std::move(replies)]() mutable {
    brightness_apply_worker(
        std::move(request_receiver), std::move(replies),
        [&](float percent) -> std::expected<void, std::string> {
          applied.push_back(percent);
          if (percent > 100) return std::unexpected(std::string("out of range"));
          if (applied.size() == 2) std::this_thread::sleep_for(10ms);
          return {};
        },
        orvo_ui::WakeHandle{});
  });
  // Blocks for the first reply; 30 percent is expected back as 0.3.
  auto first = pane->recv();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, BrightnessReply(0.3f));
  pane.reset();  // the pane goes; the worker drops its replies and keeps going
  // The join returns only because every request sender was dropped and the queue has run dry.
  worker.join();
  EXPECT_EQ(applied, (std::vector<float>{30.0f, 101.0f, 55.0f}));
  EXPECT_EQ(loop.count, 3) << "woken after every reply";
}

}  // namespace
}  // namespace settings::panes::workers
