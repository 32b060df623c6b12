#include "orvo_ui/action_door.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

#include "door_protocol.h"
#include "door_socket.h"
#include "orvo_actions/resource_json.h"
#include "orvo_log/log.h"
#include "orvo_runtime/named_thread.h"
#include "orvo_ui/action_host.h"
#include "orvo_ui/wake.h"
#include "orvo_ui/widget.h"

namespace orvo_ui {
namespace door {

std::expected<std::filesystem::path, std::string> socket_path(std::string_view app_id) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return std::unexpected(std::string("XDG_RUNTIME_DIR is not set"));
  std::filesystem::path dir(runtime);
  if (!dir.is_absolute()) return std::unexpected("XDG_RUNTIME_DIR is not an absolute path: " + dir.native());
  std::filesystem::path path = dir / (std::string(app_id) + ".actions.sock");
  if (auto address = socket_address(path); !address) return std::unexpected(address.error());
  return path;
}

std::expected<void, std::string> check_peer(uid_t peer_uid, uid_t own_uid) {
  if (peer_uid == own_uid) return {};
  return std::unexpected(std::string("refused: the requesting process belongs to another user"));
}

}  // namespace door

namespace {

using door::Clock;
using door::UniqueFd;

// How long a connection may stay idle before a request (and between requests), how long a request
// may take to arrive from its first byte (a slow sender must not hold one of the few connections),
// how long a complete request waits for a place, how long an answer may take to write, how long a
// tree request waits for the interface thread, and how long an invocation whose time ran out waits
// to learn how it ended (less than the grace a client gives beyond its time).
constexpr auto kIdleLimit = std::chrono::seconds(5);
constexpr auto kRequestLimit = std::chrono::seconds(5);
constexpr auto kPlaceLimit = std::chrono::seconds(10);
constexpr auto kWriteLimit = std::chrono::seconds(10);
constexpr auto kTreeLimit = std::chrono::seconds(30);
constexpr auto kSettleLimit = std::chrono::seconds(3);
// How long a closing door waits for its connections to end; one still reading a slow source for its
// request is left to end on its own.
constexpr auto kCloseGrace = std::chrono::milliseconds(200);
// The places: connections being served, each on a thread of its own. A connection gets one only
// once its request has arrived whole; until then it waits in the lobby, which the acceptor watches
// alone. A peer process holds at most half of either, so that no one client's connections keep
// every other out; and since several processes together still could, a full lobby makes room for
// a newcomer, and full places for a whole request, by closing the connection that has sent the
// least for longest (one that is still sending, or waiting between requests).
constexpr std::size_t kMaxConnections = 16;
constexpr std::size_t kMaxWaiting = 64;
constexpr std::size_t kReadChunk = 4096;
// How many named callers the door keeps in mind for requests that go on for one of them.
constexpr std::size_t kNamedCallersKept = 1024;

constexpr std::string_view kQuitting = "the application is quitting";
constexpr std::string_view kSlowRequest = "the request did not arrive within 5 s of its first byte";
constexpr std::string_view kTooMany = "too many connections; try again later";

void name_thread(const char* name) {
  // The kernel keeps 15 bytes; a failure to name costs nothing but the name.
  (void)pthread_setname_np(pthread_self(), name);
}

// The tree as JSON text: it is written on the interface thread, so no part of the application's
// resources ever lives on, or is destroyed by, a door thread.
struct TreeText {
  std::string json;
};
using Message = std::variant<RequestReport, TreeText>;

// Where the interface thread leaves what a waiting connection asked for. Shared with the reply
// callbacks, which may outlive the connection; once the connection has given up, posts are refused.
class Mailbox {
 public:
  Mailbox() : event_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  bool usable() const { return static_cast<bool>(event_); }
  int fd() const { return event_.get(); }

  // False when the connection gave up waiting; the message is then dropped.
  bool post(Message message) {
    std::lock_guard lock(mutex_);
    if (abandoned_) return false;
    messages_.push_back(std::move(message));
    door::signal_eventfd(event_.get());
    return true;
  }

  std::deque<Message> take() {
    door::drain_eventfd(event_.get());
    std::lock_guard lock(mutex_);
    return std::exchange(messages_, {});
  }

  // Refuses every later post and answers the id of an in-flight start that arrived unread, which
  // the caller then cancels.
  std::optional<RequestId> abandon() {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
    for (const auto& message : messages_) {
      const auto* report = std::get_if<RequestReport>(&message);
      const auto* started = report ? std::get_if<RequestStarted>(report) : nullptr;
      if (started && std::holds_alternative<start::InFlight>(started->answer)) return started->id;
    }
    return std::nullopt;
  }

 private:
  UniqueFd event_;
  std::mutex mutex_;
  std::deque<Message> messages_;
  bool abandoned_ = false;
};

enum class Wake : std::uint8_t { Mail, TimedOut, ClientGone, Stopping };

// A connection being served, as the acceptor sees it. The socket is closed with the slot, once the
// connection's thread has been joined, so the acceptor never looks at a descriptor that has been
// reused.
struct Slot {
  Slot(UniqueFd client, pid_t peer)
      : fd(std::move(client)), pid(peer), yield_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  UniqueFd fd;
  pid_t pid;
  std::atomic<bool> done{false};

  // Busy while a request is handled; Between while the next one is awaited (nothing of it, or only
  // part, has arrived); Asked once the acceptor wants the place for a request that waits, which
  // the connection then gives up unless a whole request of its own has come meanwhile.
  enum class Use : std::uint8_t { Busy, Between, Asked };

  // The connection's thread: a request has arrived whole. Declining a request for the place wakes
  // the acceptor, which looks for another.
  void busy(int freed_fd) {
    std::lock_guard lock(mutex_);
    if (use_ == Use::Asked) {
      door::drain_eventfd(yield_fd.get());
      door::signal_eventfd(freed_fd);
    }
    use_ = Use::Busy;
  }
  // The connection's thread: waiting for the next request from now on. The acceptor is woken, since
  // a request may be waiting for this place.
  void between(int freed_fd) {
    std::lock_guard lock(mutex_);
    if (use_ != Use::Busy) return;
    use_ = Use::Between;
    heard_ = Clock::now();
    door::signal_eventfd(freed_fd);
  }
  // The connection's thread: part of the next request has come.
  void heard() {
    std::lock_guard lock(mutex_);
    heard_ = Clock::now();
  }
  // The connection's thread, once `yield_fd` is readable: whether to close now.
  bool yields() {
    std::lock_guard lock(mutex_);
    return use_ == Use::Asked;
  }
  // The acceptor: asks the connection for its place; false when it is busy.
  bool ask() {
    std::lock_guard lock(mutex_);
    if (use_ != Use::Between) return false;
    use_ = Use::Asked;
    door::signal_eventfd(yield_fd.get());
    return true;
  }
  // When a connection waiting between requests was last heard from; none while busy.
  std::optional<Clock::time_point> heard_between() const {
    std::lock_guard lock(mutex_);
    if (use_ != Use::Between) return std::nullopt;
    return heard_;
  }
  bool asked() const {
    std::lock_guard lock(mutex_);
    return use_ == Use::Asked;
  }

  // Readable once the acceptor has asked for the place.
  UniqueFd yield_fd;

 private:
  mutable std::mutex mutex_;
  Use use_ = Use::Busy;
  Clock::time_point heard_;
};

// A connection in the lobby: what it has sent so far, when it last sent something (or connected),
// and until when it may take to send the rest.
struct Waiting {
  UniqueFd fd;
  pid_t pid = 0;
  door::Clock::time_point deadline;
  door::Clock::time_point heard;
  std::string bytes;
  bool at_end = false;

  // A whole request (a line, or what came before the client closed its side), or one already too
  // long, which its thread refuses.
  bool ready() const {
    return at_end || bytes.find('\n') != std::string::npos || bytes.size() > door::kMaxRequestBytes;
  }
};

// Of the connections that may give up their place (`heard` answers when each was last heard from,
// or none for one that may not), the one that has sent the least for longest: heard from least
// recently. `end` when none may.
template <class Iterator, class Heard>
Iterator least_recently_heard(Iterator begin, Iterator end, Heard heard) {
  Iterator found = end;
  std::optional<Clock::time_point> oldest;
  for (Iterator it = begin; it != end; ++it) {
    const std::optional<Clock::time_point> when = heard(*it);
    if (when && (!oldest || *when < *oldest)) {
      oldest = when;
      found = it;
    }
  }
  return found;
}

}  // namespace

struct ActionDoor::State {
  State(std::filesystem::path socket, ActionHost& action_host, bool lists, Prepare prepare_request)
      : path(std::move(socket)), host(action_host), lists_actions(lists), prepare(std::move(prepare_request)) {}

  std::filesystem::path path;
  ActionHost& host;
  bool lists_actions;
  Prepare prepare;
  UniqueFd listen_fd;
  // Readable from the moment the door stops; never drained.
  UniqueFd stop_fd;
  std::atomic<bool> stopping{false};
  dev_t socket_dev = 0;
  ino_t socket_ino = 0;

  std::mutex tree_mutex;
  std::vector<std::shared_ptr<Mailbox>> tree_requests;

  // The callers named by the latest requests, newest last: a request that goes on for one of them
  // (`InvokeRequest::continues`) is that caller's.
  std::mutex named_mutex;
  std::deque<std::uint64_t> named_callers;
  std::uint64_t caller_of(const door::InvokeRequest& request, std::uint64_t connection);

  // The host goes with the loop, which may be before a connection left running ends: connections
  // reach it only through with_host, which answers false once the door has closed.
  std::mutex host_mutex;
  bool host_gone = false;
  template <typename Use>
  bool with_host(Use use) {
    std::lock_guard lock(host_mutex);
    if (host_gone) return false;
    use(host);
    return true;
  }

  struct Connection {
    std::thread thread;
    std::shared_ptr<Slot> slot;
  };
  std::list<Connection> connections;  // touched by the acceptor thread, then by the destructor
  std::vector<Waiting> lobby;          // the acceptor thread's alone
  // Readable when a connection has ended, or waits between requests, or declined to give up its
  // place: the acceptor then looks again for places for the requests that wait.
  UniqueFd freed_fd;
  std::thread acceptor;

  void accept_loop();
  void accept_waiting();
  void admit(UniqueFd client);
  void reap_finished();
  void read_waiting(Waiting& waiting);
  void expire_waiting();
  void seat_ready();
  void ask_for_place();
  void seat(Waiting waiting);
  void serve_connection(Slot& slot, std::string buffer, bool at_end);
  bool handle_line(int fd, std::string_view line, std::uint64_t caller);
  bool handle_tree(int fd);
  bool handle_invoke(int fd, const door::InvokeRequest& request, std::uint64_t caller);
  Wake wait(int client_fd, const Mailbox& mailbox, Clock::time_point deadline) const;
  bool answer(int fd, const std::string& line) const {
    return door::write_all(fd, line + "\n", Clock::now() + kWriteLimit, stop_fd.get());
  }
  // For last words while stopping: the stop descriptor must not cut them short.
  static bool answer_anyway(int fd, const std::string& line) {
    return door::write_all(fd, line + "\n", Clock::now() + std::chrono::seconds(1));
  }
};

namespace {

enum class Existing : std::uint8_t { Gone, Stale, Live, NotASocket };

// What sits at the path: a socket that accepts connections belongs to a running instance.
Existing probe(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? Existing::Gone : Existing::Live;
  if (!S_ISSOCK(info.st_mode)) return Existing::NotASocket;
  auto address = door::socket_address(path);
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!address || !fd) return Existing::Live;
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0) return Existing::Live;
  if (errno == ECONNREFUSED) return Existing::Stale;
  if (errno == ENOENT) return Existing::Gone;
  // EAGAIN: a full backlog, but a listener all the same.
  return Existing::Live;
}

// Puts the bound temporary socket in place under its final name without ever replacing a live one.
std::expected<void, std::string> install(const std::filesystem::path& temporary, const std::filesystem::path& path) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (::link(temporary.c_str(), path.c_str()) == 0) return {};
    if (errno != EEXIST) return std::unexpected("could not create " + path.native() + ": " + door::errno_text(errno));
    switch (probe(path)) {
      case Existing::Live:
        return std::unexpected("another instance already serves actions at " + path.native());
      case Existing::NotASocket:
        return std::unexpected(path.native() + " exists and is not a socket; it was left alone");
      case Existing::Stale:
        orvo_log::info("replacing the action socket of a run that has ended", {{"path", path.native()}});
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
          return std::unexpected("could not remove the stale socket " + path.native() + ": " + door::errno_text(errno));
        }
        break;
      case Existing::Gone:
        break;
    }
  }
  return std::unexpected("could not create " + path.native() + ": it keeps reappearing");
}

}  // namespace

std::expected<std::unique_ptr<ActionDoor>, std::string> ActionDoor::open(std::filesystem::path path, ActionHost& host,
                                                                         bool lists_actions, Prepare prepare) {
  auto state = std::make_unique<State>(std::move(path), host, lists_actions, std::move(prepare));
  const std::filesystem::path temporary = state->path.native() + "." + std::to_string(::getpid()) + ".tmp";
  auto address = door::socket_address(temporary);
  if (!address) return std::unexpected(address.error());

  state->stop_fd = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  state->freed_fd = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  state->listen_fd = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!state->stop_fd || !state->freed_fd || !state->listen_fd) {
    return std::unexpected("could not create the action socket: " + door::errno_text(errno));
  }
  // The socket is bound under a private name, made 0600 and only then linked to its public name,
  // so it is never reachable with a wider mode.
  (void)::unlink(temporary.c_str());
  if (::bind(state->listen_fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
    return std::unexpected("could not bind " + temporary.native() + ": " + door::errno_text(errno));
  }
  auto fail = [&](std::string message) {
    (void)::unlink(temporary.c_str());
    return std::unexpected(std::move(message));
  };
  if (::chmod(temporary.c_str(), 0600) != 0) return fail("could not set the socket's mode: " + door::errno_text(errno));
  if (::listen(state->listen_fd.get(), static_cast<int>(kMaxWaiting)) != 0) return fail("could not listen: " + door::errno_text(errno));
  if (auto installed = install(temporary, state->path); !installed) return fail(installed.error());
  (void)::unlink(temporary.c_str());

  struct stat info {};
  if (::stat(state->path.c_str(), &info) == 0) {
    state->socket_dev = info.st_dev;
    state->socket_ino = info.st_ino;
  }
  State* raw = state.get();
  state->acceptor = std::thread([raw] { raw->accept_loop(); });
  return std::unique_ptr<ActionDoor>(new ActionDoor(std::move(state)));
}

ActionDoor::ActionDoor(std::unique_ptr<State> state) : state_(std::move(state)) {}

ActionDoor::~ActionDoor() {
  state_->stopping = true;
  door::signal_eventfd(state_->stop_fd.get());
  if (state_->acceptor.joinable()) state_->acceptor.join();
  {
    std::lock_guard lock(state_->host_mutex);
    state_->host_gone = true;
  }
  // Every connection ends as soon as it sees the door stop, except one still reading a slow source
  // for its request (seconds, at worst): that one is not waited for.
  const auto grace = Clock::now() + kCloseGrace;
  bool left_running = false;
  for (auto& connection : state_->connections) {
    while (!connection.slot->done.load() && Clock::now() < grace) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (connection.slot->done.load()) {
      connection.thread.join();
    } else {
      connection.thread.detach();
      left_running = true;
    }
  }
  // Only our own socket is removed: another instance may have replaced it meanwhile.
  struct stat info {};
  if (::stat(state_->path.c_str(), &info) == 0 && info.st_dev == state_->socket_dev &&
      info.st_ino == state_->socket_ino) {
    (void)::unlink(state_->path.c_str());
  }
  // What a connection left running uses stays with it until the program ends.
  if (left_running) (void)state_.release();
}

const std::filesystem::path& ActionDoor::path() const { return state_->path; }

void ActionDoor::serve(Widget& root) {
  std::vector<std::shared_ptr<Mailbox>> waiting;
  {
    std::lock_guard lock(state_->tree_mutex);
    waiting.swap(state_->tree_requests);
  }
  if (waiting.empty()) return;
  const std::string json = orvo_actions::resources_json_text(root.resources());
  for (auto& mailbox : waiting) mailbox->post(TreeText{json});
}

void ActionDoor::State::accept_loop() {
  name_thread("orvo-door");
  std::vector<pollfd> fds;
  while (!stopping) {
    reap_finished();
    seat_ready();
    // The lobby's connections that still send are watched; a ready one only waits for a place.
    fds.assign({{listen_fd.get(), POLLIN, 0}, {stop_fd.get(), POLLIN, 0}, {freed_fd.get(), POLLIN, 0}});
    std::vector<std::size_t> watched;
    auto wake_at = Clock::time_point::max();
    for (std::size_t i = 0; i < lobby.size(); ++i) {
      wake_at = std::min(wake_at, lobby[i].deadline);
      if (lobby[i].ready()) continue;
      fds.push_back({lobby[i].fd.get(), POLLIN, 0});
      watched.push_back(i);
    }
    const int timeout = wake_at == Clock::time_point::max() ? -1 : door::millis_until(wake_at);
    if (::poll(fds.data(), fds.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      orvo_log::error("action door stopped", {{"error", door::errno_text(errno)}});
      break;
    }
    if (fds[1].revents & POLLIN) break;
    if (fds[2].revents & POLLIN) door::drain_eventfd(freed_fd.get());
    for (std::size_t k = 0; k < watched.size(); ++k) {
      if (fds[3 + k].revents != 0) read_waiting(lobby[watched[k]]);
    }
    std::erase_if(lobby, [](const Waiting& waiting) { return !waiting.fd; });
    expire_waiting();
    if (fds[0].revents & POLLIN) accept_waiting();
  }
  lobby.clear();
}

// Takes every client the listening socket holds; the backlog is the lobby's size.
void ActionDoor::State::accept_waiting() {
  for (std::size_t taken = 0; taken < kMaxWaiting; ++taken) {
    UniqueFd client(::accept4(listen_fd.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!client) return;
    admit(std::move(client));
  }
}

void ActionDoor::State::reap_finished() {
  for (auto it = connections.begin(); it != connections.end();) {
    if (!it->slot->done.load()) {
      ++it;
      continue;
    }
    it->thread.join();
    it = connections.erase(it);
  }
}

void ActionDoor::State::admit(UniqueFd client) {
  ucred peer{};
  socklen_t length = sizeof(peer);
  if (::getsockopt(client.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) {
    orvo_log::warn("action door could not identify a peer", {{"error", door::errno_text(errno)}});
    return;
  }
  if (auto allowed = door::check_peer(peer.uid, ::geteuid()); !allowed) {
    orvo_log::warn("action door refused a peer", {{"uid", std::to_string(peer.uid)}, {"pid", std::to_string(peer.pid)}});
    answer(client.get(), door::error_answer(allowed.error()));
    return;
  }
  // A peer with half of the lobby already is turned away. In a full lobby the connection that has
  // sent the least for longest makes room (one whose request has arrived keeps its turn); when
  // every one there has its request in, the newcomer is turned away.
  const auto own = std::count_if(lobby.begin(), lobby.end(), [&](const Waiting& w) { return w.pid == peer.pid; });
  if (static_cast<std::size_t>(own) >= kMaxWaiting / 2) {
    answer(client.get(), door::error_answer(kTooMany));
    return;
  }
  if (lobby.size() >= kMaxWaiting) {
    auto victim = least_recently_heard(lobby.begin(), lobby.end(), [](const Waiting& w) {
      return w.ready() ? std::nullopt : std::optional(w.heard);
    });
    if (victim == lobby.end()) {
      answer(client.get(), door::error_answer(kTooMany));
      return;
    }
    // Silence is closed silently; part of a request is told.
    if (!victim->bytes.empty()) answer(victim->fd.get(), door::error_answer(kTooMany));
    lobby.erase(victim);
  }
  const auto now = Clock::now();
  lobby.push_back(Waiting{std::move(client), peer.pid, now + kIdleLimit, now, {}, false});
}

void ActionDoor::State::read_waiting(Waiting& waiting) {
  char chunk[kReadChunk];
  const ssize_t got = ::recv(waiting.fd.get(), chunk, sizeof chunk, 0);
  if (got < 0) {
    if (errno != EINTR && errno != EAGAIN) waiting.fd.reset();
    return;
  }
  if (got == 0) {
    waiting.at_end = true;
    // Gone without a word: nothing to answer.
    if (waiting.bytes.empty()) waiting.fd.reset();
    return;
  }
  waiting.heard = Clock::now();
  if (waiting.bytes.empty()) waiting.deadline = waiting.heard + kRequestLimit;
  waiting.bytes.append(chunk, static_cast<std::size_t>(got));
  if (waiting.ready()) waiting.deadline = Clock::now() + kPlaceLimit;
}

void ActionDoor::State::expire_waiting() {
  const auto now = Clock::now();
  std::erase_if(lobby, [&](Waiting& waiting) {
    if (waiting.deadline > now) return false;
    // Silence is closed silently; a request that never ended, or one that found no place, is told.
    if (waiting.ready()) {
      answer(waiting.fd.get(), door::error_answer(kTooMany));
    } else if (!waiting.bytes.empty()) {
      answer(waiting.fd.get(), door::error_answer(kSlowRequest));
    }
    return true;
  });
}

// Gives free places to the ready connections, first come first served, a peer at most half.
void ActionDoor::State::seat_ready() {
  for (auto it = lobby.begin(); it != lobby.end() && connections.size() < kMaxConnections;) {
    const pid_t pid = it->pid;
    const auto held = std::count_if(connections.begin(), connections.end(),
                                    [pid](const Connection& c) { return c.slot->pid == pid; });
    if (!it->ready() || static_cast<std::size_t>(held) >= kMaxConnections / 2) {
      ++it;
      continue;
    }
    Waiting waiting = std::move(*it);
    it = lobby.erase(it);
    seat(std::move(waiting));
  }
  ask_for_place();
}

// A whole request that finds every place it may take held asks, of the connections holding one,
// the one that has sent the least for longest to give it up. One at a time: the acceptor looks
// again once that connection has ended, or declined because its next request had come.
void ActionDoor::State::ask_for_place() {
  auto asked = [](const Connection& c) { return c.slot->asked(); };
  if (std::any_of(connections.begin(), connections.end(), asked)) return;
  for (const Waiting& waiting : lobby) {
    if (!waiting.ready()) continue;
    const pid_t pid = waiting.pid;
    // At its process's half, only a place of its own process would let it in.
    const auto held = std::count_if(connections.begin(), connections.end(),
                                    [pid](const Connection& c) { return c.slot->pid == pid; });
    const bool own_only = static_cast<std::size_t>(held) >= kMaxConnections / 2;
    auto victim = least_recently_heard(connections.begin(), connections.end(), [&](const Connection& c) {
      return own_only && c.slot->pid != pid ? std::nullopt : c.slot->heard_between();
    });
    if (victim != connections.end() && victim->slot->ask()) return;
  }
}

void ActionDoor::State::seat(Waiting waiting) {
  auto slot = std::make_shared<Slot>(std::move(waiting.fd), waiting.pid);
  std::thread thread([this, slot, bytes = std::move(waiting.bytes), at_end = waiting.at_end,
                      counted = orvo_runtime::DetachedWork()]() mutable {
    name_thread("orvo-door-conn");
    serve_connection(*slot, std::move(bytes), at_end);
    // The client learns at once that the connection has ended; the descriptor goes with the slot.
    (void)::shutdown(slot->fd.get(), SHUT_RDWR);
    slot->done.store(true);
    door::signal_eventfd(freed_fd.get());
  });
  connections.push_back({std::move(thread), std::move(slot)});
}

void ActionDoor::State::serve_connection(Slot& slot, std::string buffer, bool at_end) {
  const int fd = slot.fd.get();
  // The requests of one connection come from one caller: what one of them opens, a later one of the
  // same connection may act on, and another caller's requests never do.
  static std::atomic<std::uint64_t> last_caller{0};
  const std::uint64_t caller = ++last_caller;
  // The first request has arrived whole; later ones have the idle and request limits of the lobby.
  auto deadline = Clock::now() + kRequestLimit;
  while (!stopping) {
    std::size_t newline = buffer.find('\n');
    if (newline == std::string::npos && !at_end) {
      if (buffer.size() > door::kMaxRequestBytes) break;
      // Until the next request is whole, the place may go to one that waits with its request.
      slot.between(freed_fd.get());
      pollfd fds[3] = {{fd, POLLIN, 0}, {stop_fd.get(), POLLIN, 0}, {slot.yield_fd.get(), POLLIN, 0}};
      int ready = ::poll(fds, 3, door::millis_until(deadline));
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || (fds[1].revents & POLLIN)) return;
      if (ready == 0) {
        if (!buffer.empty()) answer(fd, door::error_answer(kSlowRequest));
        return;
      }
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        char chunk[kReadChunk];
        ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got < 0 && errno != EINTR && errno != EAGAIN) return;
        if (got == 0) at_end = true;
        if (got > 0) {
          slot.heard();
          if (buffer.empty()) deadline = Clock::now() + kRequestLimit;
          buffer.append(chunk, static_cast<std::size_t>(got));
        }
      }
      // Asked for the place, and no whole request of its own has come: given up as the idle limit
      // would end it, without a word, or telling a half request.
      if ((fds[2].revents & POLLIN) && buffer.find('\n') == std::string::npos && !at_end && slot.yields()) {
        if (!buffer.empty()) answer(fd, door::error_answer(kTooMany));
        return;
      }
      continue;
    }
    slot.busy(freed_fd.get());
    // A last line without its newline still counts as a request.
    std::string line = newline == std::string::npos ? std::exchange(buffer, {}) : buffer.substr(0, newline);
    if (newline != std::string::npos) buffer.erase(0, newline + 1);
    if (line.size() > door::kMaxRequestBytes) break;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") != std::string::npos && !handle_line(fd, line, caller)) return;
    if (at_end && buffer.empty()) return;
    // The next request's time starts now: bytes sent ahead of it waited for this one.
    deadline = Clock::now() + (buffer.empty() ? kIdleLimit : kRequestLimit);
  }
  if (stopping) return;
  // Too long a line: the rest of it cannot be told from a next request, so the connection ends.
  orvo_log::warn("action door refused an oversized request", {{"limit", std::to_string(door::kMaxRequestBytes)}});
  answer(fd, door::error_answer("request exceeds " + std::to_string(door::kMaxRequestBytes) + " bytes"));
}

bool ActionDoor::State::handle_line(int fd, std::string_view line, std::uint64_t caller) {
  auto request = door::parse_request(line);
  if (!request) return answer(fd, door::error_answer(request.error()));
  if (std::holds_alternative<door::TreeRequest>(*request)) return handle_tree(fd);
  return handle_invoke(fd, std::get<door::InvokeRequest>(*request), caller);
}

std::uint64_t ActionDoor::State::caller_of(const door::InvokeRequest& request, std::uint64_t connection) {
  // A caller the client names is the same caller on every connection that names it; its numbers
  // never meet those of connections, which count up from one.
  const auto number = [](const std::string& name) {
    return (std::uint64_t{1} << 63) | (std::hash<std::string>{}(name) >> 1);
  };
  std::uint64_t caller = request.caller.empty() ? connection : number(request.caller);
  std::lock_guard lock(named_mutex);
  // A caller not heard from is no program that went before this one: the request stays its own.
  if (!request.continues.empty() && std::ranges::find(named_callers, number(request.continues)) != named_callers.end()) {
    caller = number(request.continues);
  }
  if (caller == connection) return caller;
  std::erase(named_callers, caller);
  named_callers.push_back(caller);
  if (named_callers.size() > kNamedCallersKept) named_callers.pop_front();
  return caller;
}

Wake ActionDoor::State::wait(int client_fd, const Mailbox& mailbox, Clock::time_point deadline) const {
  while (true) {
    // The client is watched for hang-ups only: a half-closed client still gets its answer.
    pollfd fds[3] = {{mailbox.fd(), POLLIN, 0}, {client_fd, 0, 0}, {stop_fd.get(), POLLIN, 0}};
    int ready = ::poll(fds, 3, door::millis_until(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return Wake::ClientGone;
    if (fds[2].revents & POLLIN) return Wake::Stopping;
    if (fds[0].revents & POLLIN) return Wake::Mail;
    if (fds[1].revents & (POLLHUP | POLLERR)) return Wake::ClientGone;
    if (ready == 0) return Wake::TimedOut;
  }
}

bool ActionDoor::State::handle_tree(int fd) {
  if (!lists_actions) return answer(fd, door::error_answer("this application does not list its actions"));
  auto mailbox = std::make_shared<Mailbox>();
  if (!mailbox->usable()) return answer(fd, door::error_answer("could not wait for the application"));
  const auto deadline = Clock::now() + kTreeLimit;
  if (prepare) prepare(std::nullopt);
  {
    std::lock_guard lock(tree_mutex);
    tree_requests.push_back(mailbox);
  }
  WakeHandle{}.wake();
  while (true) {
    for (auto& message : mailbox->take()) {
      if (auto* tree = std::get_if<TreeText>(&message)) return answer(fd, door::tree_answer(tree->json));
    }
    switch (wait(fd, *mailbox, deadline)) {
      case Wake::Mail:
        continue;
      case Wake::TimedOut:
        (void)mailbox->abandon();
        return answer(fd, door::error_answer("the application did not list its resources in time"));
      case Wake::ClientGone:
        (void)mailbox->abandon();
        return false;
      case Wake::Stopping:
        (void)mailbox->abandon();
        answer_anyway(fd, door::error_answer(kQuitting));
        return false;
    }
  }
}

bool ActionDoor::State::handle_invoke(int fd, const door::InvokeRequest& request, std::uint64_t caller) {
  auto mailbox = std::make_shared<Mailbox>();
  if (!mailbox->usable()) return answer(fd, door::error_answer("could not wait for the application"));
  // Runs on the interface thread. When nobody waits any more, an operation that went in flight is
  // cancelled rather than left running for no one.
  ActionHost* action_host = &host;
  auto reply = [mailbox, action_host](const RequestReport& report) {
    if (mailbox->post(report)) return;
    const auto* started = std::get_if<RequestStarted>(&report);
    if (started && std::holds_alternative<start::InFlight>(started->answer)) action_host->cancel(started->id);
  };
  auto deadline = Clock::now() + std::chrono::milliseconds(request.timeout_ms);
  if (prepare) prepare(std::string_view(request.address.resource));
  std::uint64_t ticket = 0;
  caller = caller_of(request, caller);
  if (stopping || !with_host([&](ActionHost& h) { ticket = h.submit({request.address, request.args_json, reply, caller}); })) {
    answer_anyway(fd, door::error_answer(kQuitting));
    return false;
  }
  auto withdraw = [&] {
    bool withdrawn = false;
    (void)with_host([&](ActionHost& h) { withdrawn = h.withdraw(ticket); });
    return withdrawn;
  };
  auto cancel = [&](const RequestId& id) { (void)with_host([&](ActionHost& h) { h.cancel(id); }); };

  std::optional<RequestId> running;
  bool timed_out = false;
  // A request not yet taken is withdrawn and never starts; one taken is cancelled once it runs.
  // Answers whether it was withdrawn.
  auto give_up = [&] {
    if (!running && withdraw()) {
      (void)mailbox->abandon();
      return true;
    }
    if (auto unread = mailbox->abandon()) running = unread;
    if (running) cancel(*running);
    return false;
  };
  while (true) {
    for (auto& message : mailbox->take()) {
      const auto& report = std::get<RequestReport>(message);
      if (const auto* started = std::get_if<RequestStarted>(&report)) {
        // A start that ended at once is answered as it ended, also when it came after the time.
        if (!std::holds_alternative<start::InFlight>(started->answer)) {
          return answer(fd, door::start_answer(started->answer));
        }
        running = started->id;
        if (timed_out) cancel(*running);
        continue;
      }
      if (const auto* unsettled = std::get_if<RequestUnsettled>(&report)) {
        (void)mailbox->abandon();
        answer_anyway(fd, door::error_answer(unsettled->message));
        return false;
      }
      const auto& completion = std::get<RequestFinished>(report).completion;
      // "Cancelled" only where the operation stopped with nothing done; one that goes on says so.
      if (const auto* cancelled = std::get_if<completion::Cancelled>(&completion); timed_out && cancelled) {
        const auto how = cancelled->goes_on ? door::TimedOut::GoesOn : door::TimedOut::Cancelled;
        return answer(fd, door::timed_out_answer(request.timeout_ms, how));
      }
      return answer(fd, door::completion_answer(completion));
    }
    switch (wait(fd, *mailbox, deadline)) {
      case Wake::Mail:
        continue;
      case Wake::TimedOut:
        if (timed_out) {
          (void)give_up();
          return answer(fd, door::timed_out_answer(request.timeout_ms, door::TimedOut::Unsettled));
        }
        timed_out = true;
        if (!running && withdraw()) {
          (void)mailbox->abandon();
          return answer(fd, door::timed_out_answer(request.timeout_ms, door::TimedOut::Withdrawn));
        }
        // Taken already: wait for how it really ends, which a cancel makes prompt.
        if (running) cancel(*running);
        deadline = Clock::now() + kSettleLimit;
        continue;
      case Wake::ClientGone:
        (void)give_up();
        return false;
      case Wake::Stopping: {
        // What the application said of the operation as it quit, when that arrived with the stop.
        std::string last_words = door::error_answer(kQuitting);
        for (auto& message : mailbox->take()) {
          const auto* unsettled = std::get_if<RequestUnsettled>(&std::get<RequestReport>(message));
          if (unsettled) last_words = door::error_answer(unsettled->message);
        }
        (void)give_up();
        answer_anyway(fd, last_words);
        return false;
      }
    }
  }
}

}  // namespace orvo_ui
