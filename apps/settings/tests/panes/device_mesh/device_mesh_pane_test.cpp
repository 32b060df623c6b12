/*
 * Tests DeviceMeshPane from construction through its passes: the relay status it loads, the
 * approve keys in its own document, how each typed operation taken from the shell's cell ends
 * under its key, and the compact policy handed to the control program through the pkexec stub. In
 * most tests fixture.hand_over puts an operation in the cell and returns its key,
 * PaneHarness::pass runs one pass, and MeshPaneFixture::settle is called before a started setup's
 * outcome is checked. The fixture holds, answers or removes the pkexec stub. This lets the tests
 * trace slow, coalesced, refused and missing setups, and the pane being dropped while a setup
 * runs.
 */
#include <chrono>

#include <gtest/gtest.h>

#include "device_mesh/mesh_pane_fixture.h"
#include "lib/settings_document.h"
#include "orvo_testing/wait.h"
#include "panes/device_mesh/device_mesh_pane.h"

namespace settings::panes::device_mesh {
namespace {

using namespace std::chrono_literals;
using orvo_relay_protocol::config::DeviceRole;
using orvo_relay_protocol::config::ReplicationKind;
using panes::testing::PaneHarness;
using panes::OperationStatus;
using testing::MeshPaneFixture;
using SetRole = DeviceMeshOperation::SetRole;
using SetReplication = DeviceMeshOperation::SetReplication;
using SetService = DeviceMeshOperation::SetService;
using SetWorkspace = DeviceMeshOperation::SetWorkspace;

// Expected status values. A success always carries kOperationSucceeded, and a failure carries the
// sentence the pane shows.
OperationStatus succeeded(const std::string& key) {
  return OperationStatus(OperationStatus::Succeeded{key, std::string(kOperationSucceeded)});
}
OperationStatus failed(const std::string& key, std::string message) {
  return OperationStatus(OperationStatus::Failed{key, std::move(message)});
}
OperationStatus running(const std::string& key) { return OperationStatus(OperationStatus::Running{key}); }

// With no relay.toml the pane reports that nothing is configured. A role of "hybrid" loads as
// AvailableWhileActive.
TEST(DeviceMeshPane, NewPaneShowsTheRelayStatusAndItsFirstPassWritesEveryKeyOnce) {
  MeshPaneFixture fixture;
  {
    DeviceMeshPane pane;
    EXPECT_EQ(pane.status_message(), "Not configured on this device");
  }
  fixture.home().write("etc/orvo/relay.toml", "role = \"hybrid\"\n");
  DeviceMeshPane pane;
  EXPECT_EQ(pane.status_message(), "Configuration loaded");
  EXPECT_EQ(pane.relay_config().role, DeviceRole::AvailableWhileActive);

  // The first pass writes both approve keys as false.
  PaneHarness::pass(pane);
  const orvo_doc::Document& document = *pane.own_document();
  EXPECT_EQ(lib::read_bool(document, orvo_doc::kRoot, kApproveEnrollmentKey), false);
  EXPECT_EQ(lib::read_bool(document, orvo_doc::kRoot, kApprovePersonalDeviceKey), false);
  // A second pass leaves the pending ops and heads as they were, so each key is written only once.
  const auto heads = pane.own_document()->get_heads();
  const auto pending = document.pending_ops();
  PaneHarness::pass(pane);
  EXPECT_EQ(pane.own_document()->pending_ops(), pending);
  EXPECT_EQ(pane.own_document()->get_heads(), heads);
}

// The approve key acts as a press: a true written into the document is reset to false by the next
// pass, and it starts no policy.
TEST(DeviceMeshPane, APressedApproveKeyIsWrittenBackToFalse) {
  MeshPaneFixture fixture;
  DeviceMeshPane pane;
  PaneHarness::pass(pane);
  ASSERT_TRUE(lib::put_if_changed(*pane.own_document(), orvo_doc::kRoot, kApprovePersonalDeviceKey,
                                  orvo_doc::ScalarValue::boolean(true)));
  PaneHarness::pass(pane);
  EXPECT_EQ(lib::read_bool(*pane.own_document(), orvo_doc::kRoot, kApprovePersonalDeviceKey), false);
  EXPECT_FALSE(pane.policy_running());
}

// A pane built directly rather than through attached_pane leaves the operation in the cell still
// Running, keeps the default PersonalDevice role and calls no pkexec.
TEST(DeviceMeshPane, WithoutTheRootsCellsNothingIsTakenOrPublished) {
  MeshPaneFixture fixture;
  DeviceMeshPane pane;
  const DeviceMeshOperation operation = SetRole{"Always-on server"};
  const std::string key = fixture.hand_over(operation);
  PaneHarness::pass(pane);
  EXPECT_EQ(fixture.harness().app().device_mesh_operation().snapshot(), operation);
  EXPECT_EQ(fixture.harness().status(), OperationStatus(OperationStatus::Running{key}));
  EXPECT_EQ(pane.relay_config().role, DeviceRole::PersonalDevice);
  EXPECT_TRUE(fixture.pkexec_calls().empty());
}

TEST(DeviceMeshPane, WakesEvery100MsWhileACommandRunsElseAtTheRefreshOnlyWhenServing) {
  MeshPaneFixture fixture;
  // The held pkexec keeps the apply running until release_pkexec(1), which gives the test a
  // running command to observe.
  fixture.hold_pkexec({0});
  auto pane = fixture.attached_pane();
  EXPECT_EQ(pane.next_wake_deadline(), std::nullopt);

  fixture.hand_over(SetService{"compute", true});
  PaneHarness::pass(pane);
  ASSERT_TRUE(pane.policy_running());
  // The wake is bracketed by two 100 ms deadlines taken just before and just after the call, so it
  // lies 100 ms from the call.
  const auto before = orvo_ui::Deadline::after_millis(100);
  const auto wake = pane.next_wake_deadline();
  const auto after = orvo_ui::Deadline::after_millis(100);
  ASSERT_TRUE(wake.has_value());
  EXPECT_LE(before, *wake);
  EXPECT_LE(*wake, after);
  fixture.release_pkexec(1);
  MeshPaneFixture::settle(pane);
  EXPECT_EQ(pane.next_wake_deadline(), std::nullopt);

  // An always-on role serves, so even an idle pane wakes at its refresh deadline.
  fixture.home().write("etc/orvo/relay.toml", "role = \"always-on\"\n");
  DeviceMeshPane server;
  EXPECT_EQ(server.next_wake_deadline(), server.refresh_deadline());
}

// Empty or blank output falls back. Output is cut to 512 characters after line breaks are removed,
// so "ab\ncd" followed by 510 'y' becomes "abcd" followed by 508 'y'. Bad bytes become U+FFFD, and
// the ends are trimmed.
TEST(DeviceMeshPane, CommandDetailCleansTheProgramsErrorOutput) {
  const std::string printable(600, 'x');
  const struct {
    const char* name;
    std::string output;
    std::string expected;
  } cases[] = {
      {"white space only", " \n\t ", "fallback"},
      {"empty", "", "fallback"},
      {"600 printable characters", printable, std::string(512, 'x')},
      {"line break dropped without counting", "ab\ncd" + std::string(510, 'y'), "abcd" + std::string(508, 'y')},
      {"invalid UTF-8 replaced", "bad \xff byte", "bad \xEF\xBF\xBD byte"},
      {"trimmed", "  denied \n", "denied"},
  };
  for (const auto& c : cases) EXPECT_EQ(command_detail(c.output, "fallback"), c.expected) << c.name;
}

TEST(DeviceMeshPane, OperationsEndUnderTheirKeyAndHandTheControlProgramThePolicy) {
  struct Case {
    const char* name;
    std::vector<DeviceMeshOperation> before;
    DeviceMeshOperation operation;
    std::optional<std::string> failure;
    // role, ids, replication, inbound relay of the policy handed over; none when the change leaves
    // the policy as it was and no setup starts
    std::optional<std::tuple<const char*, const char*, const char*, bool>> policy;
  };
  // The two workspaces have ids 4 and 12 and start unbound. Going always-on binds both with full
  // replication and inbound relay; going back keeps both bindings.
  const Case cases[] = {
      {"personal device to always-on server", {}, SetRole{"Always-on server"}, {},
       {{"always-on", "4,12", "full", true}}},
      {"back to personal device keeps the bindings", {SetRole{"Always-on server"}}, SetRole{"Personal device"}, {},
       {{"interactive", "4,12", "full", false}}},
      {"the role that holds again starts nothing", {}, SetRole{"Personal device"}, {}, {}},
      {"a workspace already bound starts nothing", {SetWorkspace{4, true}}, SetWorkspace{4, true}, {}, {}},
      {"a workspace binding is on demand", {}, SetWorkspace{12, true}, {}, {{"interactive", "12", "on-demand", false}}},
      {"replication of every binding", {SetWorkspace{4, true}}, SetReplication{"Workspace state"}, {},
       {{"interactive", "4", "workspace-only", false}}},
      {"removing a binding", {SetWorkspace{4, true}}, SetWorkspace{4, false}, {},
       {{"interactive", "", "on-demand", false}}},
      {"a relay service switch", {}, SetService{"inbound_relay", true}, {}, {{"interactive", "", "on-demand", true}}},
      {"a Continuity capability starts nothing", {}, SetService{"continuity.clipboard", true}, {}, {}},
      {"an unlabelled workspace", {}, SetWorkspace{99, true}, "workspace is no longer available on this device", {}},
      {"an unknown role", {}, SetRole{"Mainframe"}, "unsupported device role", {}},
      {"an unknown replication", {}, SetReplication{"Mirror"}, "unsupported replication policy", {}},
      {"an unknown service", {}, SetService{"bluetooth", true}, "unsupported device service", {}},
      {"an unknown Continuity capability", {}, SetService{"continuity.bluetooth", true},
       "unsupported Continuity capability", {}},
  };
  // Each case starts from a fresh fixture. The preceding operations are settled, so only the
  // case's own operation can add a pkexec call.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshPaneFixture fixture;
    fixture.two_workspaces();
    auto pane = fixture.attached_pane();
    for (const auto& operation : c.before) {
      fixture.hand_over(operation);
      MeshPaneFixture::settle(pane);
    }
    const std::size_t calls_before = fixture.pkexec_calls().size();
    const std::string key = fixture.hand_over(c.operation);
    PaneHarness::pass(pane);
    // Every case takes the operation out of the cell in its first pass, whatever its outcome.
    EXPECT_EQ(fixture.harness().app().device_mesh_operation().snapshot(), std::nullopt);
    if (c.failure) {
      EXPECT_EQ(fixture.harness().status(), failed(key, *c.failure));
      EXPECT_FALSE(pane.policy_running());
      EXPECT_EQ(fixture.pkexec_calls().size(), calls_before);
      continue;
    }
    // A change the policy does not carry ends at once with its own outcome and asks for no setup;
    // any other change ends once the setup has taken it.
    if (!c.policy) {
      EXPECT_EQ(fixture.harness().status(), succeeded(key));
      EXPECT_FALSE(pane.policy_running());
      EXPECT_EQ(fixture.pkexec_calls().size(), calls_before);
      continue;
    }
    // A change that starts a setup stays Running under its key until settle, then makes exactly
    // one more call whose input equals the fixture's policy for the expected fields.
    EXPECT_EQ(fixture.harness().status(), running(key));
    EXPECT_EQ(pane.status_message(), "Saving changes…");
    MeshPaneFixture::settle(pane);
    EXPECT_EQ(pane.status_message(), "Saved");
    EXPECT_EQ(fixture.harness().status(), succeeded(key));
    const auto calls = fixture.pkexec_calls();
    ASSERT_EQ(calls.size(), calls_before + 1);
    EXPECT_EQ(calls.back(), "/usr/libexec/orvo-home-peer-control apply");
    const auto& [role, ids, replication, inbound] = *c.policy;
    EXPECT_EQ(fixture.pkexec_input(calls.size()), fixture.policy(role, ids, replication, inbound));
  }
}

// Always-on turns every binding into a full, peer-hosted copy and sets full_copy and reachability.
// Going back to a personal device keeps the bindings but clears full_copy, the inbound relay and
// peer hosting.
TEST(DeviceMeshPane, RoleChangesFollowThroughTheBindingsAndTheFullCopyFlag) {
  MeshPaneFixture fixture;
  fixture.two_workspaces();
  auto pane = fixture.attached_pane();
  fixture.hand_over(SetRole{"Always-on server"});
  MeshPaneFixture::settle(pane);
  const services::RelayConfig& config = pane.relay_config();
  ASSERT_EQ(config.workspaces.size(), 2u);
  for (const auto& binding : config.workspaces) {
    EXPECT_EQ(binding.replication.kind, ReplicationKind::Full);
    EXPECT_TRUE(binding.host_for_peers);
  }
  EXPECT_TRUE(config.full_copy);
  EXPECT_TRUE(config.reachable_by_peers);

  fixture.hand_over(SetRole{"Personal device"});
  MeshPaneFixture::settle(pane);
  EXPECT_EQ(pane.relay_config().workspaces.size(), 2u);
  EXPECT_FALSE(pane.relay_config().full_copy);
  EXPECT_FALSE(pane.relay_config().services.inbound_relay);
  EXPECT_FALSE(pane.relay_config().workspaces[0].host_for_peers);
}

// The first change starts a held apply. Each of the three that follow stays Running and sets
// reapply_pending instead of starting another call.
TEST(DeviceMeshPane, OperationsDuringASlowApplyLeaveExactlyOneReapplyOfTheLatestState) {
  MeshPaneFixture fixture;
  fixture.two_workspaces();
  fixture.hold_pkexec({0});
  auto pane = fixture.attached_pane();
  std::vector<std::string> keys{fixture.hand_over(SetService{"compute", true})};
  PaneHarness::pass(pane);
  ASSERT_TRUE(pane.policy_running());

  const DeviceMeshOperation during[] = {SetService{"app_serving", true}, SetWorkspace{4, true},
                                        SetReplication{"Full workspace copy"}};
  for (const auto& operation : during) {
    keys.push_back(fixture.hand_over(operation));
    PaneHarness::pass(pane);
    EXPECT_EQ(fixture.harness().status(), running(keys.back()));
    EXPECT_TRUE(pane.reapply_pending());
    EXPECT_EQ(pane.status_message(), "Saving latest changes…");
  }
  // Parked with the shell while the setup runs, none ended yet.
  ASSERT_EQ(fixture.parked().size(), keys.size());
  for (const auto& entry : fixture.parked()) EXPECT_FALSE(entry.ended.has_value()) << entry.key;
  fixture.release_pkexec(1);
  fixture.release_pkexec(2);
  MeshPaneFixture::settle(pane);
  EXPECT_EQ(pane.status_message(), "Saved");
  // Each ended once the setup had taken it: the one the shell still runs under the status, the
  // others in the parked list.
  EXPECT_EQ(fixture.harness().status(), succeeded(keys.back()));
  panes::ParkedOperations ended;
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) ended.push_back({keys[i], succeeded(keys[i])});
  EXPECT_EQ(fixture.parked(), ended);
  ASSERT_EQ(fixture.pkexec_calls().size(), 2u);
  EXPECT_EQ(fixture.pkexec_input(2),
            "{\"identity_root\":\"" + fixture.identity_root() +
                "\",\"role\":\"interactive\",\"workspace_ids\":[4],\"replication\":\"full\",\"inbound_relay\":false,"
                "\"remote_control_relay\":false,\"app_serving\":true,\"compute\":true}");
}

// A refusal with exit status 126 and no output gets the approval sentence. Output on standard
// error is cleaned as command_detail does, and a missing pkexec fails before any call.
TEST(DeviceMeshPane, AFailedApplyIsShownAndDropsThePendingReapply) {
  const struct {
    const char* name;
    int status;
    const char* standard_error;
    bool missing;
    const char* expected;
  } cases[] = {
      {"refused without a reason", 126, "", false, "Not saved: administrator approval was not granted"},
      {"refused with a reason", 1, "relay.toml:\n permission denied ", false,
       "Not saved: relay.toml: permission denied"},
      {"pkexec missing", 0, "", true, "Not saved: could not start system setup: program \"pkexec\" was not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MeshPaneFixture fixture;
    fixture.hold_pkexec({c.status}, c.standard_error);
    if (c.missing) fixture.stubs().remove("pkexec");
    auto pane = fixture.attached_pane();
    const std::string key = fixture.hand_over(SetService{"compute", true});
    PaneHarness::pass(pane);
    // A setup that cannot start fails the change at once; one that starts ends the change when it
    // ends.
    EXPECT_EQ(fixture.harness().status(), c.missing ? failed(key, c.expected) : running(key));
    std::string meanwhile;
    // A second change made while the first apply is held leaves a reapply pending, which the
    // failure must drop.
    if (!c.missing) {
      meanwhile = fixture.hand_over(SetService{"compute", false});
      PaneHarness::pass(pane);
      ASSERT_TRUE(pane.policy_running());
      EXPECT_TRUE(pane.reapply_pending());
      fixture.release_pkexec(1);
    }
    MeshPaneFixture::settle(pane);
    if (!c.missing) {
      // The change made meanwhile is undone with the one refused, and fails with it.
      EXPECT_EQ(fixture.parked(), (panes::ParkedOperations{{key, failed(key, c.expected)}}));
      EXPECT_EQ(fixture.harness().status(), failed(meanwhile, c.expected));
    }
    EXPECT_EQ(pane.status_message(), c.expected);
    EXPECT_FALSE(pane.reapply_pending());
    // The failed apply starts no reapply, so at most the one call is made.
    EXPECT_LE(fixture.pkexec_calls().size(), 1u);
    EXPECT_FALSE(pane.relay_config().services.compute) << "the change not saved is undone";
  }
}

// The apply takes half a minute; the pane dropped while it runs returns without waiting for it (the
// bound leaves a loaded machine room to end the command).
TEST(DeviceMeshPane, DroppingThePaneWhileTheApplyRunsReturnsAtOnce) {
  MeshPaneFixture fixture;
  // The stub answers with status 0 after the delay given as its third argument.
  fixture.answer_pkexec(0, "", "30");
  std::chrono::steady_clock::duration took{};
  {
    auto pane = fixture.attached_pane();
    const std::string key = fixture.hand_over(SetService{"compute", true});
    PaneHarness::pass(pane);
    ASSERT_TRUE(pane.policy_running());
    ASSERT_TRUE(orvo_testing::wait_until([&] { return !fixture.pkexec_calls().empty(); })) << "the apply never ran";
    const auto start = std::chrono::steady_clock::now();
    { DeviceMeshPane dropped = std::move(pane); }
    took = std::chrono::steady_clock::now() - start;
    // The change waiting for that apply ends with the page.
    EXPECT_EQ(fixture.harness().status(), failed(key, std::string(kInterruptedSentence)));
  }
  EXPECT_LT(took, 5s);
}

TEST(DeviceMeshPane, RefreshMarksAChangedSyncStatusOrProvenanceFileAndNothingElse) {
  MeshPaneFixture fixture;
  // Sync status and metrics are read from the state_dir named in relay.toml.
  fixture.home().write("etc/orvo/relay.toml", "state_dir = \"" + (fixture.home().root() / "relay").string() + "\"\n");
  DeviceMeshPane pane;
  EXPECT_EQ(pane.sync_status(), services::SyncStatus::Offline);
  (void)pane.take_structure_dirty();
  pane.refresh_status();
  EXPECT_FALSE(pane.take_structure_dirty());

  fixture.home().write("relay/metrics.json", R"({"peers":1})");
  pane.refresh_status();
  EXPECT_EQ(pane.sync_status(), services::SyncStatus::Online);
  // take_structure_dirty reports a change once and then clears it. A refresh that finds the same
  // file marks nothing.
  EXPECT_TRUE(pane.take_structure_dirty());
  pane.refresh_status();
  EXPECT_FALSE(pane.take_structure_dirty());

  const auto path = settings_store::roaming_provenance::path();
  ASSERT_TRUE(path.has_value());
  // A new provenance file also marks the structure dirty once.
  fixture.home().write(std::filesystem::relative(*path, fixture.home().root()).string(), "{}");
  pane.refresh_status();
  EXPECT_TRUE(pane.take_structure_dirty());
  pane.refresh_status();
  EXPECT_FALSE(pane.take_structure_dirty());
}

}  // namespace
}  // namespace settings::panes::device_mesh
