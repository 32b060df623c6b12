/*
 * Runs a small IPP-over-HTTP print server on a loopback port, so tests can drive the CUPS client
 * against printers, a default printer and jobs held in memory. start binds a kernel-chosen
 * loopback port, starts a jthread running serve, and points this process's CUPS client at that
 * port. serve accepts one connection at a time. handle_connection splits the stream into HTTP
 * requests by the header end and Content-Length, and hands each body to answer, which parses it,
 * builds an IPP response and serialises it. Operations that would change state are only recorded
 * into changes_, and refuse lets a test force the status of any operation. changes_ and refusals_
 * are shared with the serving thread under mutex_.
 */
#include "ipp_stand_in.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <cups/cups.h>

namespace os_actions_testing {
namespace {

// Cursor over a string for ippReadIO. It holds a reference, so the string must outlive the whole
// read.
struct Reader {
  const std::string& data;
  std::size_t position = 0;
};

// Copies at most length bytes from the cursor and advances it. Once the data is used up it returns
// 0, which ippReadIO takes as end of input; a 10-byte body read with length 4096 gives 10, then 0.
ssize_t read_from(void* context, ipp_uchar_t* buffer, size_t length) {
  auto* reader = static_cast<Reader*>(context);
  const std::size_t n = std::min(length, reader->data.size() - reader->position);
  std::memcpy(buffer, reader->data.data() + reader->position, n);
  reader->position += n;
  return static_cast<ssize_t>(n);
}

// Appends every byte and always reports the full length, so ippWriteIO never sees a short or
// failed write.
ssize_t write_to(void* context, ipp_uchar_t* buffer, size_t length) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(buffer), length);
  return static_cast<ssize_t>(length);
}

// ippAddStrings takes an array of C strings. Here they point into the strings of values, so values
// must stay alive through the call.
void add_keywords(ipp_t* ipp, ipp_tag_t group, const char* name, const std::vector<std::string>& values) {
  std::vector<const char*> pointers;
  for (const auto& v : values) pointers.push_back(v.c_str());
  ippAddStrings(ipp, group, IPP_TAG_KEYWORD, name, static_cast<int>(pointers.size()), nullptr, pointers.data());
}

// send may accept only part of the data, so this loops until all of it is written. MSG_NOSIGNAL
// makes a closed peer give an error return instead of raising SIGPIPE; a return of zero or less
// ends the loop with false.
bool send_all(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

std::string lower(std::string text) {
  // Each byte goes through unsigned char so that bytes above 127 never reach tolower as negative
  // values.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Flattens a request into its operation code and a map from attribute name to value text. Several
// values are joined with commas, so integers 3 and 5 give "3,5". Integers and enums become decimal
// text, booleans become true or false, and other values are read as strings; a value with no
// string form adds nothing.
RecordedRequest record(ipp_t* request) {
  RecordedRequest recorded{static_cast<int>(ippGetOperation(request)), {}};
  for (ipp_attribute_t* attr = ippFirstAttribute(request); attr != nullptr; attr = ippNextAttribute(request)) {
    const char* name = ippGetName(attr);
    // Nameless attributes, such as group separators, are skipped.
    if (name == nullptr) continue;
    std::string values;
    for (int i = 0; i < ippGetCount(attr); ++i) {
      if (i > 0) values += ",";
      const ipp_tag_t tag = ippGetValueTag(attr);
      if (tag == IPP_TAG_INTEGER || tag == IPP_TAG_ENUM) values += std::to_string(ippGetInteger(attr, i));
      else if (tag == IPP_TAG_BOOLEAN) values += ippGetBoolean(attr, i) ? "true" : "false";
      else if (const char* text = ippGetString(attr, i, nullptr)) values += text;
    }
    // A name seen twice keeps only the values of its last occurrence.
    recorded.attributes[name] = values;
  }
  return recorded;
}

void add_printer(ipp_t* response, const FakePrinter& p) {
  ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, p.name.c_str());
  const std::string uri = "ipp://localhost/printers/" + p.name;
  ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_URI, "printer-uri-supported", nullptr, uri.c_str());
  ippAddInteger(response, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", p.state);
  add_keywords(response, IPP_TAG_PRINTER, "printer-state-reasons", p.reasons);
  ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-state-message", nullptr, p.message.c_str());
  ippAddBoolean(response, IPP_TAG_PRINTER, "printer-is-accepting-jobs", p.accepting ? 1 : 0);
  // Marker attributes are written only when there are markers. Names and levels are filled in the
  // same order, so index i of one pairs with index i of the other.
  if (p.markers && !p.markers->empty()) {
    std::vector<const char*> names;
    std::vector<int> levels;
    for (const auto& [name, level] : *p.markers) {
      names.push_back(name.c_str());
      levels.push_back(level);
    }
    ippAddStrings(response, IPP_TAG_PRINTER, IPP_TAG_NAME, "marker-names", static_cast<int>(names.size()), nullptr,
                  names.data());
    ippAddIntegers(response, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "marker-levels", static_cast<int>(levels.size()),
                   levels.data());
  }
}

}  // namespace

std::vector<RecordedRequest> IppStandIn::changes() const {
  // Returns a copy taken under the lock, so a test can read while the serving thread appends.
  std::lock_guard lock(mutex_);
  return changes_;
}

void IppStandIn::refuse(int operation, int status, std::string message) {
  std::lock_guard lock(mutex_);
  // A later refusal for the same operation replaces the earlier one. It applies to every later
  // request of that operation.
  refusals_[operation] = {status, std::move(message)};
}

// The environment is process-wide and overwritten, so every later CUPS lookup in this process goes
// to the given server.
void use_print_server(const std::string& server) {
  ::setenv("CUPS_SERVER", server.c_str(), 1);
  cupsSetServer(nullptr);  // forget the server this thread looked up before
}

std::expected<std::unique_ptr<IppStandIn>, std::string> IppStandIn::start(std::vector<FakePrinter> printers,
                                                                         std::optional<std::string> default_printer,
                                                                         std::vector<FakeJob> jobs) {
  // The fields below are filled before the thread starts and are not changed afterwards, which is
  // why answer reads them without the lock.
  std::unique_ptr<IppStandIn> server(new IppStandIn);
  server->printers_ = std::move(printers);
  server->default_printer_ = std::move(default_printer);
  server->jobs_ = std::move(jobs);
  // SOCK_CLOEXEC keeps the listening socket out of any child process the test starts.
  server->listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (server->listener_ < 0) return std::unexpected("no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The zero-initialised port asks the kernel for a free port, which getsockname reads back below.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(server->listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(server->listener_, 8) != 0) {
    return std::unexpected(std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno));
  }
  socklen_t length = sizeof address;
  ::getsockname(server->listener_, reinterpret_cast<sockaddr*>(&address), &length);
  server->port_ = ntohs(address.sin_port);
  // The thread gets a raw pointer. The destructor stops and joins the thread before the object
  // goes away, so the pointer outlives every use.
  server->thread_ = std::jthread([raw = server.get()](std::stop_token stop) { raw->serve(stop); });
  // A client that connects before the thread first polls waits in the listen backlog.
  use_print_server("127.0.0.1:" + std::to_string(server->port_));
  return server;
}

IppStandIn::~IppStandIn() {
  // The thread is stopped and joined before the listener is closed, so serve never polls a
  // descriptor that is already closed.
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
}

// The 50 ms poll bounds how long a stop request waits to be seen. Connections are served one after
// another, so a second client waits until the first closes.
void IppStandIn::serve(std::stop_token stop) {
  while (!stop.stop_requested()) {
    pollfd fd{listener_, POLLIN, 0};
    if (::poll(&fd, 1, 50) <= 0) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    handle_connection(client, stop);
    ::close(client);
  }
}

// Serves requests on one kept-alive connection. buffer carries bytes received past one request
// over into the next.
void IppStandIn::handle_connection(int fd, std::stop_token stop) {
  std::string buffer;
  while (!stop.stop_requested()) {
    // Headers.
    std::size_t end = std::string::npos;
    // Reads until the blank line that ends the headers. The 50 ms poll lets a stop request end the
    // wait.
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) {
        if (stop.stop_requested()) return;
        continue;
      }
      char chunk[4096];
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      // A closed peer or a receive error ends the connection; serve then closes the descriptor.
      if (n <= 0) return;
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
    // Lowercased so that the header lookups below match whatever case the client used.
    const std::string headers = lower(buffer.substr(0, end));
    // The extra 4 drops the blank-line terminator itself.
    buffer.erase(0, end + 4);
    std::size_t content_length = 0;
    if (const auto at = headers.find("content-length:"); at != std::string::npos) {
      // 15 is the length of "content-length:", and strtoul skips the spaces after it, so
      // "content-length: 120" gives 120. A missing header leaves 0 and an empty body.
      content_length = std::strtoul(headers.c_str() + at + 15, nullptr, 10);
    }
    // A client that sends this header waits for the interim reply before sending its body, so the
    // body read below would otherwise stall.
    if (headers.find("expect: 100-continue") != std::string::npos &&
        !send_all(fd, "HTTP/1.1 100 Continue\r\n\r\n")) {
      return;
    }
    while (buffer.size() < content_length) {
      char chunk[4096];
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return;
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
    // Only content_length bytes form this request; anything after them stays buffered for the next
    // one.
    const std::string body = answer(buffer.substr(0, content_length));
    buffer.erase(0, content_length);
    // The HTTP status is always 200; the IPP status travels inside the body.
    const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\n\r\n" + body;
    if (!send_all(fd, response)) return;
  }
}

std::string IppStandIn::answer(const std::string& body) {
  ipp_t* request = ippNew();
  Reader reader{body};
  ippReadIO(&reader, read_from, 1, nullptr, request);
  // ippNewResponse builds the response from the request, so it answers with the request's id.
  ipp_t* response = ippNewResponse(request);
  const int operation = static_cast<int>(ippGetOperation(request));
  // The refusal is copied out under the lock, so the switch runs unlocked except where it appends
  // to changes_.
  std::optional<std::pair<int, std::string>> refusal;
  {
    std::lock_guard lock(mutex_);
    if (auto found = refusals_.find(operation); found != refusals_.end()) refusal = found->second;
  }
  switch (operation) {
    // A separator goes between printers, never before the first, so each printer forms its own
    // group. With no printers, the response carries only its operation attributes.
    case IPP_OP_CUPS_GET_PRINTERS: {
      bool first = true;
      for (const auto& p : printers_) {
        if (!first) ippAddSeparator(response);
        first = false;
        add_printer(response, p);
      }
      break;
    }
    case IPP_OP_GET_PRINTER_ATTRIBUTES: {
      ipp_attribute_t* uri = ippFindAttribute(request, "printer-uri", IPP_TAG_URI);
      const std::string wanted = uri ? std::string(ippGetString(uri, 0, nullptr)) : std::string();
      const auto found = std::find_if(printers_.begin(), printers_.end(), [&](const FakePrinter& p) {
        return wanted.size() > p.name.size() && wanted.ends_with("/" + p.name);
      });
      if (found == printers_.end()) ippSetStatusCode(response, IPP_STATUS_ERROR_NOT_FOUND);
      else add_printer(response, *found);
      break;
    }
    // Nothing is applied. The request is recorded so that tests can check what was asked, and the
    // status stays successful unless a refusal sets it.
    case IPP_OP_PAUSE_PRINTER:
    case IPP_OP_RESUME_PRINTER:
    case IPP_OP_CUPS_DELETE_PRINTER:
    case IPP_OP_CUPS_ADD_MODIFY_PRINTER:
    case IPP_OP_CANCEL_JOB:
    case IPP_OP_RESTART_JOB: {
      std::lock_guard lock(mutex_);
      changes_.push_back(record(request));
      break;
    }
    case IPP_OP_CUPS_GET_DEFAULT:
      if (default_printer_) {
        ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, default_printer_->c_str());
      } else {
        ippSetStatusCode(response, IPP_STATUS_ERROR_NOT_FOUND);
      }
      break;
    // Jobs are separated the same way as printers. job-impressions and job-impressions-completed
    // are left out when negative, and time-at-completed when zero; job-k-octets is always sent.
    case IPP_OP_GET_JOBS: {
      bool first = true;
      for (const auto& j : jobs_) {
        if (!first) ippAddSeparator(response);
        first = false;
        ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", j.id);
        ippAddString(response, IPP_TAG_JOB, IPP_TAG_NAME, "job-name", nullptr, j.name.c_str());
        ippAddString(response, IPP_TAG_JOB, IPP_TAG_NAME, "job-originating-user-name", nullptr, j.user.c_str());
        const std::string uri = "ipp://localhost/printers/" + j.printer;
        ippAddString(response, IPP_TAG_JOB, IPP_TAG_URI, "job-printer-uri", nullptr, uri.c_str());
        ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", j.state);
        add_keywords(response, IPP_TAG_JOB, "job-state-reasons", j.reasons);
        if (j.impressions >= 0) ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-impressions", j.impressions);
        if (j.completed >= 0) {
          ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-impressions-completed", j.completed);
        }
        ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-k-octets", j.k_octets);
        if (j.completed_at != 0) {
          ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "time-at-completed", static_cast<int>(j.completed_at));
        }
      }
      break;
    }
    default:
      ippSetStatusCode(response, IPP_STATUS_ERROR_OPERATION_NOT_SUPPORTED);
  }
  // Applied after the switch, so it overrides any status set above while keeping the attributes
  // the case added. Refused changes are still recorded.
  if (refusal) {
    ippSetStatusCode(response, static_cast<ipp_status_t>(refusal->first));
    ippAddString(response, IPP_TAG_OPERATION, IPP_TAG_TEXT, "status-message", nullptr, refusal->second.c_str());
  }
  std::string out;
  // Resetting to idle makes ippWriteIO start from the message header. It is called repeatedly
  // until it reports the data state, meaning the whole message is written into out.
  ippSetState(response, IPP_STATE_IDLE);
  while (ippWriteIO(&out, write_to, 1, nullptr, response) != IPP_STATE_DATA) {
  }
  ippDelete(request);
  ippDelete(response);
  return out;
}

}  // namespace os_actions_testing
