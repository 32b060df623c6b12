/*
 * Talks to the xdg desktop portal over the session bus, with a fresh connection per call.
 * FileChooser::open predicts the Request object path from the connection's unique name and a new
 * token. It watches that path's Response signal before calling OpenFile, and watches again if the
 * portal answers with another path. It then waits, maps the response code to files, cancellation
 * or failure, and turns each file URI into a local path where it can. OpenUri::open only sends the
 * request and counts the portal's handle reply as success.
 */
#include "orvo_portal/portal.h"

#include <atomic>
#include <random>

#include <fmt/format.h>

#include "orvo_dbus/connection.h"

namespace runtime_portal_xdg {
namespace {

using orvo_dbus::Target;

constexpr const char* kService = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kFileChooser = "org.freedesktop.portal.FileChooser";
constexpr const char* kOpenUri = "org.freedesktop.portal.OpenURI";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
const Target kPortal{kService, kPath};

// NotRunning keeps the bus library's wording, and a timeout gets a fixed sentence. Anything else
// passes on the bus error's own text, so a portal's "No file chooser here" reaches the caller
// unchanged.
PortalError describe(const orvo_dbus::Error& error) {
  using orvo_runtime::FailureKind;
  const auto failure = error.failure("the desktop portal");
  if (failure.kind == FailureKind::NotRunning) return PortalError{failure.text, failure.kind, failure.subject};
  if (failure.kind == FailureKind::TimedOut) {
    return PortalError{"the desktop portal did not answer in time", failure.kind, "the desktop portal"};
  }
  return PortalError{error.text(), failure.kind, failure.subject};
}

// A token unique to this request, so that its answer is told apart from others'.
std::string new_token() {
  // The counter differs on every call in the process, so two tokens stay distinct even if
  // random_device repeats a value; a token looks like "orvo_<random>_0".
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  return fmt::format("orvo_{}_{}", random(), counter.fetch_add(1));
}

// Where the portal puts the request object: the caller's unique name without ":" and with "." as "_".
std::string request_path(std::string unique_name, const std::string& token) {
  // For example ":1.42" becomes "1_42", giving
  // "/org/freedesktop/portal/desktop/request/1_42/<token>".
  if (unique_name.starts_with(':')) unique_name.erase(0, 1);
  for (char& c : unique_name) {
    if (c == '.') c = '_';
  }
  return fmt::format("{}/request/{}/{}", kPath, unique_name, token);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // -1 marks a character that is not a hex digit.
  return -1;
}

}  // namespace

std::optional<std::string> local_path(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (!uri.starts_with(kScheme)) return std::nullopt;
  uri.remove_prefix(kScheme.size());
  if (uri.starts_with("localhost/")) uri.remove_prefix(std::string_view("localhost").size());
  if (!uri.starts_with('/')) return std::nullopt;
  std::string path;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    // A path never holds a NUL byte, written out or escaped: a program handed one would see a
    // shorter path than the one shown.
    if (uri[i] == '\0') return std::nullopt;
    if (uri[i] != '%') {
      path += uri[i];
      continue;
    }
    // A '%' needs two more characters: "%2" at the end fails here.
    if (i + 2 >= uri.size()) return std::nullopt;
    const int high = hex_value(uri[i + 1]);
    const int low = hex_value(uri[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // For example "%2B" gives 2 * 16 + 11 = 43, which is '+'.
    const char decoded = static_cast<char>(high * 16 + low);
    if (decoded == '\0') return std::nullopt;
    path += decoded;
    // Steps over the two hex digits just used.
    i += 2;
  }
  return path;
}

std::expected<std::vector<ChosenFile>, PortalError> FileChooser::open(std::string_view title,
                                                                     std::chrono::milliseconds timeout) {
  auto bus = orvo_dbus::Connection::open(orvo_dbus::Bus::Session);
  if (!bus) return std::unexpected(describe(bus.error()));
  auto name = bus->unique_name();
  if (!name) return std::unexpected(describe(name.error()));
  const std::string token = new_token();
  const std::string expected_path = request_path(*name, token);
  // Overwritten by the signal; the readable flag, not this value, tells whether an answer came.
  std::uint32_t response = 2;
  orvo_dbus::Properties results;
  bool readable = false;
  // Runs when Response arrives and fills the captured locals; readable is set only after both
  // values were extracted.
  const auto read = [&](sdbus::Message& message) {
    message >> response >> results;
    readable = true;
  };
  // Watched before the call: the answer may come before the call's own reply.
  auto watch = bus->watch_signal(expected_path, kRequest, "Response", read);
  if (!watch) return std::unexpected(describe(watch.error()));

  // handle_token makes the portal place the Request at expected_path; the empty first argument is
  // the parent window.
  const orvo_dbus::Properties options{{"handle_token", sdbus::Variant(token)}, {"modal", sdbus::Variant(true)}};
  auto reply = bus->call<sdbus::ObjectPath>(kPortal, kFileChooser, "OpenFile", orvo_dbus::kDefaultTimeout,
                                            std::string(), std::string(title), options);
  if (!reply) return std::unexpected(describe(reply.error()));
  const std::string handle = std::get<0>(*reply);
  if (handle != expected_path) {
    // An older portal chose its own path.
    auto other = bus->watch_signal(handle, kRequest, "Response", read);
    if (!other) return std::unexpected(describe(other.error()));
    // Replaces the first watch, so only the path the portal named is waited on.
    watch = std::move(other);
  }

  // An error here covers the timeout, which describe turns into its fixed sentence.
  auto answered = watch->wait(timeout);
  if (!answered) return std::unexpected(describe(answered.error()));
  if (!readable) return std::unexpected(PortalError{.text = "the desktop portal sent an unreadable answer", .kind = orvo_runtime::FailureKind::Other, .subject = {}});
  // Response 1 is a cancel, answered as an empty list; any value other than 0 or 1 is a failure.
  if (response == 1) return std::vector<ChosenFile>{};
  if (response != 0) return std::unexpected(PortalError{.text = "the desktop portal could not show the file chooser", .kind = orvo_runtime::FailureKind::Other, .subject = {}});
  std::vector<ChosenFile> chosen;
  // A success without "uris" also gives an empty list. Every URI is kept, but only local file
  // addresses get a path.
  for (auto& uri : orvo_dbus::get<std::vector<std::string>>(results, "uris").value_or(std::vector<std::string>{})) {
    chosen.push_back(ChosenFile{uri, local_path(uri)});
  }
  return chosen;
}

std::expected<void, PortalError> OpenUri::open(std::string_view uri) {
  auto bus = orvo_dbus::Connection::open(orvo_dbus::Bus::Session);
  if (!bus) return std::unexpected(describe(bus.error()));
  // No Response is watched: the call returns once the portal hands back its request handle.
  const orvo_dbus::Properties options{{"handle_token", sdbus::Variant(new_token())}};
  auto reply = bus->call<sdbus::ObjectPath>(kPortal, kOpenUri, "OpenURI", orvo_dbus::kDefaultTimeout, std::string(),
                                            std::string(uri), options);
  if (!reply) return std::unexpected(describe(reply.error()));
  return {};
}

}  // namespace runtime_portal_xdg
