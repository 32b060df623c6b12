/*
 * Tests the root's runner for device-local Settings operations. A start takes a kind and a JSON
 * payload and either refuses before publishing anything, or switches the section and hands the
 * decoded operation over. The hand-over is a pane cell with status Running, the device-mesh cell,
 * or a local run that records its outcome at once, always under a key built from kind and payload.
 * Polling with the request's id reports the finish for that key once, or a cancel, and frees the
 * runner. Each test starts from the fixture's fresh application.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "actions/device_local_operation.h"
#include "root_fixture.h"

namespace settings::settings_app {
namespace {

using namespace orvo_ui;
using device_local::testing::request;

constexpr std::string_view kBluetooth = "settings.bluetooth-operation";
// Spaced JSON is still accepted: the pane cell later holds the same SetPowered{true} a compact
// payload would give.
constexpr std::string_view kPowerOn = R"({ "SetPowered" : { "enabled" : true } })";
// The refusal a second start gets while another request holds the runner.
constexpr std::string_view kStillRunning = "another device-local Settings operation is still running";

// A root against a fixed machine, in a private home, with no loop running.
class Runner : public device_local::testing::RootFixture {
 protected:
  // Effect is the class every device-local start must have; the tests pass nullptr as the last
  // argument.
  StartAnswer start(RequestId id, std::string_view kind, std::string_view payload,
                    OperationClass cls = OperationClass::Effect) {
    return app_.start_resource_operation_with_document(id, cls, kind, payload, nullptr);
  }
  // The status cell's current value, compared whole so that the key inside Running or Succeeded is
  // checked too.
  panes::OperationStatus status() const { return app_.operation_status().snapshot(); }
};

// A pane operation leaves status Running with the key until the pane reports, and the runner
// remembers which request owns it.
TEST_F(Runner, HandOverPublishesTheOperationThenRunningWithItsKey) {
  ASSERT_EQ(start(request(1), kBluetooth, kPowerOn), StartAnswer(start::InFlight{}));
  // The key is computed apart from the runner, so the status, pending key and runner are shown to
  // agree with the parser.
  const auto key = actions::parse_device_local_operation(kBluetooth, kPowerOn);
  ASSERT_TRUE(key.has_value());
  // A key starts with its kind and a colon, e.g. "settings.bluetooth-operation:" followed by the
  // payload's part.
  EXPECT_TRUE(key->starts_with(std::string(kBluetooth) + ":")) << *key;
  EXPECT_EQ(status(), panes::OperationStatus(panes::OperationStatus::Running{*key}));
  EXPECT_EQ(app_.pending_operation_key(), *key);
  // The cell holds the decoded value, not the JSON text.
  EXPECT_EQ(app_.pane_operation().snapshot(),
            std::optional<panes::PaneOperation>(actions::BluetoothOperation::SetPowered{true}));
  EXPECT_EQ(app_.section(), sections::SettingsSection::Bluetooth);
  EXPECT_TRUE(app_.operation_running());
  EXPECT_EQ(app_.running_operation_id(), request(1));
}

TEST_F(Runner, OneOperationAtATime) {
  ASSERT_EQ(start(request(1), kBluetooth, kPowerOn), StartAnswer(start::InFlight{}));
  // The version is taken as well as the value: an unchanged version shows nothing was republished,
  // even an equal status.
  const auto version = app_.operation_status().version();
  const auto before = status();
  EXPECT_EQ(start(request(2), "settings.input-operation", R"({"SetTapToClick":{"enabled":false}})"),
            StartAnswer(start::Rejected{std::string(kStillRunning)}));
  EXPECT_EQ(status(), before);
  EXPECT_EQ(app_.operation_status().version(), version);
  EXPECT_EQ(app_.section(), sections::SettingsSection::Bluetooth);
  // The rejected start leaves the first request as the runner's owner and the section it chose.
  EXPECT_EQ(app_.running_operation_id(), request(1));
  // The class is checked first, even while another operation runs.
  EXPECT_EQ(app_.run_device_local_operation(OperationClass::Navigation, kBluetooth, kPowerOn),
            DeviceLocalOutcome(DeviceLocalOutcome::Rejected{"device-local settings commands must be effect operations"}));
}

// Refusals the pages would give are found before hand-over: the section still switches so the pane
// shows, but neither cell changes.
TEST_F(Runner, RefusalsBeforeTheHandOverPublishNothing) {
  struct Row {
    std::string_view kind;
    std::string_view payload;
    std::string message;
    sections::SettingsSection section;
  };
  const std::vector<Row> rows{
      {"settings.display-operation", R"({"SetHdr":{"connector":"HDMI-A-1","enabled":true}})",
       "display output is no longer available.", sections::SettingsSection::Displays},
      {"settings.audio-operation", R"({"SetStreamMuted":{"stream_id":61,"muted":true}})",
       "audio stream is no longer available", sections::SettingsSection::Sound},
      {"settings.power-operation", R"({"SetChargeLimit":{"percent":50}})",
       "battery charge-cap control is unavailable on this device", sections::SettingsSection::Power},
      {"settings.printer-operation", R"({"Remove":{"name":"basement"}})", "printer queue is no longer available",
       sections::SettingsSection::Printers},
  };
  // Each row runs on the same application; request(3) can be reused because no refused start
  // enters flight.
  for (const Row& row : rows) {
    const auto status_version = app_.operation_status().version();
    const auto cell_version = app_.pane_operation().version();
    EXPECT_EQ(start(request(3), row.kind, row.payload), StartAnswer(start::Rejected{row.message})) << row.kind;
    // The pane is on screen; nothing was published.
    EXPECT_EQ(app_.section(), row.section) << row.kind;
    EXPECT_EQ(status(), panes::OperationStatus(panes::OperationStatus::Idle{}));
    EXPECT_EQ(app_.operation_status().version(), status_version);
    EXPECT_EQ(app_.pane_operation().version(), cell_version);
    EXPECT_EQ(app_.pane_operation().snapshot(), std::nullopt);
    EXPECT_FALSE(app_.operation_running());
  }

  const auto section = app_.section();
  // A payload that cannot be decoded is refused with a message naming the missing field, and
  // unlike the rows it leaves the section where it was.
  auto undecodable = start(request(4), kBluetooth, R"({"SetPowered":{}})");
  ASSERT_TRUE(std::holds_alternative<start::Rejected>(undecodable));
  EXPECT_NE(std::get<start::Rejected>(undecodable).message.find("enabled"), std::string::npos);
  EXPECT_EQ(app_.section(), section);
  // A kind the runner does not take is NotHandled rather than Rejected, and it leaves the section
  // alone.
  EXPECT_EQ(app_.run_device_local_operation(OperationClass::Effect, "settings.open-pane", R"("network")"),
            DeviceLocalOutcome(DeviceLocalOutcome::NotHandled{}));
  EXPECT_EQ(app_.section(), section);
}

// The outcome is read from the status cell, matched by key, and handed out only on the first poll
// after it appears.
TEST_F(Runner, PaneOutcomeIsReportedOnceAndFreesTheRunner) {
  ASSERT_EQ(start(request(1), kBluetooth, kPowerOn), StartAnswer(start::InFlight{}));
  const std::string key = *app_.pending_operation_key();
  // Status is still Running, so there is nothing to report.
  EXPECT_EQ(app_.poll_operation_results(request(1), false), std::nullopt);  // still Running
  (void)app_.operation_status().publish(panes::OperationStatus::Failed{"settings.bluetooth-operation:other", "no"});
  // A Failed status under another key is ignored and the request keeps waiting.
  EXPECT_EQ(app_.poll_operation_results(request(1), false), std::nullopt) << "a finish of another key is not ours";
  (void)app_.operation_status().publish(panes::OperationStatus::Succeeded{key, "Bluetooth enabled."});
  EXPECT_EQ(app_.poll_operation_results(request(1), false),
            std::optional<OperationCompletion>(completion::Succeeded{"Bluetooth enabled."}));
  // Reporting resets status to Idle and clears the pending key, which lets request 2 start.
  EXPECT_EQ(status(), panes::OperationStatus(panes::OperationStatus::Idle{}));
  EXPECT_FALSE(app_.operation_running());
  EXPECT_EQ(app_.pending_operation_key(), std::nullopt);
  // A second poll for the same request finds nothing: the outcome is given once.
  EXPECT_EQ(app_.poll_operation_results(request(1), false), std::nullopt);
  EXPECT_EQ(start(request(2), kBluetooth, kPowerOn), StartAnswer(start::InFlight{}));
}

TEST_F(Runner, CancelFreesTheRunnerWhenThePaneNeverReports) {
  ASSERT_EQ(start(request(1), kBluetooth, kPowerOn), StartAnswer(start::InFlight{}));
  const std::string key = *app_.pending_operation_key();
  // With no finish published, a cancel ends the request as Cancelled and withdraws the pane
  // operation.
  EXPECT_EQ(app_.poll_operation_results(request(1), true),
            std::optional<OperationCompletion>(completion::Cancelled{"operation cancelled"}));
  EXPECT_EQ(status(), panes::OperationStatus(panes::OperationStatus::Idle{}));
  EXPECT_FALSE(app_.operation_running());
  // The operation no pane took is withdrawn, and a late finish would find no Running to close.
  EXPECT_EQ(app_.pane_operation().snapshot(), std::nullopt);
  // The key's Running is gone, so a late finish has nothing to close.
  EXPECT_FALSE(status().is_running(key));

  ASSERT_EQ(start(request(2), "settings.display-operation", R"({"SetNightLight":{"enabled":true}})"),
            StartAnswer(start::InFlight{}));
  EXPECT_EQ(app_.running_operation_id(), request(2));
  // A finished status wins over a cancel that arrives with it.
  (void)app_.operation_status().publish(panes::OperationStatus::Failed{*app_.pending_operation_key(), "no compositor"});
  // Status and cancel are seen in the same poll: the Failed outcome is reported, not the cancel.
  EXPECT_EQ(app_.poll_operation_results(request(2), true),
            std::optional<OperationCompletion>(completion::Failed{"device_local_operation_failed", "no compositor"}));
}

TEST_F(Runner, RefusedPublicationIsARefusalNotAnOperationInFlight) {
  // With wake shut down publication is refused, so the start is a refusal and leaves no pending
  // key or cell value; reinstalling wake restores starts.
  wake::shut_down();
  auto answer = start(request(1), kBluetooth, kPowerOn);
  ASSERT_TRUE(std::holds_alternative<start::Rejected>(answer));
  EXPECT_FALSE(app_.operation_running());
  EXPECT_EQ(app_.pending_operation_key(), std::nullopt);
  EXPECT_EQ(app_.pane_operation().snapshot(), std::nullopt);
  wake::install(nullptr);
  EXPECT_EQ(start(request(2), kBluetooth, kPowerOn), StartAnswer(start::InFlight{}));
}

// Input and clock-format changes run inside the runner: status is already Succeeded when start
// returns, and the next poll reports it.
TEST_F(Runner, LocalOperationsAreRecordedUnderTheirKey) {
  constexpr std::string_view kInput = "settings.input-operation";
  constexpr std::string_view kTapOff = R"({"SetTapToClick":{"enabled":false}})";
  ASSERT_EQ(start(request(1), kInput, kTapOff), StartAnswer(start::InFlight{}));
  const std::string key = *actions::parse_device_local_operation(kInput, kTapOff);
  EXPECT_EQ(status(), panes::OperationStatus(panes::OperationStatus::Succeeded{key, "tap to click updated"}));
  EXPECT_EQ(app_.pending_operation_key(), key);
  EXPECT_EQ(app_.section(), sections::SettingsSection::MouseKeyboard);
  // The tap-to-click change is written into the private home's preferences file.
  EXPECT_EQ(nlohmann::json::parse(home_.read_preferences().value())["input"]["tap_to_click"], false);
  EXPECT_EQ(app_.poll_operation_results(request(1), false),
            std::optional<OperationCompletion>(completion::Succeeded{"tap to click updated"}));

  // A failure is recorded too, and the section is switched all the same.
  app_.select_section(sections::SettingsSection::Network);
  // A pointer speed of 1.5 is outside 0.0 to 1.0, so the local run fails, yet the section still
  // switches to MouseKeyboard.
  ASSERT_EQ(start(request(2), kInput, R"({"SetTouchpadPointerSpeed":{"value":1.5}})"), StartAnswer(start::InFlight{}));
  EXPECT_EQ(app_.section(), sections::SettingsSection::MouseKeyboard);
  EXPECT_EQ(app_.poll_operation_results(request(2), false),
            std::optional<OperationCompletion>(
                completion::Failed{"device_local_operation_failed", "input value must be between 0.0 and 1.0"}));

  ASSERT_EQ(start(request(3), "settings.time-date-operation", R"({"SetHourCycle":{"h24":false}})"),
            StartAnswer(start::InFlight{}));
  EXPECT_EQ(app_.section(), sections::SettingsSection::TimeDate);
  EXPECT_EQ(app_.poll_operation_results(request(3), false),
            std::optional<OperationCompletion>(completion::Succeeded{"clock format updated"}));

  // A change of the time service goes to the Time & date page, which asks the service on a worker.
  app_.select_section(sections::SettingsSection::Network);
  // A timezone change is not run locally: it goes to the pane cell and stays Running until the
  // page reports.
  ASSERT_EQ(start(request(4), "settings.time-date-operation", R"({"SetTimezone":{"timezone":"Europe/Oslo"}})"),
            StartAnswer(start::InFlight{}));
  EXPECT_EQ(app_.section(), sections::SettingsSection::TimeDate);
  EXPECT_EQ(app_.pane_operation().snapshot(),
            std::optional<panes::PaneOperation>(actions::TimeDateOperation::SetTimezone{"Europe/Oslo"}));
  EXPECT_TRUE(std::holds_alternative<panes::OperationStatus::Running>(status()));
}

// Device-mesh operations go to their own cell; the pane cell stays empty while status is Running.
TEST_F(Runner, DeviceMeshOperationsGoToTheirOwnCell) {
  ASSERT_EQ(start(request(1), "settings.device-mesh-operation", R"({"SetRole":{"role":"home"}})"),
            StartAnswer(start::InFlight{}));
  EXPECT_EQ(app_.section(), sections::SettingsSection::DevicesSync);
  EXPECT_TRUE(app_.device_mesh_operation().snapshot().has_value());
  EXPECT_EQ(app_.pane_operation().snapshot(), std::nullopt);
  EXPECT_TRUE(std::holds_alternative<panes::OperationStatus::Running>(status()));
}

}  // namespace
}  // namespace settings::settings_app
