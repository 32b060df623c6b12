/*
 * Runs a private dbus-daemon and python3 dbusmock processes as children for tests. start spawns
 * the daemon with a pipe as its descriptor 3, reads the bus address it prints there, and points
 * both bus environment variables at it. start_mock spawns a mock, records its pid in mocks_, and
 * asks the bus daemon until the service has an owner or the child exits. stop_mock and the
 * destructor end children through stop_process; the destructor stops the mocks, then the daemon,
 * then restores or unsets the variables.
 */
#include "orvo_dbus_testing/stand_in_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "orvo_dbus/connection.h"
#include "orvo_testing/wait.h"

// Passed to posix_spawn so that children inherit the current environment, including the bus
// addresses that start sets.
extern char** environ;

namespace orvo_dbus_testing {
namespace {

using namespace std::chrono_literals;

// A pid of 0 or less is skipped, since kill would then signal a process group or every process the
// caller may signal.
void stop_process(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  // 200 polls 10 ms apart give the child about 2 s to end on SIGTERM before SIGKILL; waitpid reaps
  // it either way.
  for (int i = 0; i < 200; ++i) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return;
    std::this_thread::sleep_for(10ms);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// The program must be a full path in argv[0], because posix_spawn does no PATH search; the error
// is that path plus the text of the code posix_spawn returns.
std::expected<pid_t, std::string> spawn(const std::vector<std::string>& argv_strings, int address_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy at descriptor 3 does not carry O_CLOEXEC, so it survives into the child, where
  // --print-address=3 writes.
  if (address_fd >= 0) posix_spawn_file_actions_adddup2(&actions, address_fd, 3);
  // posix_spawn takes non-const char*, so the strings are copied, and the pointers stay valid
  // while storage lives.
  std::vector<std::string> storage = argv_strings;
  std::vector<char*> argv;
  for (auto& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, storage[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::unexpected(storage[0] + ": " + std::strerror(rc));
  return pid;
}

}  // namespace

std::expected<std::unique_ptr<StandInBus>, std::string> StandInBus::start() {
  if (::access("/usr/bin/dbus-daemon", X_OK) != 0) return std::unexpected("/usr/bin/dbus-daemon is not installed");
  int pipe_fds[2];
  // O_CLOEXEC keeps both pipe ends out of every child except as the dup2 copy.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::unexpected("no pipe");
  // The parent closes its write end right after spawning, so a read returns 0 once the daemon's
  // copy closes instead of blocking.
  auto pid = spawn({"/usr/bin/dbus-daemon", "--config-file=/usr/share/dbus-1/session.conf", "--nofork", "--nopidfile",
                    "--print-address=3"},
                   pipe_fds[1]);
  ::close(pipe_fds[1]);
  if (!pid) {
    ::close(pipe_fds[0]);
    return std::unexpected(pid.error());
  }
  // Owned from here, so any later error return stops the daemon through the destructor.
  std::unique_ptr<StandInBus> bus(new StandInBus);
  bus->daemon_ = *pid;

  std::string address;
  const auto deadline = std::chrono::steady_clock::now() + orvo_testing::kPatience;
  // Reads until a newline arrives or kPatience passes; each poll waits at most 100 ms so the
  // deadline is checked, and a read of 0 or less ends the loop.
  while (address.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd fd{pipe_fds[0], POLLIN, 0};
    if (::poll(&fd, 1, 100) <= 0) continue;
    char buffer[512];
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    address.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  if (address.find('\n') == std::string::npos) return std::unexpected("dbus-daemon printed no address");
  // Only the first line is kept as the address.
  address.resize(address.find('\n'));
  bus->address_ = address;

  // Saved before being overwritten; the flags tell an unset variable from an empty one when
  // restoring.
  if (const char* v = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) bus->had_system_ = true, bus->saved_system_ = v;
  if (const char* v = std::getenv("DBUS_SESSION_BUS_ADDRESS")) bus->had_session_ = true, bus->saved_session_ = v;
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  return bus;
}

StandInBus::~StandInBus() {
  // Mocks are stopped before the daemon they are connected to.
  for (const auto& [service, mock] : mocks_) stop_process(mock);
  stop_process(daemon_);
  if (had_system_) ::setenv("DBUS_SYSTEM_BUS_ADDRESS", saved_system_.c_str(), 1); else ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  if (had_session_) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_session_.c_str(), 1); else ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// Only the first entry for `service` is stopped and erased, and the loop returns at once; an
// unknown service does nothing.
void StandInBus::stop_mock(const std::string& service) {
  for (auto it = mocks_.begin(); it != mocks_.end(); ++it) {
    if (it->first != service) continue;
    stop_process(it->second);
    mocks_.erase(it);
    return;
  }
}

std::expected<void, std::string> StandInBus::start_mock(const std::vector<std::string>& arguments,
                                                        const std::string& service) {
  // Debian's own interpreter: another python3 on PATH may not see Debian's Python packages.
  std::vector<std::string> argv{"/usr/bin/python3", "-m", "dbusmock"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  auto pid = spawn(argv, -1);
  if (!pid) return std::unexpected(pid.error());
  // Recorded before waiting, so a mock that never appears is still stopped by the destructor.
  mocks_.emplace_back(service, *pid);

  auto connection = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
  if (!connection) return std::unexpected(connection.error().text());
  const orvo_dbus::Target bus_daemon{"org.freedesktop.DBus", "/org/freedesktop/DBus"};
  bool exited = false;
  const bool appeared = orvo_testing::wait_until([&] {
    // A failed call is not an error; the next round asks again.
    auto owned = connection->call<bool>(bus_daemon, "org.freedesktop.DBus", "NameHasOwner", 1s, service);
    if (owned && std::get<0>(*owned)) return true;
    int status = 0;
    // Checked each round so a missing dbusmock ends the wait early; waitpid also reaps the child.
    exited = ::waitpid(*pid, &status, WNOHANG) == *pid;
    return exited;
  });
  if (exited) {
    // This mock's entry is the last one pushed and is already reaped, so it is dropped.
    mocks_.pop_back();
    return std::unexpected("python3 -m dbusmock exited (is python3-dbusmock installed?)");
  }
  if (!appeared) return std::unexpected("the mock did not appear on the bus");
  return {};
}

}  // namespace orvo_dbus_testing
