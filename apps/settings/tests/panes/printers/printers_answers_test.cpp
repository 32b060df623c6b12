// The Printers page driven from outside: a queue's removal is asked for and then confirmed, each
// with its own action, against a stand-in printing service; and a search for printers while no
// printing service runs fails with the page's caption.
#include <stdlib.h>

#include <string>

#include <gtest/gtest.h>

#include "../../door/offscreen_app.h"
#include "ipp_stand_in.h"

namespace settings::panes::printers {
namespace {

using os_actions_testing::FakePrinter;
using os_actions_testing::IppStandIn;

constexpr int kDeletePrinter = 0x4004;

std::string line_of(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

TEST(PrinterRemovalFromOutside, AMarkedQueueIsRemovedByItsConfirmation) {
  FakePrinter office;
  office.name = "Office";
  FakePrinter home;
  home.name = "Home";
  auto server = IppStandIn::start({office, home}, std::string("Office"), {});
  if (!server) GTEST_SKIP() << "IPP stand-in unavailable: " << server.error();
  door_tests::OffscreenApp app;
  ASSERT_TRUE(app.start()) << app.process().err();

  // Confirming a queue nobody asked to remove removes nothing.
  auto early = app.tool({"invoke", "settings.printer:Office", "confirm-remove"});
  EXPECT_EQ(early.status, 1);
  EXPECT_EQ(line_of(early.err), "Office is not marked for removal; ask to remove it first.");
  EXPECT_TRUE((*server)->changes().empty());

  auto asked = app.tool({"invoke", "settings.printer:Office", "remove"});
  EXPECT_EQ(asked.status, 0) << asked.err;
  EXPECT_EQ(line_of(asked.out),
            "Office is marked for removal; confirm with Remove printer on its row, or with its confirm-remove action.");
  EXPECT_TRUE((*server)->changes().empty()) << "asking removes nothing yet";

  auto confirmed = app.tool({"invoke", "settings.printer:Office", "confirm-remove"});
  EXPECT_EQ(confirmed.status, 0) << confirmed.err;
  EXPECT_EQ(line_of(confirmed.out), "Printer operation completed.");
  const auto changes = (*server)->changes();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].operation, kDeletePrinter);
  EXPECT_EQ(changes[0].attributes.at("printer-uri"), "ipp://localhost/printers/Office");
  EXPECT_EQ(app.stop(), 0) << app.process().err();
}

TEST(PrinterSearchFromOutside, WithoutAPrintingServiceFailsWithThePagesCaption) {
  ::setenv("CUPS_SERVER", "127.0.0.1:9", 1);  // nothing listens on the discard port
  door_tests::OffscreenApp app;
  ASSERT_TRUE(app.start()) << app.process().err();
  for (int round = 0; round < 2; ++round) {  // also once the page has read the service's absence
    auto discover = app.tool({"invoke", "settings.section:printers", "discover"});
    EXPECT_EQ(discover.status, 1);
    EXPECT_EQ(line_of(discover.err),
              "The print service is not running, so printers and print jobs cannot be shown or changed here.");
  }
  ::unsetenv("CUPS_SERVER");
}

}  // namespace
}  // namespace settings::panes::printers
