// Clients that connect and send nothing, or half a request, and connect again as soon as they are
// closed: they never keep out a client whose request arrives, nor close one that takes a moment
// before it sends, and a connection that has had its answer hears nothing more.
#include <signal.h>
#include <sys/wait.h>

#include <array>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "door_fixture.h"

namespace orvo_ui {
namespace {

using namespace door_testing;
using DoorFairness = DoorFixture;

// `clients` connections that each send `opening` and, once the door closes them (or turns them
// away), connect again at once, until the flood ends.
class Flood {
 public:
  Flood(const std::filesystem::path& socket, std::size_t clients, std::string opening) {
    for (std::size_t i = 0; i < clients; ++i) {
      threads_.emplace_back([socket, opening](std::stop_token stop) {
        while (!stop.stop_requested()) {
          door::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
          auto address = door::socket_address(socket);
          if (!address || ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
            std::this_thread::sleep_for(1ms);
            continue;
          }
          if (!opening.empty()) (void)door::write_all(fd.get(), opening, door::Clock::now() + 1s);
          // Held until the door closes it; whatever it says is read and dropped.
          while (!stop.stop_requested()) {
            pollfd pfd{fd.get(), POLLIN, 0};
            if (::poll(&pfd, 1, 20) <= 0) continue;
            char chunk[512];
            if (::recv(fd.get(), chunk, sizeof chunk, 0) <= 0) break;
          }
        }
      });
    }
  }

 private:
  std::vector<std::jthread> threads_;
};

// The same from another process, which holds `clients` connections at all times (more than the
// door lets one process wait with): the child only connects, watches and closes.
class ProcessFlood {
 public:
  static constexpr std::size_t kMax = 128;
  ProcessFlood(const std::filesystem::path& socket, std::size_t clients) {
    const auto address = door::socket_address(socket);
    if (!address || clients > kMax) return;
    const sockaddr_un where = *address;
    pid_ = ::fork();
    if (pid_ != 0) return;
    // The child: async-signal-safe calls only.
    std::array<int, kMax> fds;
    fds.fill(-1);
    std::array<pollfd, kMax> watch{};
    while (true) {
      for (std::size_t i = 0; i < clients; ++i) {
        if (fds[i] >= 0) continue;
        fds[i] = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fds[i], reinterpret_cast<const sockaddr*>(&where), sizeof(where)) != 0) {
          ::close(fds[i]);
          fds[i] = -1;
        }
      }
      for (std::size_t i = 0; i < clients; ++i) watch[i] = {fds[i], POLLIN, 0};
      if (::poll(watch.data(), clients, 5) <= 0) continue;
      for (std::size_t i = 0; i < clients; ++i) {
        if (fds[i] < 0 || watch[i].revents == 0) continue;
        char chunk[512];
        if (::recv(fds[i], chunk, sizeof chunk, 0) > 0) continue;
        ::close(fds[i]);
        fds[i] = -1;
      }
    }
  }
  ~ProcessFlood() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

class ReconnectingClients : public DoorFairness, public ::testing::WithParamInterface<const char*> {};

TEST_P(ReconnectingClients, NeverKeepOutAClientWhoseRequestArrives) {
  Flood flood(socket, 16, GetParam());
  std::this_thread::sleep_for(200ms);
  // Spread over more than one round of the flood's connections being closed and made again.
  int served = 0;
  for (int i = 0; i < 10; ++i) {
    if (ask(R"({"request":"tree"})", 3s)["ok"] == true) ++served;
    std::this_thread::sleep_for(600ms);
  }
  EXPECT_GE(served, 9);
}

INSTANTIATE_TEST_SUITE_P(Opening, ReconnectingClients, ::testing::Values("", "{"),
                         [](const auto& info) { return std::string(*info.param ? "HalfARequest" : "Nothing"); });

TEST_F(DoorFairness, AClientThatWaitsBeforeItSendsIsServedUnderAFloodOfIdleConnections) {
  ProcessFlood flood(socket, 80);
  ASSERT_TRUE(flood.running());
  std::this_thread::sleep_for(300ms);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    auto line = with_frames([&]() -> std::optional<std::string> {
      RawClient client(socket);
      if (!client.connected()) return std::nullopt;
      std::this_thread::sleep_for(50ms);
      client.send("{\"request\":\"tree\"}\n");
      return client.read_line();
    });
    ASSERT_TRUE(line);
    EXPECT_EQ(Json::parse(*line)["ok"], true) << *line;
  }
}

TEST_F(DoorFairness, AConnectionHearsNothingAfterItsAnswer) {
  RawClient client(socket);
  ASSERT_TRUE(client.connected());
  client.send("{\"request\":\"tree\"}\n");
  auto answer = with_frames([&] { return client.read_line(); });
  ASSERT_TRUE(answer);
  EXPECT_EQ(Json::parse(*answer)["ok"], true);
  // Every place and more wanted meanwhile: the answered connection is closed in its own time only,
  // and without a word.
  Flood flood(socket, 20, "");
  const auto answered = door::Clock::now();
  EXPECT_EQ(client.read_line(), std::nullopt);
  EXPECT_GE(door::Clock::now() - answered, 4s) << "closed before its idle time was up";
}

}  // namespace
}  // namespace orvo_ui
