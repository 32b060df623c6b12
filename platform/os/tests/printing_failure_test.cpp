// What kind of failure the printing calls answer, from the printing library's own codes: the status
// of a request and the error of its connection.
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include <cups/cups.h>
#include <gtest/gtest.h>

#include "ipp_stand_in.h"
#include "os_actions/printing.h"

namespace {

namespace printing = os_actions::printing;
using orvo_runtime::FailureKind;
using os_actions_testing::FakePrinter;
using os_actions_testing::IppStandIn;

// Statuses about credentials or permission read as Refused, the timeout status as TimedOut and
// service-unavailable as NotRunning. Only the internal-error status also consults the connection's
// errno: ETIMEDOUT gives TimedOut, ECONNRESET and EPIPE give NotRunning, and no errno gives Other.
// Every other listed status reads as Other, whatever the errno.
TEST(PrintingFailureKinds, TheCodesOfARequestAndOfItsConnectionSayTheKind) {
  struct Case {
    int status;
    int connection_error;
    FailureKind kind;
  };
  const std::vector<Case> requests = {
      {IPP_STATUS_ERROR_FORBIDDEN, 0, FailureKind::Refused},
      {IPP_STATUS_ERROR_NOT_AUTHENTICATED, 0, FailureKind::Refused},
      {IPP_STATUS_ERROR_NOT_AUTHORIZED, 0, FailureKind::Refused},
      {IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED, 0, FailureKind::Refused},
      {IPP_STATUS_ERROR_TIMEOUT, 0, FailureKind::TimedOut},
      {IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, 0, FailureKind::NotRunning},
      {IPP_STATUS_ERROR_INTERNAL, ETIMEDOUT, FailureKind::TimedOut},
      {IPP_STATUS_ERROR_INTERNAL, ECONNRESET, FailureKind::NotRunning},
      {IPP_STATUS_ERROR_INTERNAL, EPIPE, FailureKind::NotRunning},
      {IPP_STATUS_ERROR_INTERNAL, 0, FailureKind::Other},
      {IPP_STATUS_ERROR_NOT_POSSIBLE, 0, FailureKind::Other},
      {IPP_STATUS_ERROR_NOT_FOUND, 0, FailureKind::Other},
      {IPP_STATUS_ERROR_BUSY, 0, FailureKind::Other},
  };
  for (const Case& c : requests) {
    EXPECT_EQ(printing::request_failure_kind(c.status, c.connection_error), c.kind)
        << "status " << c.status << ", errno " << c.connection_error;
  }
  // A failed connection reads as NotRunning in every listed case, errno 0 included, except
  // ETIMEDOUT, which gives TimedOut, and EACCES, which gives Refused.
  const std::vector<std::pair<int, FailureKind>> connections = {
      {ECONNREFUSED, FailureKind::NotRunning}, {ENOENT, FailureKind::NotRunning},
      {EHOSTUNREACH, FailureKind::NotRunning}, {0, FailureKind::NotRunning},
      {ETIMEDOUT, FailureKind::TimedOut},      {EACCES, FailureKind::Refused},
  };
  for (const auto& [error, kind] : connections) {
    EXPECT_EQ(printing::connection_failure_kind(error), kind) << "errno " << error;
  }
}

TEST(PrintingFailureKinds, TheServiceRefusingOrMissingIsSaidByKind) {
  FakePrinter office;
  office.name = "Office";
  auto started = IppStandIn::start({office}, std::string("Office"), {});
  if (!started) GTEST_SKIP() << "IPP stand-in unavailable: " << started.error();
  IppStandIn& server = **started;

  server.refuse(IPP_OP_PAUSE_PRINTER, IPP_STATUS_ERROR_FORBIDDEN, "Forbidden");
  server.refuse(IPP_OP_CANCEL_JOB, IPP_STATUS_ERROR_NOT_AUTHORIZED, "Not authorized");
  server.refuse(IPP_OP_GET_JOBS, IPP_STATUS_ERROR_INTERNAL, "Internal error");
  EXPECT_EQ(printing::set_enabled("Office", false).error().kind, FailureKind::Refused);
  EXPECT_EQ(printing::cancel_job("12").error().kind, FailureKind::Refused);
  const auto jobs = printing::jobs();
  ASSERT_FALSE(jobs.has_value());
  EXPECT_EQ(jobs.error().kind, FailureKind::Other) << jobs.error();
  EXPECT_NE(jobs.error().text.find("Internal error"), std::string::npos) << jobs.error();

  os_actions_testing::use_print_server("127.0.0.1:9");  // nothing listens on the discard port
  const auto queues = printing::queues();
  ASSERT_FALSE(queues.has_value());
  EXPECT_EQ(queues.error(), orvo_runtime::Failure(FailureKind::NotRunning,
                                                  "Could not read the printer queues: the printing service is not running",
                                                  "the printing service"));
}

}  // namespace
