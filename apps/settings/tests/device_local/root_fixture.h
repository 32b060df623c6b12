#pragma once
// The root's runner against a fixed machine, in a private home, with no loop running: the set-up
// the runner's tests share. A request is named by its first byte.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "fake_probe.h"
#include "orvo_ui/wake.h"
#include "settings_app/settings_app.h"
#include "temp_home.h"

namespace settings::device_local::testing {

inline orvo_ui::RequestId request(std::uint8_t n) {
  orvo_ui::RequestId id{};
  id[0] = n;
  return id;
}

class RootFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    orvo_ui::wake::install(nullptr);
    app_.set_device_probe(probe_);
    app_.set_keyboard_layouts([] { return std::vector<settings_store::hardware::KeyboardLayout>{{"us", "English (US)"}}; });
  }
  void TearDown() override { orvo_ui::wake::install(nullptr); }

  // The home outlives the application, whose paths lead into it.
  TempHome home_;
  std::shared_ptr<FakeProbe> probe_ = std::make_shared<FakeProbe>();
  settings_app::SettingsApp app_{std::nullopt};
};

}  // namespace settings::device_local::testing
