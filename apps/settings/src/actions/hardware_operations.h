/*
 * Declares the payloads of the network, Bluetooth, audio, display and printer operations as small
 * value structs, one namespace per area, each area closed by a std::variant subtype. A caller
 * builds a payload by constructing one alternative through the inherited variant constructors, and
 * names it through the aliases inside the variant, for example NetworkOperation::SetWifiEnabled.
 * Each struct defaults its ==, so two payloads are equal only when they hold the same alternative
 * and every member matches. The encoder writes fields in declaration order, so reordering members
 * here changes the canonical text that operation keys compare.
 */
#pragma once
// Payloads of the hardware and connectivity areas: network, Bluetooth, sound, displays and printers.
// Every enumeration here is externally tagged in JSON and carries its operation kind in `kKind`;
// operation_payload.h reads and writes them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "settings_store/display_types.h"

namespace settings::actions {

// Networking radios and diagnostics.
namespace network_operation {
// A fieldless alternative: it is written as a bare string rather than an object, and any two
// Refresh values compare equal.
struct Refresh {
  bool operator==(const Refresh&) const = default;
};
struct SetWifiEnabled {
  // Defaults to false, so a value-initialised alternative carries false rather than an
  // indeterminate bool; the same holds for each bool member in this file.
  bool enabled = false;
  bool operator==(const SetWifiEnabled&) const = default;
};
struct SetWiredEnabled {
  bool enabled = false;
  bool operator==(const SetWiredEnabled&) const = default;
};
struct SetAirplaneMode {
  bool enabled = false;
  bool operator==(const SetAirplaneMode&) const = default;
};
struct SetHotspot {
  bool enabled = false;
  bool operator==(const SetHotspot&) const = default;
};
struct SetMobileBroadband {
  bool enabled = false;
  bool operator==(const SetMobileBroadband&) const = default;
};
// Carries no data, so two RunDiagnostics requests are indistinguishable once encoded.
struct RunDiagnostics {
  bool operator==(const RunDiagnostics&) const = default;
};
}  // namespace network_operation

// A default-constructed NetworkOperation holds Refresh, the first alternative; the alternatives'
// order also fixes each one's variant index.
struct NetworkOperation
    : std::variant<network_operation::Refresh, network_operation::SetWifiEnabled, network_operation::SetWiredEnabled,
                   network_operation::SetAirplaneMode, network_operation::SetHotspot,
                   network_operation::SetMobileBroadband, network_operation::RunDiagnostics> {
  using variant::variant;
  // One kind for the whole enumeration: all seven network alternatives share it, and the
  // alternative itself is told apart only inside the payload text.
  static constexpr std::string_view kKind = "settings.network-operation";
  using Refresh = network_operation::Refresh;
  using SetWifiEnabled = network_operation::SetWifiEnabled;
  using SetWiredEnabled = network_operation::SetWiredEnabled;
  using SetAirplaneMode = network_operation::SetAirplaneMode;
  using SetHotspot = network_operation::SetHotspot;
  using SetMobileBroadband = network_operation::SetMobileBroadband;
  using RunDiagnostics = network_operation::RunDiagnostics;
};

// Bluetooth; `path` is the device path the Bluetooth backend lists.
namespace bluetooth_operation {
// The one Bluetooth alternative with a flag; because it comes first, a default-constructed
// BluetoothOperation holds SetPowered with enabled false.
struct SetPowered {
  bool enabled = false;
  bool operator==(const SetPowered&) const = default;
};
struct StartScan {
  bool operator==(const StartScan&) const = default;
};
struct Refresh {
  bool operator==(const Refresh&) const = default;
};
// The path is held as an owned std::string and the struct does no checking, so an empty path
// reaches the encoder unchanged.
struct Pair {
  std::string path;
  bool operator==(const Pair&) const = default;
};
struct Connect {
  std::string path;
  bool operator==(const Connect&) const = default;
};
struct Disconnect {
  std::string path;
  bool operator==(const Disconnect&) const = default;
};
// Same shape as Pair, Connect and Disconnect; only the alternative differs, so equality never
// matches a Forget against a Connect of the same path.
struct Forget {
  std::string path;
  bool operator==(const Forget&) const = default;
};
}  // namespace bluetooth_operation

struct BluetoothOperation
    : std::variant<bluetooth_operation::SetPowered, bluetooth_operation::StartScan, bluetooth_operation::Refresh,
                   bluetooth_operation::Pair, bluetooth_operation::Connect, bluetooth_operation::Disconnect,
                   bluetooth_operation::Forget> {
  using variant::variant;
  // Shared by all seven Bluetooth alternatives.
  static constexpr std::string_view kKind = "settings.bluetooth-operation";
  using SetPowered = bluetooth_operation::SetPowered;
  using StartScan = bluetooth_operation::StartScan;
  using Refresh = bluetooth_operation::Refresh;
  using Pair = bluetooth_operation::Pair;
  using Connect = bluetooth_operation::Connect;
  using Disconnect = bluetooth_operation::Disconnect;
  using Forget = bluetooth_operation::Forget;
};

// Sound; ids are those of the audio graph, level `value`s are slider values (0 to 1).
namespace audio_operation {
// Nothing here clamps the level, so a value outside the slider range is carried through as given.
struct SetOutputVolume {
  double value = 0;
  bool operator==(const SetOutputVolume&) const = default;
};
struct SetOutputMuted {
  bool muted = false;
  bool operator==(const SetOutputMuted&) const = default;
};
struct SetInputVolume {
  double value = 0;
  bool operator==(const SetInputVolume&) const = default;
};
// Defaults to 0; with the other level alternatives it compares doubles with ==, so a payload
// holding NaN is unequal even to itself.
struct SetBalance {
  double value = 0;
  bool operator==(const SetBalance&) const = default;
};
struct SetMono {
  bool enabled = false;
  bool operator==(const SetMono&) const = default;
};
// Both ids default to 0, and 0 is an ordinary value here, not a marker for an unset id.
struct SetDeviceProfile {
  std::uint32_t device_id = 0;
  std::uint32_t profile_index = 0;
  bool operator==(const SetDeviceProfile&) const = default;
};
// Unlike RoutePlayback and RouteRecording, whose device id is always present, this one may leave
// it empty; equality treats two empty device_ids as equal and an empty one as unequal to any set
// id, including 0.
struct RouteStream {
  std::uint32_t stream_id = 0;
  // One flag picks whether stream_id names a playback stream or a recording stream, so the same id
  // with a different flag is a different payload.
  bool playback = false;
  std::optional<std::uint32_t> device_id;
  bool operator==(const RouteStream&) const = default;
};
// A per-stream level, paired with stream_id, unlike the device-wide SetOutputVolume and
// SetInputVolume.
struct SetStreamVolume {
  std::uint32_t stream_id = 0;
  double value = 0;
  bool operator==(const SetStreamVolume&) const = default;
};
struct SetStreamMuted {
  std::uint32_t stream_id = 0;
  bool muted = false;
  bool operator==(const SetStreamMuted&) const = default;
};
// Carries no target state, so repeating it flips the diagnostics rather than setting them.
struct ToggleDiagnostics {
  bool operator==(const ToggleDiagnostics&) const = default;
};
// The only member is one bool, so exactly two distinct TestChannel payloads exist.
struct TestChannel {
  bool left = false;
  bool operator==(const TestChannel&) const = default;
};
struct ToggleMicrophoneMeter {
  bool operator==(const ToggleMicrophoneMeter&) const = default;
};
// Selects by numeric device id, where the default 0 is a real id value.
struct SelectOutput {
  std::uint32_t device_id = 0;
  bool operator==(const SelectOutput&) const = default;
};
struct SelectInput {
  std::uint32_t device_id = 0;
  bool operator==(const SelectInput&) const = default;
};
// Both ids are required, in contrast to RouteStream, whose device id is optional.
struct RoutePlayback {
  std::uint32_t stream_id = 0;
  std::uint32_t device_id = 0;
  bool operator==(const RoutePlayback&) const = default;
};
struct RouteRecording {
  std::uint32_t stream_id = 0;
  std::uint32_t device_id = 0;
  bool operator==(const RouteRecording&) const = default;
};
}  // namespace audio_operation

// Sixteen alternatives; a default-constructed AudioOperation holds SetOutputVolume with value 0.
struct AudioOperation
    : std::variant<audio_operation::SetOutputVolume, audio_operation::SetOutputMuted, audio_operation::SetInputVolume,
                   audio_operation::SetBalance, audio_operation::SetMono, audio_operation::SetDeviceProfile,
                   audio_operation::RouteStream, audio_operation::SetStreamVolume, audio_operation::SetStreamMuted,
                   audio_operation::ToggleDiagnostics, audio_operation::TestChannel,
                   audio_operation::ToggleMicrophoneMeter, audio_operation::SelectOutput, audio_operation::SelectInput,
                   audio_operation::RoutePlayback, audio_operation::RouteRecording> {
  using variant::variant;
  // Shared by all sixteen audio alternatives.
  static constexpr std::string_view kKind = "settings.audio-operation";
  using SetOutputVolume = audio_operation::SetOutputVolume;
  using SetOutputMuted = audio_operation::SetOutputMuted;
  using SetInputVolume = audio_operation::SetInputVolume;
  using SetBalance = audio_operation::SetBalance;
  using SetMono = audio_operation::SetMono;
  using SetDeviceProfile = audio_operation::SetDeviceProfile;
  using RouteStream = audio_operation::RouteStream;
  using SetStreamVolume = audio_operation::SetStreamVolume;
  using SetStreamMuted = audio_operation::SetStreamMuted;
  using ToggleDiagnostics = audio_operation::ToggleDiagnostics;
  using TestChannel = audio_operation::TestChannel;
  using ToggleMicrophoneMeter = audio_operation::ToggleMicrophoneMeter;
  using SelectOutput = audio_operation::SelectOutput;
  using SelectInput = audio_operation::SelectInput;
  using RoutePlayback = audio_operation::RoutePlayback;
  using RouteRecording = audio_operation::RouteRecording;
};

// Displays; `connector` names an output, `label` fields carry choice texts.
namespace display_operation {
// Area-wide with no connector, unlike the per-output alternatives further down.
struct SetBrightness {
  double value = 0;
  bool operator==(const SetBrightness&) const = default;
};
struct SetAutoBrightness {
  bool enabled = false;
  bool operator==(const SetAutoBrightness&) const = default;
};
struct SetNightLight {
  bool enabled = false;
  bool operator==(const SetNightLight&) const = default;
};
// The temperature travels as a choice label, not as a number.
struct SetNightLightTemperature {
  std::string label;
  bool operator==(const SetNightLightTemperature&) const = default;
};
// SetScale has no connector and applies area-wide, while SetOutputScale below names one output
// together with its label.
struct SetScale {
  std::string label;
  bool operator==(const SetScale&) const = default;
};
// Pairs an output with a flag, so clearing primary status is expressed as the same alternative
// with primary false.
struct SetPrimary {
  std::string connector;
  bool primary = false;
  bool operator==(const SetPrimary&) const = default;
};
struct SetOutputScale {
  std::string connector;
  std::string label;
  bool operator==(const SetOutputScale&) const = default;
};
struct SetPosition {
  std::string connector;
  std::string label;
  bool operator==(const SetPosition&) const = default;
};
struct SetMirror {
  std::string connector;
  std::string label;
  bool operator==(const SetMirror&) const = default;
};
// Carries the mode as choice text; SetMode below carries a typed OutputMode, and both sit side by
// side in the variant, as do the transform and colour-profile pairs.
struct SetModeLabel {
  std::string connector;
  std::string label;
  bool operator==(const SetModeLabel&) const = default;
};
struct SetTransformLabel {
  std::string connector;
  std::string label;
  bool operator==(const SetTransformLabel&) const = default;
};
struct SetColorProfileLabel {
  std::string connector;
  std::string label;
  bool operator==(const SetColorProfileLabel&) const = default;
};
struct SetEnabled {
  std::string connector;
  bool enabled = false;
  bool operator==(const SetEnabled&) const = default;
};
struct SetMode {
  std::string connector;
  settings_store::hardware::OutputMode mode;
  bool operator==(const SetMode&) const = default;
};
struct SetTransform {
  std::string connector;
  // Defaults to OutputTransform::Normal, so a SetTransform built without a transform requests the
  // normal orientation.
  settings_store::hardware::OutputTransform transform = settings_store::hardware::OutputTransform::Normal;
  bool operator==(const SetTransform&) const = default;
};
struct SetHdr {
  std::string connector;
  bool enabled = false;
  bool operator==(const SetHdr&) const = default;
};
struct SetVrr {
  std::string connector;
  bool enabled = false;
  bool operator==(const SetVrr&) const = default;
};
struct SetColorProfile {
  std::string connector;
  // An empty optional and an empty string are distinct values here and compare unequal.
  std::optional<std::string> profile;
  bool operator==(const SetColorProfile&) const = default;
};
// Apply, Confirm and Revert carry no connector or values and are written as bare strings.
struct Apply {
  bool operator==(const Apply&) const = default;
};
struct Confirm {
  bool operator==(const Confirm&) const = default;
};
struct Revert {
  bool operator==(const Revert&) const = default;
};
}  // namespace display_operation

// Twenty-one alternatives; a default-constructed DisplayOperation holds SetBrightness with value
// 0.
struct DisplayOperation
    : std::variant<display_operation::SetBrightness, display_operation::SetAutoBrightness,
                   display_operation::SetNightLight, display_operation::SetNightLightTemperature,
                   display_operation::SetScale, display_operation::SetPrimary, display_operation::SetOutputScale,
                   display_operation::SetPosition, display_operation::SetMirror, display_operation::SetModeLabel,
                   display_operation::SetTransformLabel, display_operation::SetColorProfileLabel,
                   display_operation::SetEnabled, display_operation::SetMode, display_operation::SetTransform,
                   display_operation::SetHdr, display_operation::SetVrr, display_operation::SetColorProfile,
                   display_operation::Apply, display_operation::Confirm, display_operation::Revert> {
  using variant::variant;
  // Shared by all twenty-one display alternatives.
  static constexpr std::string_view kKind = "settings.display-operation";
  using SetBrightness = display_operation::SetBrightness;
  using SetAutoBrightness = display_operation::SetAutoBrightness;
  using SetNightLight = display_operation::SetNightLight;
  using SetNightLightTemperature = display_operation::SetNightLightTemperature;
  using SetScale = display_operation::SetScale;
  using SetPrimary = display_operation::SetPrimary;
  using SetOutputScale = display_operation::SetOutputScale;
  using SetPosition = display_operation::SetPosition;
  using SetMirror = display_operation::SetMirror;
  using SetModeLabel = display_operation::SetModeLabel;
  using SetTransformLabel = display_operation::SetTransformLabel;
  using SetColorProfileLabel = display_operation::SetColorProfileLabel;
  using SetEnabled = display_operation::SetEnabled;
  using SetMode = display_operation::SetMode;
  using SetTransform = display_operation::SetTransform;
  using SetHdr = display_operation::SetHdr;
  using SetVrr = display_operation::SetVrr;
  using SetColorProfile = display_operation::SetColorProfile;
  using Apply = display_operation::Apply;
  using Confirm = display_operation::Confirm;
  using Revert = display_operation::Revert;
};

// Printers; `name` is a print-queue name, `id` a print-job id.
namespace printer_operation {
// A separate type from network_operation::Refresh and bluetooth_operation::Refresh; the namespaces
// keep the names apart, and each variant's alias picks its own.
struct Refresh {
  bool operator==(const Refresh&) const = default;
};
struct Discover {
  bool operator==(const Discover&) const = default;
};
// Queues are named by string, so the struct cannot tell an unknown name from a known one.
struct SetDefault {
  std::string name;
  bool operator==(const SetDefault&) const = default;
};
// Not the same type as display_operation::SetEnabled, which is keyed by connector rather than
// queue name.
struct SetEnabled {
  std::string name;
  bool enabled = false;
  bool operator==(const SetEnabled&) const = default;
};
// Holds the same single field as ConfirmRemove, but as a different alternative: a Remove and a
// ConfirmRemove for one name never compare equal.
struct Remove {
  std::string name;
  bool operator==(const Remove&) const = default;
};
// Job ids are strings, not numbers, so leading zeros or other forms are kept exactly as given.
struct CancelJob {
  std::string id;
  bool operator==(const CancelJob&) const = default;
};
struct RetryJob {
  std::string id;
  bool operator==(const RetryJob&) const = default;
};
// The confirming step of a Remove: removes the queue that Remove marked.
struct ConfirmRemove {
  std::string name;
  bool operator==(const ConfirmRemove&) const = default;
};
}  // namespace printer_operation

// Eight alternatives; a default-constructed PrinterOperation holds Refresh.
struct PrinterOperation
    : std::variant<printer_operation::Refresh, printer_operation::Discover, printer_operation::SetDefault,
                   printer_operation::SetEnabled, printer_operation::Remove, printer_operation::CancelJob,
                   printer_operation::RetryJob, printer_operation::ConfirmRemove> {
  using variant::variant;
  // Shared by all eight printer alternatives.
  static constexpr std::string_view kKind = "settings.printer-operation";
  using Refresh = printer_operation::Refresh;
  using Discover = printer_operation::Discover;
  using SetDefault = printer_operation::SetDefault;
  using SetEnabled = printer_operation::SetEnabled;
  using Remove = printer_operation::Remove;
  using CancelJob = printer_operation::CancelJob;
  using RetryJob = printer_operation::RetryJob;
  using ConfirmRemove = printer_operation::ConfirmRemove;
};
}  // namespace settings::actions
