/*
 * Tests the pane's pairing flow through its document keys. A press of a pairing key runs the
 * enrolment program's discovery, and the JSON that program prints becomes a pair candidate. A
 * later press of the same key runs the approval through pkexec, and the pane then shows the file
 * that approval put in place. The fixture installs shell scripts that append their arguments to a
 * calls file, so each test checks both what the pane shows and the exact command lines. Cases
 * cover a double press, switching kind, unusable answers, failed approvals and a missing program.
 */
#include <gtest/gtest.h>

#include "device_mesh/peers_fixture.h"
#include "panes/device_mesh/device_mesh_pane.h"
#include "panes/device_mesh/pairing.h"

namespace settings::panes::device_mesh {
namespace {

using panes::testing::PaneHarness;
using testing::PeersFixture;
using testing::PeerSpec;

// A discovery answer whose four fields become the candidate in order: device node, relay service
// node, label and verification code, as the test at the first case expects.
constexpr std::string_view kKitchenNas =
    R"({"device_node_id":"node-a","relay_service_node_id":"svc-a","label":"Kitchen NAS","verification_code":"482913"})";
constexpr std::string_view kTablet =
    R"({"device_node_id":"node-t","relay_service_node_id":"svc-t","label":"Tablet","verification_code":"105577"})";

// The discovery program prints `answer` (after `delay` seconds) and exits with `status`.
void discovery_answers(PeersFixture& fixture, std::string_view answer, int status = 0, std::string_view delay = "0") {
  // The script sleeps, then prints `answer` through printf '%s' so any percent sign in it is
  // printed as it is. `answer` is placed inside single quotes, so it must not contain one. A delay
  // such as "0.3" keeps discovery running long enough for a second press to land while it is busy.
  fixture.program(kEnrollProgram, "/bin/sleep " + std::string(delay) + "\nprintf '%s' '" + std::string(answer) +
                                      "'\nexit " + std::to_string(status) + "\n");
}

// The approval stand-in admits the device: it writes `file` (under the root) from `content`.
void approval_writes(PeersFixture& fixture, std::string_view relative, const std::string& content) {
  // The content is staged under another name first and copied to `relative` only when pkexec runs.
  // The file therefore appears only once the pane has started the approval.
  fixture.home().write("approved", content);
  const auto target = fixture.home().root() / relative;
  // cp does not create directories, so the parent of the target must exist before the approval
  // runs.
  std::filesystem::create_directories(target.parent_path());
  fixture.pkexec("/bin/cp '" + (fixture.home().root() / "approved").string() + "' '" + target.string() + "'\n");
}

// Presses the pairing button of `kind` and passes until its command has ended.
void pair(PeersFixture& fixture, DeviceMeshPane& pane, std::string_view key) {
  fixture.press(pane, key);
  // One pass lets the pane take the press and start its command. Without it, pairing_running()
  // could still be false and the wait below would end at once.
  PaneHarness::pass(pane);
  PeersFixture::pass_until(pane, [&] { return !pane.pairing_running(); });
}

// relay.toml lists workspace 7 before 3, and the approval must pass them in that file order, not
// sorted. The 0.3 s delay keeps discovery busy for the second press.
TEST(MeshPairing, ADoublePressDiscoversOnceThenApprovalAdmitsTheHomeServer) {
  PeersFixture fixture;
  fixture.home().write("etc/orvo/relay.toml", "[[workspaces]]\nid = 7\n\n[[workspaces]]\nid = 3\n");
  discovery_answers(fixture, kKitchenNas, 0, "0.3");
  approval_writes(fixture, "device-root/home-peers.json",
                  PeersFixture::home_peers_json({{"node-a", "svc-a", "Kitchen NAS"}}));
  auto pane = fixture.attached_pane();
  PaneHarness::pass(pane);

  fixture.press(pane, kApproveEnrollmentKey);
  PaneHarness::pass(pane);
  EXPECT_TRUE(pane.pairing_running());
  EXPECT_TRUE(pane.discovering());
  EXPECT_EQ(pane.status_message(), "Looking for your new home server…");
  // A press while discovery runs is taken and cleared to false, but it starts no second discovery:
  // orvo-enroll is called only once below.
  fixture.press(pane, kApproveEnrollmentKey);
  PaneHarness::pass(pane);
  EXPECT_EQ(lib::read_bool(*pane.own_document(), orvo_doc::kRoot, kApproveEnrollmentKey), false);
  PeersFixture::pass_until(pane, [&] { return !pane.pairing_running(); });
  EXPECT_EQ(fixture.calls("orvo-enroll"), std::vector<std::string>{"discover --timeout 15"});
  ASSERT_TRUE(pane.pair_candidate().has_value());
  EXPECT_EQ(*pane.pair_candidate(), (services::PairCandidate{"node-a", "svc-a", "Kitchen NAS", "482913"}));
  EXPECT_EQ(pane.status_message(), "Found Kitchen NAS. Confirm code 482913 on both devices, then approve.");

  // With a candidate present, the same key now approves instead of discovering again.
  fixture.press(pane, kApproveEnrollmentKey);
  PaneHarness::pass(pane);
  EXPECT_FALSE(pane.discovering());
  EXPECT_EQ(pane.status_message(), "Approving Kitchen NAS with code 482913…");
  PeersFixture::pass_until(pane, [&] { return !pane.pairing_running(); });
  // The expected device and service come from the candidate, and the workspace ids come from
  // relay.toml as 7 then 3.
  EXPECT_EQ(fixture.calls("pkexec"),
            std::vector<std::string>{"/usr/libexec/orvo-home-peer-control approve-enrollment --identity-root " +
                                     fixture.identity_root() +
                                     " --expected-device node-a --expected-service svc-a --workspace-id 7 "
                                     "--workspace-id 3"});
  EXPECT_EQ(pane.status_message(), "Home server paired");
  ASSERT_EQ(pane.home_peers().size(), 1u);
  EXPECT_EQ(pane.home_peers()[0].label, "Kitchen NAS");
  EXPECT_EQ(pane.paired_home_server_count(), 1u);
  // A successful approval clears the candidate, so the next press would discover again.
  EXPECT_FALSE(pane.pair_candidate().has_value());
  // The new row's name field shows its name at once, not only when the page is opened again.
  EXPECT_EQ(lib::read_text(*pane.own_document(), orvo_doc::kRoot, home_peer_key("name", "node-a")), "Kitchen NAS");
}

// With no relay.toml, the ids 4 and 12 come from the fixture's two workspaces in list order. An
// empty pkexec body exits 0, so the approval succeeds. The first pair() discovers and the second
// approves.
TEST(MeshPairing, WithoutBindingsAHomeServerGetsTheLabelledWorkspacesInListOrder) {
  PeersFixture fixture;
  fixture.two_workspaces();
  discovery_answers(fixture, kKitchenNas);
  fixture.pkexec("");
  auto pane = fixture.attached_pane();
  PaneHarness::pass(pane);
  pair(fixture, pane, kApproveEnrollmentKey);
  pair(fixture, pane, kApproveEnrollmentKey);
  const auto calls = fixture.calls("pkexec");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].ends_with("--expected-service svc-a --workspace-id 4 --workspace-id 12")) << calls[0];
}

// The fleet starts with only this laptop. The approval replaces it with a copy that also certifies
// the tablet, so the pane must reload the fleet to show two trusted devices.
TEST(MeshPairing, APersonalDeviceIsApprovedForTheUserIdentityAndJoinsTheTrustedDevices) {
  PeersFixture fixture;
  fixture.two_workspaces();
  StoredFleet fleet = fixture.write_identity_and_fleet({});
  fleet.certificates.push_back(testing::certificate(testing::seed_of(1), testing::public_key_of(10), "Tablet"));
  discovery_answers(fixture, kTablet);
  approval_writes(fixture, "identities/fleets/alice.json", encode_fleet(fleet));
  auto pane = fixture.attached_pane();
  ASSERT_EQ(pane.trusted_devices().size(), 1u);
  PaneHarness::pass(pane);

  fixture.press(pane, kApprovePersonalDeviceKey);
  PaneHarness::pass(pane);
  EXPECT_EQ(pane.status_message(), "Looking for your new device…");
  PeersFixture::pass_until(pane, [&] { return !pane.pairing_running(); });
  EXPECT_EQ(fixture.calls("orvo-enroll"), std::vector<std::string>{"discover-device --timeout 15"});
  pair(fixture, pane, kApprovePersonalDeviceKey);
  // A personal device approval passes the identity directory and the candidate's ids but no
  // workspace ids.
  EXPECT_EQ(fixture.calls("pkexec"),
            std::vector<std::string>{"/usr/libexec/orvo-home-peer-control approve-device --identity-root " +
                                     fixture.identity_root() + " --identity-dir " + fixture.identity_dir().string() +
                                     " --expected-device node-t --expected-service svc-t"});
  EXPECT_EQ(pane.status_message(), "Personal device added");
  ASSERT_EQ(pane.trusted_devices().size(), 2u);
  EXPECT_EQ(pane.trusted_devices()[1].device_label, "Tablet");
  EXPECT_FALSE(pane.pair_candidate().has_value());
  // After a further pass, the new row's reason field holds "Retired" without anyone writing it.
  PaneHarness::pass(pane);
  EXPECT_EQ(lib::read_text(*pane.own_document(), orvo_doc::kRoot,
                           personal_device_key("reason", pane.trusted_devices()[1].device_public_key)),
            "Retired");
}

// A home server candidate is found first. Pressing the personal device key discards it and starts
// discover-device, so orvo-enroll is called once per kind and pkexec is never called.
TEST(MeshPairing, TheOtherKindsButtonDropsTheCandidateAndLooksForThatKind) {
  PeersFixture fixture;
  discovery_answers(fixture, kKitchenNas);
  auto pane = fixture.attached_pane();
  PaneHarness::pass(pane);
  pair(fixture, pane, kApproveEnrollmentKey);
  ASSERT_TRUE(pane.pair_candidate().has_value());

  fixture.press(pane, kApprovePersonalDeviceKey);
  PaneHarness::pass(pane);
  EXPECT_FALSE(pane.pair_candidate().has_value());
  EXPECT_TRUE(pane.discovering());
  EXPECT_EQ(pane.pairing_kind(), kPairPersonalDevice);
  PeersFixture::pass_until(pane, [&] { return !pane.pairing_running(); });
  EXPECT_EQ(fixture.calls("orvo-enroll"),
            (std::vector<std::string>{"discover --timeout 15", "discover-device --timeout 15"}));
  EXPECT_TRUE(fixture.calls("pkexec").empty());
}

// Each case must leave no candidate. Array answers use the positional form, and the approval
// rejects a device id starting with "-", an empty id, or an id containing whitespace or a line
// break. An exit status of 1 with no output gives the generic not-paired sentence instead of
// kInvalidIdentity.
TEST(MeshPairing, ADiscoveryThatFindsNoUsableIdentityKeepsNoCandidate) {
  const std::string not_paired =
      "Device was not paired: the pairing window closed or was cancelled. Choose the pairing action to retry.";
  const struct {
    const char* name;
    std::string answer;
    int status;
    std::string expected;
  } cases[] = {
      {"no verification code", R"({"device_node_id":"n","relay_service_node_id":"s","label":"NAS"})", 0,
       std::string(kInvalidIdentity)},
      {"not JSON", "searching…", 0, std::string(kInvalidIdentity)},
      {"a device id read as an option", R"(["-x","s","NAS","1"])", 0, std::string(kInvalidIdentity)},
      {"a service id with a space", R"(["n","a b","NAS","1"])", 0, std::string(kInvalidIdentity)},
      {"an empty device id", R"(["","s","NAS","1"])", 0, std::string(kInvalidIdentity)},
      {"a service id with a line break", R"(["n","s\nx","NAS","1"])", 0, std::string(kInvalidIdentity)},
      {"the window closed without a word", "", 1, not_paired},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PeersFixture fixture;
    discovery_answers(fixture, c.answer, c.status);
    auto pane = fixture.attached_pane();
    PaneHarness::pass(pane);
    pair(fixture, pane, kApproveEnrollmentKey);
    EXPECT_EQ(pane.status_message(), c.expected);
    EXPECT_FALSE(pane.pair_candidate().has_value());
    // The next press looks again rather than approving anything.
    pair(fixture, pane, kApproveEnrollmentKey);
    EXPECT_EQ(fixture.calls("orvo-enroll").size(), 2u);
    EXPECT_TRUE(fixture.calls("pkexec").empty());
  }
}

TEST(MeshPairing, AnApprovalThatCannotRunOrIsRefusedKeepsTheCandidateForARetry) {
  PeersFixture fixture;
  discovery_answers(fixture, kTablet);
  // Exit status 126 from pkexec makes every real approval attempt fail.
  fixture.pkexec("exit 126\n");
  auto pane = fixture.attached_pane();
  PaneHarness::pass(pane);
  pair(fixture, pane, kApprovePersonalDeviceKey);
  ASSERT_TRUE(pane.pair_candidate().has_value());

  {
    // No user data directory, so no identity directory either.
    testing::ScopedEnv no_dir("ORVO_USER_IDENTITY_DIR", std::nullopt);
    testing::ScopedEnv no_data("XDG_DATA_HOME", std::nullopt);
    testing::ScopedEnv no_home("HOME", std::nullopt);
    // System paths stay pointed at the test root while the identity-related environment variables
    // are unset.
    system_paths::ScopedOverride paths(fixture.home().root(), fixture.home().config(), fixture.home().runtime());
    // The approval is refused before pkexec runs because no identity directory can be found.
    // Nothing is left running, and the candidate survives.
    fixture.press(pane, kApprovePersonalDeviceKey);
    PaneHarness::pass(pane);
    EXPECT_EQ(pane.status_message(), "Could not find your identity: no user data directory");
    EXPECT_FALSE(pane.pairing_running());
    EXPECT_TRUE(pane.pair_candidate().has_value());
    EXPECT_TRUE(fixture.calls("pkexec").empty());
  }

  // With the environment restored, pkexec runs and exits 126. The pane reports the generic
  // not-paired sentence and still keeps the candidate.
  pair(fixture, pane, kApprovePersonalDeviceKey);
  EXPECT_EQ(pane.status_message(),
            "Device was not paired: the pairing window closed or was cancelled. Choose the pairing action to retry.");
  EXPECT_TRUE(pane.pair_candidate().has_value());
  // A retry goes straight to approval: pkexec has now run twice, while discovery ran only once.
  pair(fixture, pane, kApprovePersonalDeviceKey);
  EXPECT_EQ(fixture.calls("pkexec").size(), 2u);
  EXPECT_EQ(fixture.calls("orvo-enroll").size(), 1u);
}

// With no program installed, the press starts nothing and the status names the missing program.
TEST(MeshPairing, AMissingEnrolmentProgramIsReported) {
  PeersFixture fixture;
  auto pane = fixture.attached_pane();
  PaneHarness::pass(pane);
  fixture.press(pane, kApproveEnrollmentKey);
  PaneHarness::pass(pane);
  EXPECT_FALSE(pane.pairing_running());
  EXPECT_EQ(pane.status_message(), "Could not start nearby discovery: the program orvo-enroll is not installed");
}

}  // namespace
}  // namespace settings::panes::device_mesh
