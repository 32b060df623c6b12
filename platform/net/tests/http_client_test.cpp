#include <chrono>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "orvo_net/http.h"
#include "orvo_net_test/test_server.h"

namespace {

using namespace std::chrono_literals;
using orvo_net_test::TestConnection;
using orvo_net_test::TestServer;
using ::testing::HasSubstr;

class HttpClientTest : public ::testing::Test {
 protected:
  orvo_net::TrustedRoots roots() const { return orvo_net::TrustedRoots::from_pem(ca_.certificate_pem()); }
  std::string url(const TestServer& server, const std::string& path = "/") const {
    return "https://localhost:" + std::to_string(server.port()) + path;
  }
  orvo_net::http::Client client(bool follow_redirects = false) const {
    auto built = orvo_net::http::blocking_client(roots())
                     .timeout(5s)
                     .connect_timeout(5s)
                     .follow_redirects(follow_redirects)
                     .build();
    EXPECT_TRUE(built) << built.error().text;
    return *built;
  }

  orvo_net_test::TestCa ca_;
  orvo_net_test::TestCertificate localhost_ = ca_.issue({"localhost"}, {"127.0.0.1"});
};

// Answers every request on a connection with the reply chosen for its request line.
TestServer::Handler replying(std::function<std::string(const std::string& request)> reply,
                             std::vector<std::string>* requests = nullptr, std::mutex* guard = nullptr) {
  return [=](TestConnection& connection) {
    while (auto request = connection.read_http_request()) {
      if (requests != nullptr) {
        const std::lock_guard lock(*guard);
        requests->push_back(*request);
      }
      connection.write(reply(*request));
    }
  };
}

TEST_F(HttpClientTest, SendsMethodHeadersAuthorizationAndBody) {
  std::vector<std::string> requests;
  std::mutex guard;
  TestServer server(localhost_, replying([](const std::string&) { return "HTTP/1.1 207 Multi-Status\r\nContent-Length: 0\r\n\r\n"; },
                                         &requests, &guard));
  const auto reply = client()
                         .request("PROPFIND", url(server, "/dav/"))
                         .basic_auth("Aladdin", orvo_secret::SecretString("open sesame"))
                         .header("Depth", "0")
                         .body("<x/>")
                         .send();
  ASSERT_TRUE(reply) << reply.error().text;
  EXPECT_EQ(reply->status, 207);
  server.stop();
  ASSERT_EQ(requests.size(), 1u);
  const std::string& request = requests[0];
  EXPECT_TRUE(request.starts_with("PROPFIND /dav/ HTTP/1.1\r\n")) << request;
  EXPECT_THAT(request, HasSubstr("\r\nAuthorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\nDepth: 0\r\n"));
  EXPECT_THAT(request, HasSubstr("\r\nContent-Length: 4\r\n"));
  EXPECT_THAT(request, ::testing::Not(HasSubstr("User-Agent")));
  EXPECT_TRUE(request.ends_with("\r\n\r\n<x/>"));
}

TEST_F(HttpClientTest, BasicAuthorizationEncodesEveryPaddingLength) {
  const std::pair<const char*, const char*> cases[][1] = {
      {{"a", "YTo="}}, {{"ab", "YWI6"}}, {{"abc", "YWJjOg=="}}, {{"", "Og=="}}};
  std::vector<std::string> requests;
  std::mutex guard;
  TestServer server(localhost_, replying([](const std::string&) { return "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"; },
                                         &requests, &guard));
  for (const auto& c : cases) {
    ASSERT_TRUE(client().request("GET", url(server)).basic_auth(c[0].first, orvo_secret::SecretString()).send());
  }
  server.stop();
  ASSERT_EQ(requests.size(), std::size(cases));
  for (std::size_t i = 0; i < requests.size(); ++i) {
    EXPECT_THAT(requests[i], HasSubstr(std::string("Authorization: Basic ") + cases[i][0].second + "\r\n"));
  }
}

TEST_F(HttpClientTest, RedirectsAreFollowedOnlyWhenAsked) {
  TestServer server(localhost_, replying([](const std::string& request) -> std::string {
    if (request.starts_with("GET /old ")) return "HTTP/1.1 301 Moved Permanently\r\nLocation: /new\r\nContent-Length: 0\r\n\r\n";
    return "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
  }));
  const auto kept = client(false).request("GET", url(server, "/old")).send();
  ASSERT_TRUE(kept) << kept.error().text;
  EXPECT_EQ(kept->status, 301);
  const auto followed = client(true).request("GET", url(server, "/old")).send();
  ASSERT_TRUE(followed) << followed.error().text;
  EXPECT_EQ(followed->status, 200);
}

TEST_F(HttpClientTest, TheBodyIsNeverWaitedFor) {
  // A reply announcing a huge body that never comes: the status is known from the head alone.
  TestServer server(localhost_, [](TestConnection& connection) {
    connection.read_http_request();
    connection.write("HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\nfirst bytes");
    connection.wait_for_hangup();
  });
  const auto start = std::chrono::steady_clock::now();
  const auto reply = client().request("GET", url(server)).send();
  ASSERT_TRUE(reply) << reply.error().text;
  EXPECT_EQ(reply->status, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST_F(HttpClientTest, AConnectionDroppedAfterTheHeadStillGivesTheStatus) {
  // A head announcing a body, then the end of the connection: the status is all that counts.
  TestServer server(localhost_, [](TestConnection& connection) {
    connection.read_http_request();
    connection.write("HTTP/1.1 401 Unauthorized\r\nContent-Length: 500\r\n\r\n");
  });
  const auto reply = client().request("PROPFIND", url(server)).body("<x/>").send();
  ASSERT_TRUE(reply) << reply.error().text;
  EXPECT_EQ(reply->status, 401);
}

TEST_F(HttpClientTest, UntrustedOrMisnamedServersAreRefused) {
  const orvo_net_test::TestCa other_ca;
  TestServer unknown_ca(other_ca.issue({"localhost"}, {}), replying([](const std::string&) {
                          return "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
                        }));
  const auto untrusted = client().request("GET", url(unknown_ca)).send();
  ASSERT_FALSE(untrusted);
  EXPECT_THAT(untrusted.error().text, HasSubstr("certificate"));

  TestServer misnamed(ca_.issue({"elsewhere.example"}, {}), replying([](const std::string&) {
                        return "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
                      }));
  const auto wrong_name = client().request("GET", url(misnamed)).send();
  ASSERT_FALSE(wrong_name);
  EXPECT_THAT(wrong_name.error().text, HasSubstr("localhost"));
}

TEST_F(HttpClientTest, TheRequestLimitEndsASilentServer) {
  TestServer silent(localhost_, [](TestConnection& connection) { connection.wait_for_hangup(); });
  auto built = orvo_net::http::blocking_client(roots()).timeout(300ms).build();
  ASSERT_TRUE(built);
  const auto reply = built->request("GET", url(silent)).send();
  ASSERT_FALSE(reply);
  EXPECT_THAT(reply.error().text, HasSubstr("timed out"));
}

TEST_F(HttpClientTest, AStopEndsTheRequestLongBeforeItsLimit) {
  TestServer server(localhost_, [](TestConnection& connection) {
    if (connection.read_http_request()) connection.write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  });
  std::stop_source unused;
  const auto answered = client().request("GET", url(server)).stop_token(unused.get_token()).send();
  ASSERT_TRUE(answered) << answered.error().text;
  EXPECT_EQ(answered->status, 200);

  // Waiting for the answer to a request, and for a handshake that never comes.
  TestServer silent(localhost_, [](TestConnection& connection) {
    connection.read_http_request();
    connection.wait_for_hangup();
  });
  TestServer not_tls([](TestConnection& connection) { connection.wait_for_hangup(); });
  for (const TestServer* peer : {&silent, &not_tls}) {
    std::stop_source source;
    std::jthread stopper([&] {
      std::this_thread::sleep_for(200ms);
      source.request_stop();
    });
    const auto start = std::chrono::steady_clock::now();
    const auto reply = client().request("GET", url(*peer)).stop_token(source.get_token()).send();
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().text, orvo_net::http::kStoppedText);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
  }
}

TEST_F(HttpClientTest, AClientWithoutUsableRootsIsNotBuilt) {
  EXPECT_FALSE(orvo_net::http::blocking_client(orvo_net::TrustedRoots{}).build());
}

}  // namespace
