// The WebDAV check against scripted HTTPS servers on 127.0.0.1 with certificates of a throw-away CA.
#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <stop_token>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "account_probe/account_check.h"
#include "orvo_net_test/test_server.h"
#include "probe_test_support.h"

namespace {

using namespace account_probe_test;
using namespace std::chrono_literals;
using nlohmann::ordered_json;
using orvo_net_test::TestConnection;
using orvo_net_test::TestServer;
using settings::account_probe::AccountCheckOutcome;
using settings::account_probe::check_account_servers;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Secret = orvo_secret::SecretString;

// The one success sentence; the tests below compare whole outcomes with it.
const AccountCheckOutcome kAccepted = AccountCheckOutcome::success("Server accepted the signed-in DAV request");

// Answers every request with one fixed reply and keeps the requests, readable once stopped.
struct DavServer {
  // The handler captures this, so a DavServer must stay where it was built; requests is declared
  // before server, so it exists when the server starts and outlives it when the server, last
  // declared, is destroyed first.
  DavServer(const orvo_net_test::TestCertificate& certificate, std::string reply)
      : server(certificate, [this, reply](TestConnection& connection) {
          // Serves requests on one connection until read_http_request yields nothing, giving each
          // the same reply.
          while (auto request = connection.read_http_request()) {
            requests.push_back(*request);
            connection.write(reply);
          }
        }) {}
  // The URL uses localhost, the name the test certificates carry.
  std::string url(const std::string& path = "/remote.php/dav/") const {
    return "https://localhost:" + std::to_string(server.port()) + path;
  }
  std::vector<std::string> requests;
  TestServer server;
};

class WebDavCheck : public ::testing::Test {
 protected:
  WebDavCheck() : environment_(environment_trusting(ca_)) {}

  AccountCheckOutcome check(const std::string& type, const std::string& url, const char* password = "s3cret") {
    // webdav accounts keep their URL under base_url, the other types under server_url.
    const char* url_key = type == "webdav" ? "base_url" : "server_url";
    return check_account_servers(account(type, {{url_key, url}, {"username", "ada"}}), Secret(password), environment_);
  }

  orvo_net_test::TestCa ca_;
  orvo_net_test::TestCertificate localhost_ = ca_.issue({"localhost"}, {"127.0.0.1"});
  CheckEnvironment environment_;
};

TEST_F(WebDavCheck, SendsTheExactPropfindRequest) {
  // The reply is a minimal 207; the request must match byte for byte, with the body and its
  // 112-byte length as fixed in the propfind tests.
  DavServer dav(localhost_, "HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\nContent-Length: 9\r\n\r\n<x>ok</x>");
  EXPECT_EQ(check("nextcloud", dav.url()), kAccepted);
  dav.server.stop();
  ASSERT_EQ(dav.requests.size(), 1u);
  const std::string expected_head =
      "PROPFIND /remote.php/dav/ HTTP/1.1\r\n"
      "Host: localhost:" + std::to_string(dav.server.port()) + "\r\n"
      "Accept: */*\r\n"
      "Authorization: Basic YWRhOnMzY3JldA==\r\n"  // ada:s3cret
      "Depth: 0\r\n"
      "Content-Type: application/xml; charset=utf-8\r\n"
      "Content-Length: 112\r\n"
      "\r\n";
  const std::string expected_body =
      R"(<?xml version="1.0" encoding="utf-8"?><D:propfind xmlns:D="DAV:"><D:prop><D:resourcetype/></D:prop></D:propfind>)";
  EXPECT_EQ(dav.requests[0], expected_head + expected_body);
}

struct StatusCase {
  const char* status_line;
  AccountCheckOutcome expected;
};

TEST_F(WebDavCheck, TheStatusAloneDecides) {
  // Any 2xx is accepted, 401 alone gives the credential sentence, and every other status is
  // reported by its number.
  const StatusCase cases[] = {
      {"200 OK", kAccepted},
      {"207 Multi-Status", kAccepted},
      {"299 Odd", kAccepted},
      {"401 Unauthorized", AccountCheckOutcome::failure("server rejected the saved credential")},
      {"403 Forbidden", AccountCheckOutcome::failure("server returned HTTP 403")},
      {"301 Moved Permanently", AccountCheckOutcome::failure("server returned HTTP 301")},
      {"302 Found", AccountCheckOutcome::failure("server returned HTTP 302")},
      {"404 Not Found", AccountCheckOutcome::failure("server returned HTTP 404")},
      {"500 Internal Server Error", AccountCheckOutcome::failure("server returned HTTP 500")},
  };
  for (const auto& c : cases) {
    // Each reply carries Location and WWW-Authenticate, so following a redirect or answering the
    // challenge would show up as a second request.
    DavServer dav(localhost_, std::string("HTTP/1.1 ") + c.status_line +
                                  "\r\nLocation: /elsewhere/\r\nWWW-Authenticate: Basic realm=\"x\"\r\n"
                                  "Content-Length: 5\r\n\r\nhello");
    EXPECT_EQ(check("webdav", dav.url()), c.expected) << c.status_line;
    dav.server.stop();
    EXPECT_EQ(dav.requests.size(), 1u) << c.status_line << ": a redirect or a challenge is never followed";
  }
}

TEST_F(WebDavCheck, AnEmptyPasswordStillSendsTheRequest) {
  DavServer dav(localhost_, "HTTP/1.1 207 Multi-Status\r\nContent-Length: 0\r\n\r\n");
  // An empty password still yields a Basic header with the user name and a colon.
  EXPECT_EQ(check("caldav", dav.url("/cal/"), ""), kAccepted);
  dav.server.stop();
  ASSERT_EQ(dav.requests.size(), 1u);
  EXPECT_THAT(dav.requests[0], HasSubstr("\r\nAuthorization: Basic YWRhOg==\r\n"));  // ada:
}

TEST_F(WebDavCheck, TransportFailuresCarryTheLibraryText) {
  // A transport failure gives a fixed prefix followed by the HTTP library's own text, so only
  // fragments of that text are checked.
  const auto refused = check("webdav", "https://127.0.0.1:" + std::to_string(orvo_net_test::closed_port()) + "/");
  EXPECT_FALSE(refused.succeeded());
  EXPECT_THAT(refused.message, StartsWith("connection failed: "));
  EXPECT_THAT(refused.message, HasSubstr("onnect"));

  const orvo_net_test::TestCa stranger;
  // This certificate lists no addresses, only the name, and it comes from a CA the check does not
  // trust.
  DavServer untrusted(stranger.issue({"localhost"}, {}), "HTTP/1.1 207 Multi-Status\r\nContent-Length: 0\r\n\r\n");
  const auto outcome = check("webdav", untrusted.url());
  EXPECT_THAT(outcome.message, StartsWith("connection failed: "));
  EXPECT_THAT(outcome.message, HasSubstr("certificate"));

  DavServer misnamed(ca_.issue({"dav.elsewhere.example"}, {}), "HTTP/1.1 207 Multi-Status\r\nContent-Length: 0\r\n\r\n");
  EXPECT_THAT(check("webdav", misnamed.url()).message, StartsWith("connection failed: "));
  untrusted.server.stop();
  misnamed.server.stop();
  EXPECT_TRUE(untrusted.requests.empty() && misnamed.requests.empty());  // the credential never left
}

TEST_F(WebDavCheck, ASilentServerRunsIntoTheRequestLimit) {
  // The server accepts TLS but never answers, so the request limit ends the check.
  environment_.limits.http_request = 300ms;
  TestServer silent(localhost_, [](TestConnection& connection) { connection.wait_for_hangup(); });
  const auto outcome = check("webdav", "https://localhost:" + std::to_string(silent.port()) + "/");
  EXPECT_THAT(outcome.message, StartsWith("connection failed: "));
  EXPECT_THAT(outcome.message, HasSubstr("timed out"));
}

TEST_F(WebDavCheck, AnUnansweredConnectionRunsIntoTheConnectLimit) {
  environment_.limits.http_connect = 300ms;
  const orvo_net_test::UnansweredPort unanswered;
  const auto start = std::chrono::steady_clock::now();
  const auto outcome = check("webdav", "https://127.0.0.1:" + std::to_string(unanswered.port()) + "/");
  EXPECT_THAT(outcome.message, StartsWith("connection failed: "));
  EXPECT_THAT(outcome.message, ::testing::ContainsRegex("[Tt]ime"));
  // Finishing well under 2 s shows the 300 ms connect limit ended the attempt.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(WebDavCheck, AStopEndsTheCheckLongBeforeItsLimit) {
  // The outcome says the request was stopped, which one past its limit never says; and the check ends
  // before its limit can have passed, however long a busy machine took to get there. The check run
  // as the worker runs it keeps the 8 s limits of every check; the other is given a minute.
  constexpr std::chrono::milliseconds kLongLimit = 60s;
  // The stretched limits apply only to the environment case; the scope case runs with the default
  // limits.
  environment_.limits.http_request = kLongLimit;
  environment_.limits.http_connect = kLongLimit;
  // Checks the elapsed time inside and returns the outcome: below the shorter default limit for
  // the scope case, below the stretched limit otherwise.
  const auto stopped_after_a_moment = [&](std::uint16_t port, bool through_scope) {
    std::stop_source source;
    std::jthread stopper([&] {
      std::this_thread::sleep_for(200ms);
      source.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    const auto dav = account("webdav", {{"base_url", "https://localhost:" + std::to_string(port) + "/"}, {"username", "ada"}});
    AccountCheckOutcome outcome;
    if (through_scope) {
      // As the worker runs the shared handle: the stop reaches the two-argument check.
      const settings::account_probe::CheckStopScope scope(source.get_token());
      outcome = check_account_servers(dav, Secret("s3cret"));
    } else {
      CheckEnvironment environment = environment_;
      environment.stop = source.get_token();
      outcome = check_account_servers(dav, Secret("s3cret"), environment);
    }
    const settings::account_probe::CheckLimits defaults;
    EXPECT_LT(std::chrono::steady_clock::now() - started,
              through_scope ? std::min(defaults.http_request, defaults.http_connect) : kLongLimit);
    return outcome;
  };
  const auto stopped = AccountCheckOutcome::failure("connection failed: request was stopped");
  // With this server the stop arrives during the TLS handshake; with the next one it arrives while
  // waiting for the answer to a request already sent.
  TestServer never_tls([](TestConnection& connection) { connection.wait_for_hangup(); });
  EXPECT_EQ(stopped_after_a_moment(never_tls.port(), true), stopped);
  std::vector<std::string> requests;
  TestServer silent_after_request(localhost_, [&requests](TestConnection& connection) {
    if (auto request = connection.read_http_request()) requests.push_back(*request);
    connection.wait_for_hangup();
  });
  EXPECT_EQ(stopped_after_a_moment(silent_after_request.port(), false), stopped);
  silent_after_request.stop();
  // A single recorded request shows the stop came after the request went out, and that the check
  // did not retry it.
  EXPECT_EQ(requests.size(), 1u);
}

TEST_F(WebDavCheck, NoUsableRootsMeansNoClient) {
  // A root source with no roots makes client setup fail, and the outcome names the client, not the
  // connection.
  environment_.trusted_roots = [] { return orvo_net::TrustedRoots{}; };
  EXPECT_EQ(check("webdav", "https://localhost:1/"),
            AccountCheckOutcome::failure("could not initialize the secure HTTP client"));
}

TEST_F(WebDavCheck, ConcurrentChecksAreIndependent) {
  DavServer accepted(localhost_, "HTTP/1.1 207 Multi-Status\r\nContent-Length: 0\r\n\r\n");
  DavServer rejected(localhost_, "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n");
  // The two checks run on separate threads against different servers, and each gets its own result
  // with no state crossing between them.
  auto first = std::async(std::launch::async, [&] { return check("webdav", accepted.url()); });
  auto second = std::async(std::launch::async, [&] { return check("caldav", rejected.url()); });
  EXPECT_EQ(first.get(), kAccepted);
  EXPECT_EQ(second.get(), AccountCheckOutcome::failure("server rejected the saved credential"));
}

}  // namespace
