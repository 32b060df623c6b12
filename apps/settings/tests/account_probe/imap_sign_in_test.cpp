// The IMAP sign-in against scripted servers on 127.0.0.1 with certificates of a throw-away CA.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "account_probe/account_check.h"
#include "account_probe/imap_sign_in.h"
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
using Secret = orvo_secret::SecretString;
using Clock = std::chrono::steady_clock;

const AccountCheckOutcome kSignedIn = AccountCheckOutcome::success("IMAP sign-in succeeded");
const AccountCheckOutcome kBadGreeting = AccountCheckOutcome::failure("server did not provide a valid IMAP greeting");
const AccountCheckOutcome kClosed = AccountCheckOutcome::failure("IMAP server closed the connection unexpectedly");
const AccountCheckOutcome kRejected = AccountCheckOutcome::failure("IMAP server rejected the saved credential");
// This sentence also ends a TLS handshake that runs past its limit, as the handshake test below
// shows, not only a login answer that never comes.
const AccountCheckOutcome kNoAnswer = AccountCheckOutcome::failure("IMAP server did not answer before the timeout");
const AccountCheckOutcome kNoTls = AccountCheckOutcome::failure("could not establish the secure IMAP connection");

// What one scripted IMAP server does. An absent reply means: stay silent until the client hangs up.
struct ImapScript {
  // The defaults make a well-behaved server: a greeting, a tagged OK for the client's A1 LOGIN,
  // and an untagged BYE followed by the tagged OK for A2 LOGOUT.
  std::optional<std::string> greeting = "* OK [CAPABILITY IMAP4rev1] ready\r\n";
  std::optional<std::string> login_reply = "A1 OK LOGIN completed\r\n";
  std::optional<std::string> logout_reply = "* BYE logging out\r\nA2 OK LOGOUT completed\r\n";
  // Each close flag makes the handler return at that point without replying, and the tests expect
  // the client to see that as a closed connection.
  bool close_after_greeting = false;
  bool close_after_login = false;
};

// The lines the server received, readable once the server has stopped.
struct Transcript {
  std::vector<std::string> lines;
};

// Builds the handler that plays one ImapScript: greeting, read LOGIN, reply, read LOGOUT, reply.
// Each step returns early when the client stops sending or the script says to close or stay
// silent. The script is captured by value; the transcript pointer must stay valid until the server
// has stopped.
TestServer::Handler imap_server(ImapScript script, Transcript* transcript) {
  return [script, transcript](TestConnection& connection) {
    // With no greeting the server holds the connection open without writing, so the client's
    // greeting limit decides.
    if (!script.greeting) return connection.wait_for_hangup();
    connection.write(*script.greeting);
    if (script.close_after_greeting) return;
    const auto login = connection.read_line();
    // An empty read, for example after the client refused the greeting, ends the script before
    // anything is recorded.
    if (!login) return;
    transcript->lines.push_back(*login);
    if (script.close_after_login) return;
    // An absent login reply keeps the line open in silence, which lets the login limit run out.
    if (!script.login_reply) return connection.wait_for_hangup();
    connection.write(*script.login_reply);
    const auto logout = connection.read_line();
    if (!logout) return;
    transcript->lines.push_back(*logout);
    // A present but empty logout reply writes nothing and returns, so the server hangs up right
    // after reading LOGOUT.
    if (!script.logout_reply) return connection.wait_for_hangup();
    connection.write(*script.logout_reply);
  };
}

class ImapSignIn : public ::testing::Test {
 protected:
  // ca_ and localhost_ are declared before environment_, so both exist when environment_ is built
  // from the CA; each check trusts only this throw-away CA.
  ImapSignIn() : environment_(environment_trusting(ca_)) {}

  // Builds an "email" account for user "ada"; keys in extra replace the defaults through update,
  // which is how tests set odd user names or add an email address.
  AccountCheckOutcome check(const std::string& host, std::uint16_t port, ordered_json extra = ordered_json::object(),
                            const char* password = "secret") {
    ordered_json config = {{"imap_host", host}, {"imap_port", port}, {"username", "ada"}};
    config.update(extra);
    return check_account_servers(account("email", config), Secret(password), environment_);
  }

  // Runs one check against a fresh scripted server on its own port and returns the outcome.
  // Without a transcript the handler writes into a local one.
  AccountCheckOutcome run_script(ImapScript script, Transcript* transcript = nullptr) {
    Transcript ignored;
    TestServer server(localhost_, imap_server(std::move(script), transcript != nullptr ? transcript : &ignored));
    const AccountCheckOutcome outcome = check("127.0.0.1", server.port());
    // The server must stop before returning: its handler writes through the transcript pointer,
    // and the local fallback dies with this function.
    server.stop();
    return outcome;
  }

  orvo_net_test::TestCa ca_;
  orvo_net_test::TestCertificate localhost_ = ca_.issue({"localhost"}, {"127.0.0.1"});
  CheckEnvironment environment_;
};

TEST_F(ImapSignIn, SignsInWithQuotedArgumentsAndSignsOut) {
  // Host values are trimmed before use: " localhost\t" reaches the same server as "localhost".
  for (const std::string host : {"127.0.0.1", "localhost", " localhost\t"}) {
    Transcript transcript;
    TestServer server(localhost_, imap_server({}, &transcript));
    const AccountCheckOutcome outcome =
        check(host, server.port(), {{"username", " ad\"a\\ \n"}}, "  p\xc3\xa4ss \"word\"\\ ");
    server.stop();
    EXPECT_EQ(outcome, kSignedIn) << host;
    EXPECT_THAT(transcript.lines,
                ::testing::ElementsAre(R"(A1 LOGIN "ad\"a\\" "p)" "\xc3\xa4" R"(ss \"word\"\\")", "A2 LOGOUT"))
        << host;
  }
}

TEST_F(ImapSignIn, TheAddressSignsInWhenTheUserNameIsBlank) {
  Transcript transcript;
  TestServer server(localhost_, imap_server({}, &transcript));
  // A user name of only spaces counts as blank, so the account's email address becomes the login
  // name.
  EXPECT_EQ(check("127.0.0.1", server.port(), {{"username", "   "}, {"email", "ada@example.org"}}), kSignedIn);
  server.stop();
  ASSERT_FALSE(transcript.lines.empty());
  EXPECT_EQ(transcript.lines[0], R"(A1 LOGIN "ada@example.org" "secret")");
}

struct GreetingCase {
  const char* name;
  std::optional<std::string> greeting;
  AccountCheckOutcome expected;
  bool then_close = false;
};

TEST_F(ImapSignIn, OnlyAnUntaggedOkGreetingIsAccepted) {
  // A short greeting limit keeps the silent case fast; that case ends with its own timeout
  // sentence, not kNoAnswer.
  environment_.limits.greeting = 300ms;
  // A greeting over the reader's line cap, here 70 KiB of text, is refused as a bad greeting,
  // while a close before one full line, even after a partial "* OK rea", counts as closed.
  const GreetingCase cases[] = {
      {"OK", "* OK ready\r\n", kSignedIn},
      {"ok in lower case, no text", "* ok\r\n", kSignedIn},
      {"PREAUTH", "* PREAUTH already signed in\r\n", kBadGreeting},
      {"BYE", "* BYE too busy\r\n", kBadGreeting},
      {"tagged OK", "A1 OK hello\r\n", kBadGreeting},
      {"OK glued to text", "* OKAY\r\n", kBadGreeting},
      {"continuation", "+ go ahead\r\n", kBadGreeting},
      {"garbage", "HTTP/1.1 400 Bad Request\r\n", kBadGreeting},
      {"line longer than the cap", "* OK " + std::string(70 * 1024, 'x') + "\r\n", kBadGreeting},
      {"closed before a full line", "* OK rea", kClosed, true},
      {"closed at once", "", kClosed, true},
      {"silent", std::nullopt, AccountCheckOutcome::failure("IMAP server response timed out")},
  };
  for (const auto& c : cases) {
    // The designated initializer leaves the login and logout replies at their defaults, so an
    // accepted greeting goes on to a full sign-in.
    EXPECT_EQ(run_script({.greeting = c.greeting, .close_after_greeting = c.then_close}), c.expected) << c.name;
  }
}

struct LoginCase {
  const char* name;
  ImapScript script;
  AccountCheckOutcome expected;
};

TEST_F(ImapSignIn, TheLoginAnswerDecides) {
  // A 300 ms login limit keeps the silent and BYE-only cases short.
  environment_.limits.login = 300ms;
  // NO and BAD both mean a rejected credential, and untagged lines before the tagged answer are
  // skipped. An untagged BYE alone does not end the wait, so it runs into the limit; an unknown
  // status, a continuation request or an untagged line past the cap with no end are all reported
  // as closed.
  const LoginCase cases[] = {
      {"NO", {.login_reply = "A1 NO [AUTHENTICATIONFAILED] Invalid credentials\r\n"}, kRejected},
      {"BAD", {.login_reply = "A1 BAD command unknown\r\n"}, kRejected},
      {"untagged lines first", {.login_reply = "* CAPABILITY IMAP4rev1 IDLE\r\n* OK still here\r\nA1 OK done\r\n"},
       kSignedIn},
      {"closed after LOGIN", {.close_after_login = true}, kClosed},
      {"untagged BYE, then silence", {.login_reply = "* BYE going away\r\n"}, kNoAnswer},
      {"unknown status", {.login_reply = "A1 MAYBE\r\n"}, kClosed},
      {"continuation request", {.login_reply = "+ more please\r\n"}, kClosed},
      {"endless untagged line", {.login_reply = "* " + std::string(70 * 1024, 'x')}, kClosed},
      {"silent", {.login_reply = std::nullopt}, kNoAnswer},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run_script(c.script), c.expected) << c.name;
  }
}

TEST_F(ImapSignIn, AServerThatSaysByeAndClosesAfterLoginClosedUnexpectedly) {
  // Unlike the BYE-then-silence case, this handler returns after BYE and so closes the connection,
  // which makes the outcome kClosed rather than a timeout.
  TestServer server(localhost_, [](TestConnection& connection) {
    connection.write("* OK ready\r\n");
    connection.read_line();
    connection.write("* BYE shutting down\r\n");
  });
  EXPECT_EQ(check("127.0.0.1", server.port()), kClosed);
}

TEST_F(ImapSignIn, LogoutNeverAnsweredStillSucceedsAfterItsLimit) {
  // An unanswered LOGOUT does not undo the sign-in: the check waits out the 400 ms logout limit
  // and still succeeds, and the elapsed time shows it waited.
  environment_.limits.logout = 400ms;
  Transcript transcript;
  const auto start = Clock::now();
  EXPECT_EQ(run_script({.logout_reply = std::nullopt}, &transcript), kSignedIn);
  EXPECT_GE(Clock::now() - start, 400ms);
  EXPECT_THAT(transcript.lines, ::testing::Contains("A2 LOGOUT"));

  ImapScript hang_up_at_logout;
  // An empty reply makes the server hang up right after LOGOUT, which still counts as signed in.
  hang_up_at_logout.logout_reply = "";
  EXPECT_EQ(run_script(hang_up_at_logout), kSignedIn);
}

// Verification fails before any command is sent: a certificate from another CA, or one from our CA
// naming neither the host nor the address used, is refused, so the transcript stays empty.
TEST_F(ImapSignIn, UntrustedOrMisnamedCertificatesAreRefused) {
  const orvo_net_test::TestCa stranger;
  Transcript transcript;
  {
    TestServer server(stranger.issue({"localhost"}, {"127.0.0.1"}), imap_server({}, &transcript));
    EXPECT_EQ(check("localhost", server.port()), kNoTls);
  }
  {
    TestServer server(ca_.issue({"imap.elsewhere.example"}, {"127.0.0.2"}), imap_server({}, &transcript));
    EXPECT_EQ(check("localhost", server.port()), kNoTls);
    EXPECT_EQ(check("127.0.0.1", server.port()), kNoTls);
  }
  EXPECT_TRUE(transcript.lines.empty());  // no credential ever reached a server
}

TEST_F(ImapSignIn, APeerThatNeverSpeaksTlsRunsIntoTheHandshakeLimit) {
  environment_.limits.tls_handshake = 300ms;
  // A server that never answers the TLS hello uses up the handshake limit and ends as kNoAnswer;
  // one that sends cleartext IMAP fails the handshake and ends as kNoTls.
  TestServer silent([](TestConnection& connection) { connection.wait_for_hangup(); });
  EXPECT_EQ(check("127.0.0.1", silent.port()), kNoAnswer);

  TestServer cleartext([](TestConnection& connection) {
    connection.write("* OK cleartext IMAP\r\n");
    connection.wait_for_hangup();
  });
  EXPECT_EQ(check("127.0.0.1", cleartext.port()), kNoTls);
}

TEST_F(ImapSignIn, AStopEndsTheCheckLongBeforeItsLimits) {
  // A stopped step ends as one past its limit does, so only the time tells them apart: a check that
  // ends before one step's limit can have passed was ended by the stop, however long a busy machine
  // took to get there. The check run as the worker runs it keeps the 8 s limits of every check; the
  // other is given a minute a step.
  constexpr std::chrono::milliseconds kLongStep = 60s;
  // Returns how long one check took when another thread requests a stop after 200 ms. Through the
  // scope, the token reaches the check that takes no environment; otherwise it goes into a copy of
  // the fixture's environment with every step limit stretched to a minute.
  const auto stopped_after_a_moment = [&](std::uint16_t port, bool through_scope) {
    std::stop_source source;
    // The jthread joins when the lambda ends, and it is declared after source, so it is gone
    // before source and the captured references are.
    std::jthread stopper([&] {
      std::this_thread::sleep_for(200ms);
      source.request_stop();
    });
    const auto started = Clock::now();
    const auto config = ordered_json{{"imap_host", "127.0.0.1"}, {"imap_port", port}, {"username", "ada"}};
    if (through_scope) {
      // As the worker runs the shared handle: the stop reaches the two-argument check.
      const settings::account_probe::CheckStopScope scope(source.get_token());
      (void)check_account_servers(account("email", config), Secret("secret"));
    } else {
      CheckEnvironment environment = environment_;
      environment.limits.connection = environment.limits.tls_handshake = environment.limits.greeting =
          environment.limits.login = environment.limits.logout = kLongStep;
      environment.stop = source.get_token();
      (void)check_account_servers(account("email", config), Secret("secret"), environment);
    }
    return Clock::now() - started;
  };
  const settings::account_probe::CheckLimits defaults;
  // A scope check that ends below the shortest default step cannot have run out any limit, so only
  // the stop can have ended it.
  const auto shortest_default_step =
      std::min({defaults.connection, defaults.tls_handshake, defaults.greeting, defaults.login, defaults.logout});
  TestServer never_tls([](TestConnection& connection) { connection.wait_for_hangup(); });
  // The never-TLS server holds the check in its handshake step when the stop arrives; the second
  // server holds it waiting for the login answer.
  EXPECT_LT(stopped_after_a_moment(never_tls.port(), true), shortest_default_step);
  TestServer silent_after_login(localhost_, [](TestConnection& connection) {
    connection.write("* OK ready\r\n");
    (void)connection.read_line();
    connection.wait_for_hangup();
  });
  EXPECT_LT(stopped_after_a_moment(silent_after_login.port(), false), kLongStep);
  silent_after_login.stop();
}

TEST_F(ImapSignIn, RefusedConnectionsNameTheHostPortAndLastError) {
  // Nothing is expected to listen on this port, so the connect is refused and the sentence carries
  // host, port and the system's error text.
  const std::uint16_t port = orvo_net_test::closed_port();
  EXPECT_EQ(check("127.0.0.1", port),
            AccountCheckOutcome::failure("could not reach 127.0.0.1:" + std::to_string(port) + ": Connection refused"));
}

TEST_F(ImapSignIn, TriesEveryAddressInResolverOrder) {
  Transcript transcript;
  TestServer server(localhost_, imap_server({}, &transcript));
  RecordingResolver resolver;
  // Two addresses on closed ports come before the real server; success shows they are tried in
  // order until one connects, and the single query shows the name is resolved once with the
  // configured port 993.
  environment_.resolve = resolver.answering(std::vector<SocketAddress>{
      {"::1", orvo_net_test::closed_port()}, {"127.0.0.1", orvo_net_test::closed_port()}, {"127.0.0.1", server.port()}});
  EXPECT_EQ(check("localhost", 993), kSignedIn);
  EXPECT_EQ(resolver.queries(), (std::vector<std::pair<std::string, std::uint16_t>>{{"localhost", 993}}));
}

TEST_F(ImapSignIn, ConnectingHasOneLimitForAllAttempts) {
  environment_.limits.connection = 300ms;
  const orvo_net_test::UnansweredPort unanswered;
  Transcript transcript;
  TestServer server(localhost_, imap_server({}, &transcript));
  // The first address uses up the limit, so the working second one is never tried.
  environment_.resolve = RecordingResolver().answering(
      std::vector<SocketAddress>{{"127.0.0.1", unanswered.port()}, {"127.0.0.1", server.port()}});
  const auto start = Clock::now();
  EXPECT_EQ(check("localhost", 993),
            AccountCheckOutcome::failure("could not reach localhost:993: connection timed out"));
  // Well under 2 s shows that the 300 ms limit covers all attempts together, not each one.
  EXPECT_LT(Clock::now() - start, 2s);
  server.stop();
  EXPECT_TRUE(transcript.lines.empty());

  // A zero limit times out before any attempt, even for a literal address.
  environment_.limits.connection = 0ms;
  EXPECT_EQ(check("127.0.0.1", 993),
            AccountCheckOutcome::failure("could not reach 127.0.0.1:993: connection timed out"));
}

TEST_F(ImapSignIn, NameResolutionFailuresHaveTheirOwnSentences) {
  RecordingResolver resolver;
  environment_.resolve = resolver.answering(std::unexpected(std::string("Name or service not known")));
  EXPECT_EQ(check("imap.example.org", 993), AccountCheckOutcome::failure("server name could not be resolved"));

  environment_.resolve = resolver.answering(std::vector<SocketAddress>{});
  EXPECT_EQ(check("imap.example.org", 993), AccountCheckOutcome::failure("server name returned no address"));

  environment_.limits.name_resolution = 200ms;
  // This resolver takes a full second; the check gives up at the 200 ms limit, and finishing
  // within 900 ms shows it does not wait for the resolver.
  environment_.resolve = [](const std::string&, std::uint16_t) {
    std::this_thread::sleep_for(1s);
    return std::expected<std::vector<SocketAddress>, std::string>(std::vector<SocketAddress>{});
  };
  const auto start = Clock::now();
  EXPECT_EQ(check("imap.example.org", 993), AccountCheckOutcome::failure("server name resolution timed out"));
  EXPECT_LT(Clock::now() - start, 900ms);
}

// Quoting appends to a Secret and returns false when CR or LF appears anywhere, since an IMAP
// quoted string cannot hold a line break.
TEST(ImapQuoting, EscapesQuoteAndBackslashAndRefusesLineBreaks) {
  Secret quoted;
  EXPECT_TRUE(settings::account_probe::append_imap_quoted(quoted, R"(a"b\c d)"));
  EXPECT_EQ(quoted.view(), R"("a\"b\\c d")");
  for (const char* refused : {"a\rb", "a\nb", "\r\n"}) {
    Secret out;
    EXPECT_FALSE(settings::account_probe::append_imap_quoted(out, refused)) << refused;
  }
}

TEST_F(ImapSignIn, NoFileDescriptorsLeftMeansTheProbeCannotStart) {
  // In a child process without room for a single new descriptor, the I/O context cannot be made.
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' own memory checks need file descriptors, which this test takes away";
#endif
  int result_pipe[2];
  ASSERT_EQ(::pipe(result_pipe), 0);
  // The descriptor limit is lowered only in a forked child so the test process keeps its own; the
  // pipe is opened before the fork, while descriptors are still available.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(result_pipe[0]);
    // RLIMIT_NOFILE of zero stops any new descriptor from opening; the write end already open
    // still works.
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_NOFILE, &none);
    const AccountCheckOutcome outcome = check("127.0.0.1", 993);
    [[maybe_unused]] auto written = ::write(result_pipe[1], outcome.message.data(), outcome.message.size());
    ::_exit(outcome.succeeded() ? 1 : 0);
  }
  ::close(result_pipe[1]);
  // The parent closes its write end first, or read would never see end of file once the child
  // exits.
  std::string message;
  char chunk[256];
  for (ssize_t got; (got = ::read(result_pipe[0], chunk, sizeof chunk)) > 0;) message.append(chunk, got);
  ::close(result_pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Exit status 0 means the check failed as intended; 1 would mark an unexpected success.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(message, "could not start the IMAP probe");
}

}  // namespace
