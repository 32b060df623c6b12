/*
 * Tests DisplayConfig storage and validation against a private temporary directory. The fixture
 * points the system paths at a fresh directory for each test, can write raw text where the
 * configuration file goes, and removes everything afterwards. The storage tests cover round trips,
 * file mode, defaults for missing keys, and damaged or unreadable files. The validation tests
 * check that each fault is found and named against a fixed pair of connected outputs, and that a
 * valid layout passes even with entries for outputs that are not connected.
 */
#include <stdlib.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "orvo_runtime/system_paths.h"
#include "settings_store/display_config.h"

namespace settings_store::hardware {
namespace {

namespace fs = std::filesystem;

class DisplayConfigFile : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX part in place and creates the directory, so root_ is unique per
  // test; the override places configuration paths under root_/config.
  DisplayConfigFile() {
    char pattern[] = "/tmp/orvo-display-config-XXXXXX";
    root_ = ::mkdtemp(pattern);
    paths_.emplace(root_, root_ / "config");
  }
  ~DisplayConfigFile() override {
    // The override is dropped before the directory is removed, so nothing in the test still points
    // into it.
    paths_.reset();
    fs::remove_all(root_);
  }
  void write(std::string_view text) {
    const auto file = DisplayConfig::path().value();
    fs::create_directories(file.parent_path());
    // Binary mode keeps the text byte for byte, so the damaged-file test can compare it back
    // exactly.
    std::ofstream(file, std::ios::binary) << text;
  }

  fs::path root_;
  std::optional<system_paths::ScopedOverride> paths_;
};

TEST_F(DisplayConfigFile, RoundTripsEveryFieldAtItsPlace) {
  // Pins where the file sits relative to the configuration root.
  EXPECT_EQ(DisplayConfig::path().value(), root_ / "config/orvo/display/config.json");
  DisplayConfig config;
  // The expected JSON below shows where each positional value lands: mirror, colour profile, mode,
  // scale, x, y, enabled, primary, hdr, vrr, transform.
  config.outputs["DP-1"] = OutputSettings{"eDP-1", "srgb-d65", OutputMode{2560, 1440, 59951}, 1.75, -1920, 240,
                                          false, true, true, true, OutputTransform::Rotate270};
  config.outputs["eDP-1"] = OutputSettings{};
  ASSERT_TRUE(config.save().has_value());
  // Only owner read and write may be set; every group and other bit must be clear.
  EXPECT_EQ(fs::status(*DisplayConfig::path()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  const auto loaded = DisplayConfig::load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  EXPECT_EQ(*loaded, config);
  // The expected text also fixes the member order and shows a default output: null mirror, profile
  // and mode, scale 1.0, enabled, and not primary.
  EXPECT_EQ(loaded->to_json(),
            R"({"DP-1":{"mirror":"eDP-1","color_profile":"srgb-d65","mode":{"width":2560,"height":1440,)"
            R"("refresh_mhz":59951},"scale":1.75,"x":-1920,"y":240,"enabled":false,"primary":true,"hdr":true,)"
            R"("vrr":true,"transform":"rotate270"},"eDP-1":{"mirror":null,"color_profile":null,"mode":null,)"
            R"("scale":1.0,"x":0,"y":0,"enabled":true,"primary":false,"hdr":false,"vrr":false,"transform":"normal"}})");
}

TEST_F(DisplayConfigFile, MissingFileIsEmptyAndLeftOutKeysKeepTheirDefaults) {
  // A missing file loads as an empty configuration, not as an error.
  EXPECT_EQ(DisplayConfig::load().value(), DisplayConfig{});
  write(R"({"HDMI-A-1": {"scale": 2.0, "primary": true}})");
  const auto loaded = DisplayConfig::load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  OutputSettings expected;
  expected.scale = 2.0;
  expected.primary = true;
  // Only the two keys given in the file differ from a default OutputSettings.
  EXPECT_EQ(loaded->outputs.at("HDMI-A-1"), expected);
}

TEST_F(DisplayConfigFile, DamagedFileIsAnErrorAndStaysAsItWas) {
  // Four faults: a wrong value type, truncated text, a top-level array, and an unknown transform
  // name.
  for (const std::string_view damaged : {R"({"DP-1": {"scale": "big"}})", R"({"DP-1": )", R"(["DP-1"])",
                                         R"({"DP-1": {"transform": "sideways"}})"}) {
    write(damaged);
    const auto loaded = DisplayConfig::load();
    ASSERT_FALSE(loaded.has_value()) << damaged;
    EXPECT_TRUE(loaded.error().starts_with("the display configuration is damaged: ")) << loaded.error();
    std::ifstream in(*DisplayConfig::path(), std::ios::binary);
    // Loading never rewrites a damaged file; its bytes are read back unchanged.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
  }
}

TEST_F(DisplayConfigFile, UnreadableFileIsAnErrorNotAnEmptyConfiguration) {
  // A directory in place of the file makes the read fail, and load must report this instead of
  // treating the file as missing.
  fs::create_directories(*DisplayConfig::path());  // a directory where the file should be
  const auto loaded = DisplayConfig::load();
  ASSERT_FALSE(loaded.has_value());
  EXPECT_TRUE(loaded.error().starts_with("could not read the display configuration: ")) << loaded.error();
}

// Two connected outputs: a laptop panel and a monitor that can do more.
std::vector<OutputCapabilities> connected_outputs() {
  // The panel offers 1920x1080 at two rates, has no profiles and both capability flags false; the
  // monitor offers 3840x2160 and 1920x1080, profiles srgb and p3, and both flags true.
  return {
      {"eDP-1", {{1920, 1080, 60000}, {1920, 1080, 48000}}, {}, false, false},
      {"DP-1", {{3840, 2160, 60000}, {1920, 1080, 60000}}, {"srgb", "p3"}, true, true},
  };
}

TEST(DisplayValidation, EachFaultIsFoundAndNamed) {
  struct Case {
    std::string_view name;
    std::function<void(DisplayConfig&)> edit;
    std::string debug;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"all off", [](DisplayConfig& c) { c.outputs["eDP-1"].enabled = c.outputs["DP-1"].enabled = false; },
       "NoEnabledOutput"},
      {"two primaries", [](DisplayConfig& c) { c.outputs["eDP-1"].primary = c.outputs["DP-1"].primary = true; },
       "MultiplePrimary"},
      {"mirror of an unplugged output", [](DisplayConfig& c) { c.outputs["DP-1"].mirror = "HDMI-A-1"; },
       R"(UnknownMirrorTarget { output: "DP-1", target: "HDMI-A-1" })"},
      {"mirror of itself", [](DisplayConfig& c) { c.outputs["eDP-1"].mirror = "eDP-1"; },
       R"(MirrorCycle { output: "eDP-1" })"},
      {"mirrors of each other",
       [](DisplayConfig& c) {
         // When the two outputs mirror each other, the expected cycle is reported against DP-1.
         c.outputs["eDP-1"].mirror = "DP-1";
         c.outputs["DP-1"].mirror = "eDP-1";
       },
       R"(MirrorCycle { output: "DP-1" })"},
      {"mirror sizes differ",
       [](DisplayConfig& c) {
         c.outputs["DP-1"].mirror = "eDP-1";
         c.outputs["DP-1"].mode = OutputMode{3840, 2160, 60000};
         c.outputs["eDP-1"].mode = OutputMode{1920, 1080, 60000};
       },
       R"(IncompatibleMirrorModes { output: "DP-1", target: "eDP-1" })"},
      {"mode not offered", [](DisplayConfig& c) { c.outputs["eDP-1"].mode = OutputMode{1920, 1080, 59940}; },
       R"(UnsupportedMode { output: "eDP-1" })"},
      {"scale too small", [](DisplayConfig& c) { c.outputs["DP-1"].scale = 0.25; }, R"(InvalidScale { output: "DP-1" })"},
      {"scale too large", [](DisplayConfig& c) { c.outputs["DP-1"].scale = 4.5; }, R"(InvalidScale { output: "DP-1" })"},
      {"scale not a number", [nan](DisplayConfig& c) { c.outputs["DP-1"].scale = nan; },
       R"(InvalidScale { output: "DP-1" })"},
      {"HDR on the panel", [](DisplayConfig& c) { c.outputs["eDP-1"].hdr = true; }, R"(UnsupportedHdr { output: "eDP-1" })"},
      {"VRR on the panel", [](DisplayConfig& c) { c.outputs["eDP-1"].vrr = true; }, R"(UnsupportedVrr { output: "eDP-1" })"},
      {"unknown colour profile", [](DisplayConfig& c) { c.outputs["DP-1"].color_profile = "adobe-rgb"; },
       R"(UnsupportedColorProfile { output: "DP-1" })"},
  };
  for (const Case& c : cases) {
    DisplayConfig config;
    c.edit(config);
    // Each case makes one edit to a default configuration, so its fault is the only one and the
    // debug text must name it exactly.
    const auto checked = config.validate_for(connected_outputs());
    ASSERT_FALSE(checked.has_value()) << c.name;
    EXPECT_EQ(debug_string(checked.error()), c.debug) << c.name;
  }
}

TEST(DisplayValidation, AcceptsAFullLayoutAndIgnoresUnpluggedOutputs) {
  DisplayConfig config;
  EXPECT_TRUE(config.validate_for(connected_outputs()).has_value());  // defaults throughout

  auto& monitor = config.outputs["DP-1"];
  monitor = {std::nullopt, "p3", OutputMode{1920, 1080, 60000}, 2.0, 1920, 0, true, true, true, true,
             OutputTransform::Rotate90};
  auto& panel = config.outputs["eDP-1"];
  panel.mirror = "DP-1";
  panel.mode = OutputMode{1920, 1080, 48000};  // same size as the target's, another rate
  // 0.5 passes here while 0.25 fails in the cases above, and 2.0 passes while 4.5 fails.
  panel.scale = 0.5;
  // An output plugged in last week keeps its entry, faults and all.
  config.outputs["HDMI-A-1"] = {"VGA-1", std::nullopt, OutputMode{640, 480, 0}, 9.0, 0, 0, true, true, true, true,
                                OutputTransform::Normal};
  // HDMI-A-1 is not among the connected outputs, so its unknown mirror, zero rate and scale of 9.0
  // must not fail the check.
  const auto checked = config.validate_for(connected_outputs());
  EXPECT_TRUE(checked.has_value()) << debug_string(checked.error());
}

}  // namespace
}  // namespace settings_store::hardware
