/*
 * Tests `check_operation`, which vets each kind of device-local operation before it runs: update
 * schedules, power, network, Bluetooth, audio, display and printer operations. Each test passes a
 * table of operations and expected outcomes through `expect_cases`. An empty string means the
 * check passes; otherwise it is the refusal message. Most checks read a `FakeProbe`, and the tests
 * overwrite its fields to model missing hardware or a failing service. Update checks take no
 * probe, and audio checks take only the probe's graph.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device_local/device_checks.h"
#include "fake_probe.h"

namespace settings::device_local {
namespace {

using namespace settings::actions;
using testing::FakeProbe;

// "" for a check that passes, else its message.
std::string outcome(const CheckResult& result) { return result ? "" : result.error(); }

// One table row: the operation to check and the outcome expected for it, with an empty string for
// a pass.
template <class Op>
struct Case {
  Op operation;
  std::string message;
};

// `run` is any callable that maps an operation to a `CheckResult`, so each test can bind its own
// probe or graph.
template <class Op, class Run>
void expect_cases(const std::vector<Case<Op>>& cases, Run run) {
  // Indexed rather than range-based, so a failing expectation names the row that failed.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(outcome(run(cases[i].operation)), cases[i].message) << "case " << i;
  }
}

// Used to show that non-finite values are refused with the same range message as finite values
// outside the bounds.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Only the schedule label is checked here. "Hourly" is not among the offered schedules, and
// `Check` carries nothing to validate.
TEST(DeviceChecks, UpdateScheduleMustBeOffered) {
  expect_cases<UpdateOperation>({{UpdateOperation::SetSchedule{"Weekly"}, ""},
                                 {UpdateOperation::SetSchedule{"Hourly"}, "unsupported update schedule"},
                                 {UpdateOperation::Check{}, ""}},
                                [](const UpdateOperation& op) { return check_operation(op); });
}

// With the default probe a limit of 80 passes while 60 gets the same message as a device without
// charge-cap control. The message alone therefore doesn't tell an unsupported value from missing
// hardware.
TEST(DeviceChecks, PowerLabelsAndChargeCap) {
  FakeProbe probe;
  auto run = [&](const PowerOperation& op) { return check_operation(op, probe); };
  using P = PowerOperation;
  expect_cases<P>({{P::SetChargeLimit{80}, ""},
                   {P::SetChargeLimit{60}, "battery charge-cap control is unavailable on this device"},
                   {P::SetProfile{"Balanced"}, ""},
                   {P::SetProfile{"Turbo"}, "unsupported power profile"},
                   {P::SetBlankTimeout{"1 minute"}, ""},
                   {P::SetBlankTimeout{"2 minutes"}, "unsupported screen blank timeout"},
                   {P::SetLockTimeout{"45 minutes"}, "unsupported automatic lock timeout"},
                   {P::SetSuspendTimeout{"saver", "1 hour"}, ""},
                   // The label is checked before the profile.
                   {P::SetSuspendTimeout{"eco", "2 hours"}, "unsupported suspend timeout"},
                   {P::SetSuspendTimeout{"eco", "1 hour"}, "unsupported power profile timeout"},
                   {P::SetLidAction{"Lock screen"}, ""},
                   {P::SetCriticalAction{"Hibernate"}, "unsupported power action"},
                   {P::SetAutoSuspend{true}, ""}},
                  run);

  // The probe field holds either a capability or an error. An empty capability and a read error
  // both end in the same refusal, and the read error's text is not passed on.
  probe.capability = std::optional<os_actions::battery::ChargeCapability>{};  // a desktop
  EXPECT_EQ(outcome(run(P::SetChargeLimit{80})), "battery charge-cap control is unavailable on this device");
  probe.capability = std::unexpected(std::string("Could not read the battery"));
  EXPECT_EQ(outcome(run(P::SetChargeLimit{80})), "battery charge-cap control is unavailable on this device");
}

TEST(DeviceChecks, WiredNetworkingMustExist) {
  FakeProbe probe;
  auto run = [&](const NetworkOperation& op) { return check_operation(op, probe); };
  EXPECT_EQ(outcome(run(NetworkOperation::SetWiredEnabled{true})), "");
  // A default `WiredState` means no wired hardware. In the next case the service error's own text
  // becomes the message, unlike the battery case.
  probe.wired_state = os_actions::network::WiredState{};
  EXPECT_EQ(outcome(run(NetworkOperation::SetWiredEnabled{true})), "wired networking is unavailable on this device");
  probe.wired_state = std::unexpected(std::string("the network service is not running"));
  EXPECT_EQ(outcome(run(NetworkOperation::SetWiredEnabled{false})), "the network service is not running");
  // `reads` counts probe queries, so this proves a Wi-Fi switch is checked without consulting the
  // wired state.
  const int reads = probe.reads;
  EXPECT_EQ(outcome(run(NetworkOperation::SetWifiEnabled{true})), "");
  EXPECT_EQ(probe.reads, reads) << "other network operations read nothing";
}

// The rows show the state each operation needs. `Pair` needs an unpaired device, `Connect` a
// paired one not yet connected, `Disconnect` a connected one, and `Forget` a paired one. A path
// the probe doesn't know gets a different message from one in the wrong state.
TEST(DeviceChecks, BluetoothDeviceMustExistInAFittingState) {
  FakeProbe probe;
  auto run = [&](const BluetoothOperation& op) { return check_operation(op, probe); };
  using B = BluetoothOperation;
  const std::string changed = "Bluetooth device state changed; refresh and try again";
  expect_cases<B>({{B::Pair{"/bt/new"}, ""},
                   {B::Pair{"/bt/paired"}, changed},
                   {B::Connect{"/bt/paired"}, ""},
                   {B::Connect{"/bt/paired_connected"}, changed},
                   {B::Connect{"/bt/new"}, changed},
                   {B::Disconnect{"/bt/paired_connected"}, ""},
                   {B::Disconnect{"/bt/paired"}, changed},
                   {B::Forget{"/bt/paired"}, ""},
                   {B::Forget{"/bt/new"}, changed},
                   {B::Forget{"/bt/gone"}, "Bluetooth device is no longer available"},
                   {B::SetPowered{true}, ""}},
                  run);
  // A failed device listing passes the service's error text through as the refusal.
  probe.devices = std::unexpected(std::string("the Bluetooth service is not running"));
  EXPECT_EQ(outcome(run(B::Pair{"/bt/new"})), "the Bluetooth service is not running");
}

TEST(DeviceChecks, AudioStreamsDevicesAndLevels) {
  FakeProbe probe;
  // The audio check takes the probe's graph itself rather than the probe, plus four flags passed
  // here as all true.
  auto run = [&](const AudioOperation& op) { return check_operation(op, probe.graph, {true, true, true, true}); };
  using A = AudioOperation;
  // Volume bounds are inclusive: 0.0 and 1.0 pass, 1.0000001 fails. The outcomes fix the roles of
  // the graph's ids: 30 is a device with profile 1, 40 an output, 50 an input, 60 a playback
  // stream and 70 a recording stream. In `RouteStream` the flag picks playback (true) or recording
  // (false), and the target must be a device of the matching side. A missing target passes.
  expect_cases<A>(
      {{A::SetOutputVolume{1.0}, ""},
       {A::SetOutputVolume{0.0}, ""},
       {A::SetOutputVolume{1.0000001}, "output volume must be between 0 and 1"},
       {A::SetInputVolume{kNaN}, "input volume must be between 0 and 1"},
       {A::SetBalance{-kInf}, "output balance must be between 0 and 1"},
       {A::SetDeviceProfile{30, 1}, ""},
       {A::SetDeviceProfile{30, 2}, "audio profile is no longer available"},
       {A::SetDeviceProfile{31, 1}, "audio hardware is no longer available"},
       {A::RouteStream{60, true, std::nullopt}, ""},
       {A::RouteStream{60, true, 40}, ""},
       {A::RouteStream{60, true, 50}, "audio route is no longer available"},
       // A stream that has ended.
       {A::RouteStream{61, true, std::nullopt}, "audio stream is no longer available"},
       {A::RouteStream{60, false, std::nullopt}, "audio stream is no longer available"},
       {A::RouteStream{70, false, 50}, ""},
       {A::SetStreamVolume{70, 0.5}, ""},
       {A::SetStreamVolume{70, 2.0}, "stream volume must be between 0 and 1"},
       {A::SetStreamVolume{99, 0.5}, "audio stream is no longer available"},
       {A::SetStreamMuted{99, true}, "audio stream is no longer available"},
       {A::SelectOutput{40}, ""},
       {A::SelectOutput{50}, "audio output device is no longer available"},
       {A::SelectInput{40}, "audio input device is no longer available"},
       {A::RoutePlayback{70, 40}, "playback stream is no longer available"},
       {A::RoutePlayback{60, 41}, "audio output device is no longer available"},
       {A::RouteRecording{60, 50}, "recording stream is no longer available"},
       {A::RouteRecording{70, 40}, "audio input device is no longer available"},
       {A::SetOutputMuted{true}, ""}},
      run);
}

// The rows fix the probe's displays. eDP-1 and DP-1 are connected and HDMI-A-1 is not. Only DP-1
// offers HDR and VRR, and both are refused elsewhere even when turning them off. eDP-1 offers 1920
// × 1080 at 60 Hz, given as 60000 in `SetMode`, and a profile with id "srgb" whose accepted label
// is "sRGB · srgb". Position and mirror labels may be up to 160 characters.
TEST(DeviceChecks, DisplayOutputsAndTheirCapabilities) {
  FakeProbe probe;
  auto run = [&](const DisplayOperation& op) { return check_operation(op, probe); };
  using D = DisplayOperation;
  const std::string gone = "display output is no longer available.";
  const std::string profile_gone = "colour profile is no longer available for that output";
  expect_cases<D>(
      {{D::SetBrightness{kNaN}, "display brightness must be between 0 and 1"},
       {D::SetNightLightTemperature{"Warm · 3700 K"}, ""},
       {D::SetNightLightTemperature{"Warm"}, "unsupported Night Light warmth"},
       {D::SetScale{"110%"}, "unsupported display scale"},
       {D::SetOutputScale{"eDP-1", "150%"}, ""},
       {D::SetOutputScale{"eDP-1", "300%"}, "unsupported output scale"},
       // An unplugged display, whatever is asked of it.
       {D::SetOutputScale{"HDMI-A-1", "300%"}, gone},
       {D::SetPrimary{"HDMI-A-1", true}, gone},
       {D::SetPosition{"eDP-1", std::string(160, 'x')}, ""},
       {D::SetPosition{"eDP-1", std::string(161, 'x')}, "display position label is too long"},
       {D::SetMirror{"eDP-1", std::string(161, 'x')}, "display mirror label is too long"},
       {D::SetModeLabel{"eDP-1", "1920 × 1080 @ 60 Hz"}, ""},
       {D::SetModeLabel{"eDP-1", "1280 × 720 @ 60 Hz"}, "display mode is no longer supported by that output"},
       {D::SetMode{"eDP-1", {1920, 1080, 60000}}, ""},
       {D::SetMode{"eDP-1", {1920, 1080, 144000}}, "display mode is no longer supported by that output"},
       {D::SetTransformLabel{"eDP-1", "Portrait left"}, ""},
       {D::SetTransformLabel{"eDP-1", "Sideways"}, "unsupported display orientation"},
       {D::SetColorProfileLabel{"eDP-1", "System default"}, ""},
       {D::SetColorProfileLabel{"eDP-1", "sRGB · srgb"}, ""},
       {D::SetColorProfileLabel{"eDP-1", "srgb · sRGB"}, profile_gone},
       {D::SetColorProfile{"DP-1", std::nullopt}, ""},
       {D::SetColorProfile{"eDP-1", "srgb"}, ""},
       {D::SetColorProfile{"eDP-1", "adobe"}, profile_gone},
       // HDR and VRR asked of an output without them, also to turn them off.
       {D::SetHdr{"eDP-1", false}, "HDR is not available for that output"},
       {D::SetHdr{"DP-1", true}, ""},
       {D::SetVrr{"eDP-1", false}, "variable refresh rate is not available for that output"},
       {D::SetVrr{"DP-1", true}, ""},
       {D::Apply{}, ""}},
      run);

  // A failed snapshot read gives a fixed message for any display operation; the error text is not
  // passed through.
  probe.displays = std::unexpected(std::string("unreadable snapshot"));
  EXPECT_EQ(outcome(run(D::SetEnabled{"eDP-1", true})), "live display capabilities are unavailable");
}

// The rows fix the probe's queues: "lab" is enabled, "office" is disabled and "basement" is
// absent. Asking for the enabled state a queue already has is refused as a state change. Job
// office-12 exists and office-13 does not.
TEST(DeviceChecks, PrinterQueuesAndJobs) {
  FakeProbe probe;
  auto run = [&](const PrinterOperation& op) { return check_operation(op, probe); };
  using P = PrinterOperation;
  const std::string changed = "printer queue state changed; refresh and try again";
  expect_cases<P>({{P::SetDefault{"lab"}, ""},
                   // A queue that was removed.
                   {P::Remove{"basement"}, "printer queue is no longer available"},
                   {P::ConfirmRemove{"basement"}, "printer queue is no longer available"},
                   {P::ConfirmRemove{"lab"}, ""},
                   {P::SetEnabled{"office", true}, ""},
                   {P::SetEnabled{"lab", true}, changed},
                   {P::SetEnabled{"lab", false}, ""},
                   {P::SetEnabled{"office", false}, changed},
                   {P::CancelJob{"office-12"}, ""},
                   {P::RetryJob{"office-13"}, "print job is no longer available"},
                   {P::Refresh{}, ""}},
                  run);
  // A printing service that does not answer lists nothing.
  probe.queues = std::unexpected(std::string("Could not reach the printing service"));
  // Unlike the Bluetooth and network cases, the service error text is dropped and the ordinary
  // not-available messages apply, even for the queue and job that existed before.
  probe.jobs = std::unexpected(std::string("Could not reach the printing service"));
  EXPECT_EQ(outcome(run(P::SetDefault{"lab"})), "printer queue is no longer available");
  EXPECT_EQ(outcome(run(P::CancelJob{"office-12"})), "print job is no longer available");
}

}  // namespace
}  // namespace settings::device_local
