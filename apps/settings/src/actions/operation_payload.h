#pragma once
// JSON of the operation payloads and of `SettingsAction`.
//
// Written compactly, fields in declaration order, unit variants as strings and struct variants as
// one-key objects: this is the canonical text that operation keys compare, so decode followed by
// encode maps every accepted spelling of a payload (any key order, white space, array form, unknown
// keys) to the same bytes. Reading is strict; the error's `text()` is what callers report.
#include <expected>
#include <string>
#include <string_view>
#include <tuple>

#include "actions/account_operations.h"
#include "actions/hardware_operations.h"
#include "actions/settings_action.h"
#include "actions/system_operations.h"
#include "orvo_json/error.h"

namespace settings::actions {

// Defined for the sixteen operation enumerations, `SettingsAction` and `SettingValue`.
template <class Payload>
std::string encode_payload(const Payload& payload);
template <class Payload>
std::expected<Payload, orvo_json::Error> decode_payload(std::string_view json);

// Each is instantiated once, beside the description of its JSON; no other file instantiates them,
// even one compiled in the same batch as such a description.
extern template std::string encode_payload(const AccountOperation&);
extern template std::expected<AccountOperation, orvo_json::Error> decode_payload<AccountOperation>(std::string_view);
extern template std::string encode_payload(const UpdateOperation&);
extern template std::expected<UpdateOperation, orvo_json::Error> decode_payload<UpdateOperation>(std::string_view);
extern template std::string encode_payload(const KeyboardSourceOperation&);
extern template std::expected<KeyboardSourceOperation, orvo_json::Error> decode_payload<KeyboardSourceOperation>(std::string_view);
extern template std::string encode_payload(const InputOperation&);
extern template std::expected<InputOperation, orvo_json::Error> decode_payload<InputOperation>(std::string_view);
extern template std::string encode_payload(const TimeDateOperation&);
extern template std::expected<TimeDateOperation, orvo_json::Error> decode_payload<TimeDateOperation>(std::string_view);
extern template std::string encode_payload(const PowerOperation&);
extern template std::expected<PowerOperation, orvo_json::Error> decode_payload<PowerOperation>(std::string_view);
extern template std::string encode_payload(const NetworkOperation&);
extern template std::expected<NetworkOperation, orvo_json::Error> decode_payload<NetworkOperation>(std::string_view);
extern template std::string encode_payload(const BluetoothOperation&);
extern template std::expected<BluetoothOperation, orvo_json::Error> decode_payload<BluetoothOperation>(std::string_view);
extern template std::string encode_payload(const StorageOperation&);
extern template std::expected<StorageOperation, orvo_json::Error> decode_payload<StorageOperation>(std::string_view);
extern template std::string encode_payload(const AudioOperation&);
extern template std::expected<AudioOperation, orvo_json::Error> decode_payload<AudioOperation>(std::string_view);
extern template std::string encode_payload(const DisplayOperation&);
extern template std::expected<DisplayOperation, orvo_json::Error> decode_payload<DisplayOperation>(std::string_view);
extern template std::string encode_payload(const PrinterOperation&);
extern template std::expected<PrinterOperation, orvo_json::Error> decode_payload<PrinterOperation>(std::string_view);
extern template std::string encode_payload(const UserOperation&);
extern template std::expected<UserOperation, orvo_json::Error> decode_payload<UserOperation>(std::string_view);
extern template std::string encode_payload(const AgentModelOperation&);
extern template std::expected<AgentModelOperation, orvo_json::Error> decode_payload<AgentModelOperation>(std::string_view);
extern template std::string encode_payload(const DeviceMeshOperation&);
extern template std::expected<DeviceMeshOperation, orvo_json::Error> decode_payload<DeviceMeshOperation>(std::string_view);
extern template std::string encode_payload(const AgentProviderOperation&);
extern template std::expected<AgentProviderOperation, orvo_json::Error> decode_payload<AgentProviderOperation>(std::string_view);
extern template std::string encode_payload(const SettingsAction&);
extern template std::expected<SettingsAction, orvo_json::Error> decode_payload<SettingsAction>(std::string_view);
extern template std::string encode_payload(const SettingValue&);
extern template std::expected<SettingValue, orvo_json::Error> decode_payload<SettingValue>(std::string_view);

// The operation enumerations in the order of the root's table of declared operation kinds.
using OperationPayloads =
    std::tuple<AccountOperation, UpdateOperation, KeyboardSourceOperation, InputOperation, TimeDateOperation,
               PowerOperation, NetworkOperation, BluetoothOperation, StorageOperation, AudioOperation, DisplayOperation,
               PrinterOperation, UserOperation, AgentModelOperation, DeviceMeshOperation, AgentProviderOperation>;

}  // namespace settings::actions
