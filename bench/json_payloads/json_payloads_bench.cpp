// Decode + canonical re-encode of typical payloads, as the device-local reader does for every
// operation it runs. Target: well under 5 µs each.
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "actions/operation_payload.h"

namespace {

using namespace settings::actions;

// Each iteration decodes the payload as the given operation type and encodes the result again;
// decoded is dereferenced without a check, so every payload passed here must decode.
template <class Payload>
void reencode(benchmark::State& state, std::string_view payload) {
  for (auto _ : state) {
    auto decoded = decode_payload<Payload>(payload);
    std::string text = encode_payload(*decoded);
    benchmark::DoNotOptimize(text);
  }
}

void BM_NetworkToggle(benchmark::State& state) {
  reencode<NetworkOperation>(state, R"({"SetWifiEnabled":{"enabled":true}})");
}
void BM_DisplaySetModeReordered(benchmark::State& state) {
  // The mode's fields and the outer keys are out of order and padded with spaces, so the encoded
  // text differs from the input and the encoder has to put it into canonical form.
  reencode<DisplayOperation>(
      state, R"({ "SetMode": { "mode": {"refresh_mhz": 60000, "width": 1920, "height": 1080}, "connector": "eDP-1" } })");
}
void BM_PowerSuspendTimeout(benchmark::State& state) {
  reencode<PowerOperation>(state, R"({"SetSuspendTimeout":{"profile":"balanced","label":"15 minutes"}})");
}
void BM_SettingsActionText(benchmark::State& state) {
  reencode<SettingsAction>(state, R"({"SetSetting":{"key":"appearance.theme","value":{"Text":"Dark"}}})");
}
void BM_AudioVolume(benchmark::State& state) {
  // A float written with all its digits, so both the number parse and the number output are timed.
  reencode<AudioOperation>(state, R"({"SetStreamVolume":{"stream_id":57,"value":0.6499999761581421}})");
}
// A variant without fields arrives as a bare JSON string rather than an object.
void BM_UnitVariant(benchmark::State& state) { reencode<UpdateOperation>(state, R"("Check")"); }

BENCHMARK(BM_NetworkToggle);
BENCHMARK(BM_DisplaySetModeReordered);
BENCHMARK(BM_PowerSuspendTimeout);
BENCHMARK(BM_SettingsActionText);
BENCHMARK(BM_AudioVolume);
BENCHMARK(BM_UnitVariant);

}  // namespace
