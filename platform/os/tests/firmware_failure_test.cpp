// What kind of failure each firmware call answers, from where the command runner met it: fwupdmgr
// not installed, or fwupdmgr's own refusal in its own words.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "os_actions/firmware.h"
#include "stub_fwupdmgr.h"

namespace {

namespace firmware = os_actions::firmware;
using orvo_runtime::Failure;
using orvo_runtime::FailureKind;
using os_actions_testing::StubFwupdmgr;

// The failure of a call, or of the installation's last event.
std::optional<Failure> refresh_failure() {
  // Empty on success, otherwise the refresh's own failure.
  auto result = firmware::refresh_firmware_metadata();
  if (result) return std::nullopt;
  return result.error();
}
std::optional<Failure> updates_failure() {
  auto result = firmware::get_firmware_updates();
  if (result) return std::nullopt;
  return result.error();
}
std::optional<Failure> install_failure() {
  auto events = firmware::start_firmware_install({{"aaaa1111", "Keyboard", "1", "2", {}, {}}});
  // Starting can fail before any event exists, and that failure is returned as it is.
  if (!events) return events.error();
  std::optional<Failure> failed;
  // Reads until the receiver closes, and any later InstallFailed replaces an earlier one.
  while (auto event = events->recv()) {
    if (auto* failure = std::get_if<firmware::InstallFailed>(&*event)) failed = failure->error;
  }
  return failed;
}

TEST(FirmwareFailureKinds, EachCallSaysWhichKindOfFailureItMet) {
  // A fwupdmgr missing from the search path is NotInstalled, with a third field naming the missing
  // program.
  const Failure not_installed(FailureKind::NotInstalled, "program \"fwupdmgr\" was not found",
                              "the program fwupdmgr");
  struct Case {
    const char* name;
    std::function<void(StubFwupdmgr&)> machine;
    std::function<std::optional<Failure>()> call;
    Failure expected;
  };
  // Refusals keep fwupdmgr's error text, without the trailing newline, and are classed Other. When
  // the error text is empty, the message names the subcommand and exit status instead.
  const std::vector<Case> cases = {
      {"refresh without fwupdmgr", [](StubFwupdmgr& stub) { stub.remove(); }, refresh_failure, not_installed},
      {"listing without fwupdmgr", [](StubFwupdmgr& stub) { stub.remove(); }, updates_failure, not_installed},
      {"installation without fwupdmgr", [](StubFwupdmgr& stub) { stub.remove(); }, install_failure, not_installed},
      {"refresh refused in fwupdmgr's words",
       [](StubFwupdmgr& stub) { stub.answer("refresh", "", 1, "Failed to download: network unreachable\n"); },
       refresh_failure, Failure(FailureKind::Other, "Failed to download: network unreachable")},
      {"listing that fails silently",
       [](StubFwupdmgr& stub) { stub.answer("get-updates", "", 1); }, updates_failure,
       Failure(FailureKind::Other, "fwupdmgr get-updates failed with exit status 1")},
      {"installation refused in fwupdmgr's words",
       [](StubFwupdmgr& stub) { stub.answer("update-aaaa1111", "", 1, "Device is busy\n"); }, install_failure,
       Failure(FailureKind::Other, "Device is busy")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh stub, so one case's answers or removal cannot carry into the next.
    StubFwupdmgr stub;
    c.machine(stub);
    EXPECT_EQ(c.call(), c.expected);
  }
}

}  // namespace
