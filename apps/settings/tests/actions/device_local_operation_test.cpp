/*
 * Checks the reader that turns a device-local operation's kind and JSON payload into either a key
 * or an error message. The read helper flattens each result into one string, so a single table can
 * compare keys and messages alike. The first test shows that different spellings of one operation
 * give one key. That key is the kind, a colon and the canonical compact JSON. The same test pins
 * the exact messages for unknown kinds and undecodable payloads. The second test walks fourteen
 * kinds and checks that each decodes only with its own enumeration.
 */
#include <string>

#include <gtest/gtest.h>

#include "actions/device_local_operation.h"

namespace settings::actions {
namespace {

// Most rows use this kind, and the expected keys below start with it followed by a colon.
constexpr const char* kNetworkOperationKind = "settings.network-operation";
// Every spelling of the Wi-Fi-on operation must reduce to this key: white space removed, unknown
// members dropped, and the array form turned into the named-field object.
constexpr const char* kWifiOnKey = R"(settings.network-operation:{"SetWifiEnabled":{"enabled":true}})";

// "key:" followed by the key, or "error:" followed by the message.
std::string read(std::string_view kind, std::string_view payload) {
  // The result is either the key or an error string, told apart by its conversion to bool.
  auto key = parse_device_local_operation(kind, payload);
  // The two prefixes keep an error text from ever matching an expected key, even if the remaining
  // strings were alike.
  return key ? "key:" + *key : "error:" + key.error();
}

// Keys are canonical, not copies of the input. In the display row the array [1920,1080,60000]
// becomes named width, height and refresh_mhz fields. In the device-mesh row, enabled given first
// comes back after id, in declaration order. The kind is matched byte for byte, so a capital
// letter, a trailing blank or an empty kind gives the fixed unknown-type message.
TEST(DeviceLocalReader, KeysEverySpellingOfAnOperationAlikeAndRefusesTheRestWithItsMessage) {
  // Decode errors carry a column counted from one along the line. In the trailing-value row the
  // first value ends at column 35, a space follows, and the opening quote of "Refresh" at column
  // 37 is reported. For {"SetWifiEnabled":{}} the reported column 20 is the closing brace of the
  // empty field object. For {} it is the brace at column 2, and for an empty payload column 0.
  const struct {
    const char* what;
    const char* kind;
    std::string payload;
    std::string expected;
  } cases[] = {
      {"compact", kNetworkOperationKind, R"({"SetWifiEnabled":{"enabled":true}})", std::string("key:") + kWifiOnKey},
      {"spaces and line breaks", kNetworkOperationKind, "{ \"SetWifiEnabled\" :\n  { \"enabled\" : true } }\n",
       std::string("key:") + kWifiOnKey},
      {"unknown member dropped", kNetworkOperationKind, R"({"SetWifiEnabled":{"band":"5GHz","enabled":true}})",
       std::string("key:") + kWifiOnKey},
      {"array form", kNetworkOperationKind, R"({"SetWifiEnabled":[true]})", std::string("key:") + kWifiOnKey},
      {"unit variant as a string", kNetworkOperationKind, R"("Refresh")", R"(key:settings.network-operation:"Refresh")"},
      {"unit variant as an object", kNetworkOperationKind, R"({"Refresh":null})", R"(key:settings.network-operation:"Refresh")"},
      {"display mode", "settings.display-operation",
       R"({"SetMode":{"connector":"DP-1","mode":[1920,1080,60000]}})",
       R"(key:settings.display-operation:{"SetMode":{"connector":"DP-1","mode":{"width":1920,"height":1080,"refresh_mhz":60000}}})"},
      {"last of the table", "settings.device-mesh-operation", R"({"SetWorkspace":{"enabled":true,"id":7}})",
       R"(key:settings.device-mesh-operation:{"SetWorkspace":{"id":7,"enabled":true}})"},
      // Kinds outside the table, compared byte for byte.
      {"account kind", "settings.account-operation", R"({"Test":{"id":"a1"}})",
       "error:unknown device-local operation type"},
      {"provider kind", "settings.agent-provider-operation", R"({"SetDefault":{"id":"p"}})",
       "error:unknown device-local operation type"},
      {"open pane", "settings.open-pane", R"("network")", "error:unknown device-local operation type"},
      {"capitalised kind", "Settings.network-operation", R"("Refresh")", "error:unknown device-local operation type"},
      {"kind with a trailing blank", "settings.network-operation ", R"("Refresh")",
       "error:unknown device-local operation type"},
      {"empty kind", "", R"("Refresh")", "error:unknown device-local operation type"},
      // Payloads that do not decode: the decoder's message with its position.
      {"empty payload", kNetworkOperationKind, "", "error:EOF while parsing a value at line 1 column 0"},
      {"empty object", kNetworkOperationKind, "{}", "error:expected value at line 1 column 2"},
      {"trailing value", kNetworkOperationKind, R"({"SetWifiEnabled":{"enabled":true}} "Refresh")",
       "error:trailing characters at line 1 column 37"},
      {"missing field", kNetworkOperationKind, R"({"SetWifiEnabled":{}})", "error:missing field `enabled` at line 1 column 20"},
      {"another kind's variant", "settings.display-operation", R"({"SetOutputVolume":{"value":0.5}})",
       "error:unknown variant `SetOutputVolume`, expected one of `SetBrightness`, `SetAutoBrightness`, "
       "`SetNightLight`, `SetNightLightTemperature`, `SetScale`, `SetPrimary`, `SetOutputScale`, `SetPosition`, "
       "`SetMirror`, `SetModeLabel`, `SetTransformLabel`, `SetColorProfileLabel`, `SetEnabled`, `SetMode`, "
       "`SetTransform`, `SetHdr`, `SetVrr`, `SetColorProfile`, `Apply`, `Confirm`, `Revert` at line 1 column 19"},
      {"out of range", "settings.power-operation", R"({"SetChargeLimit":{"percent":4294967296}})",
       "error:invalid value: integer `4294967296`, expected u32 at line 1 column 39"},
      {"wrong type", kNetworkOperationKind, R"({"SetWifiEnabled":{"enabled":"yes"}})",
       "error:invalid type: string \"yes\", expected a boolean at line 1 column 34"},
  };
  for (const auto& c : cases) {
    // The row's label is attached to any failure, since every row reports from the same EXPECT
    // line.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read(c.kind, c.payload), c.expected);
  }
}

// Every payload here is already in canonical compact form, so the expected key is the kind, a
// colon and the payload unchanged.
TEST(DeviceLocalReader, ReadsEachOfTheFourteenKindsWithItsOwnEnumeration) {
  const struct {
    const char* kind;
    const char* payload;
  } kinds[] = {
      {"settings.update-operation", R"("Check")"},
      {"settings.keyboard-source-operation", R"({"MoveUp":{"index":2}})"},
      {"settings.input-operation", R"({"SetKeyRepeat":{"value":0.5}})"},
      {"settings.time-date-operation", R"({"SetHourCycle":{"h24":true}})"},
      {"settings.power-operation", R"({"SetProfile":{"profile":"Balanced"}})"},
      {"settings.network-operation", R"("RunDiagnostics")"},
      {"settings.bluetooth-operation", R"("StartScan")"},
      {"settings.storage-operation", R"("CleanupCaches")"},
      {"settings.audio-operation", R"("ToggleDiagnostics")"},
      {"settings.display-operation", R"("Apply")"},
      {"settings.printer-operation", R"("Discover")"},
      {"settings.user-operation", R"({"SetAdmin":{"username":"ann","admin":false}})"},
      {"settings.agent-model-operation", R"("StageAccelerator")"},
      {"settings.device-mesh-operation", R"({"SetRole":{"role":"Hub"}})"},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.kind);
    EXPECT_EQ(read(k.kind, k.payload), std::string("key:") + k.kind + ":" + k.payload);
    // A payload of the update kind is no payload of any other.
    if (std::string_view(k.kind) != "settings.update-operation") {
      // SetSchedule belongs to the update enumeration. Each of the other thirteen kinds must
      // answer with the unknown-variant message, which shows that none of their enumerations
      // accepts it.
      EXPECT_TRUE(read(k.kind, R"({"SetSchedule":{"schedule":"Daily"}})").starts_with("error:unknown variant"));
    }
  }
}

}  // namespace
}  // namespace settings::actions
