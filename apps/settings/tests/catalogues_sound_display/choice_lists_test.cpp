/*
 * Checks the pure functions that turn output descriptors, audio nodes and audio cards into the
 * label lists that dropdowns offer. Outputs are first reduced to connector and label pairs by
 * output_pairs, and the position and mirror lists are then built from those pairs for one
 * connector. Colour profile, mode, device and profile lists are built straight from their source
 * records. Most tests also pin the cap each list keeps, so a long hardware list is cut short
 * rather than refused.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalogues/choice_lists.h"
#include "fake_media.h"

namespace settings::catalogues {
namespace {

using ::testing::ElementsAre;
using settings_store::OutputDescriptor;

// Builds a descriptor with only the connector and name set; an empty name is kept as is, so
// output_pairs can show its fallback.
OutputDescriptor output(std::string connector, std::string display_name = {}) {
  OutputDescriptor o;
  o.connector = std::move(connector);
  o.display_name = std::move(display_name);
  return o;
}

// With a single output there is nothing to place it beside or mirror, so only the fixed leading
// entry of each list remains.
TEST(OutputChoiceLists, OneOutputOffersOnlyTheFixedFirstEntries) {
  const std::vector<OutputDescriptor> outputs{output("eDP-1", "Built-in panel")};
  const auto pairs = output_pairs(outputs);
  EXPECT_THAT(output_position_choices("eDP-1", pairs), ElementsAre("Automatic"));
  EXPECT_THAT(output_mirror_choices("eDP-1", pairs), ElementsAre("Extend workspace"));
}

TEST(OutputChoiceLists, EveryOtherOutputInPairOrderNeverTheOutputItself) {
  // Two monitors of the same model: the same display name on different connectors.
  const std::vector<OutputDescriptor> outputs{output("DP-1", "Dell U2720Q"), output("eDP-1"),
                                              output("DP-2", "Dell U2720Q")};
  const auto pairs = output_pairs(outputs);
  // A pair's label falls back to the connector when the display name is empty, as the eDP-1 pair
  // shows.
  ASSERT_THAT(pairs, ElementsAre(OutputPair{"DP-1", "Dell U2720Q"}, OutputPair{"eDP-1", "eDP-1"},
                                 OutputPair{"DP-2", "Dell U2720Q"}));

  // Each other output adds four entries in pair order, so eDP-1 gets two identical groups for the
  // two same-named monitors; labels are not made unique.
  EXPECT_THAT(output_position_choices("eDP-1", pairs),
              ElementsAre("Automatic", "Left of Dell U2720Q", "Right of Dell U2720Q", "Above of Dell U2720Q",
                          "Below of Dell U2720Q", "Left of Dell U2720Q", "Right of Dell U2720Q",
                          "Above of Dell U2720Q", "Below of Dell U2720Q"));
  // Mirror lists skip the output itself: for DP-1 that leaves eDP-1 and then DP-2, in pair order.
  EXPECT_THAT(output_mirror_choices("DP-1", pairs),
              ElementsAre("Extend workspace", "Mirror eDP-1", "Mirror Dell U2720Q"));
  for (const auto& pair : pairs) {
    // Three outputs give each one two others: 1 fixed entry plus 4 per other for positions, and 1
    // plus 1 per other for mirroring.
    EXPECT_EQ(output_position_choices(pair.connector, pairs).size(), 1u + 8u) << pair.connector;
    EXPECT_EQ(output_mirror_choices(pair.connector, pairs).size(), 1u + 2u) << pair.connector;
  }
}

TEST(OutputChoiceLists, PairsStopAtTheFirst256Outputs) {
  std::vector<OutputDescriptor> outputs;
  for (int i = 0; i < 300; ++i) outputs.push_back(output("DP-" + std::to_string(i)));
  const auto pairs = output_pairs(outputs);
  // Of the 300 outputs, DP-0 to DP-255 are kept and the rest are dropped without error.
  ASSERT_EQ(pairs.size(), 256u);
  EXPECT_EQ(pairs.back().connector, "DP-255");
}

TEST(OutputChoiceLists, ColourProfilesNeedANameAndFollowSystemDefault) {
  OutputDescriptor o = output("DP-1");
  // "unnamed" has no entry in the name list, so it is left out; each label joins name and id with
  // a middle dot, and the order follows color_profiles, not the name list.
  o.color_profiles = {"srgb", "unnamed", "p3"};
  o.color_profile_names = {{"p3", "Display P3"}, {"srgb", "sRGB"}};
  EXPECT_THAT(output_color_profile_choices(o),
              ElementsAre("System default", "sRGB \u00b7 srgb", "Display P3 \u00b7 p3"));

  OutputDescriptor none = output("DP-2");
  EXPECT_THAT(output_color_profile_choices(none), ElementsAre("System default"));

  // Only the first 127 ids are looked at; the 128th is never offered even when it has a name.
  OutputDescriptor many = output("DP-3");
  for (int i = 0; i < 130; ++i) {
    const std::string id = "icc-" + std::to_string(i);
    many.color_profiles.push_back(id);
    many.color_profile_names.emplace_back(id, "Profile " + std::to_string(i));
  }
  // Of the 130 ids, icc-0 to icc-126 are considered: 127 named entries plus System default gives
  // 128.
  const auto choices = output_color_profile_choices(many);
  ASSERT_EQ(choices.size(), 128u);
  EXPECT_EQ(choices.back(), "Profile 126 \u00b7 icc-126");
}

TEST(OutputChoiceLists, ModesAreLabelledAndCappedAt128) {
  OutputDescriptor o = output("HDMI-A-1");
  o.modes.push_back({1920, 1080, 60000});
  o.modes.push_back({2560, 1440, 59951});
  // Two real modes plus 200 with refresh 0 make 202 in all, cut to 128.
  for (std::uint32_t i = 0; i < 200; ++i) o.modes.push_back({800 + i, 600, 0});
  const auto choices = output_mode_choices(o);
  ASSERT_EQ(choices.size(), 128u);
  // Refresh is stored in thousandths of a hertz: 60000 prints as 60 and 59951 as 59.951.
  EXPECT_EQ(choices[0], "1920 × 1080 @ 60 Hz");
  EXPECT_EQ(choices[1], "2560 × 1440 @ 59.951 Hz");
  // Entry 127 is the 126th generated mode, i = 125, so its width is 800 + 125 = 925; a zero
  // refresh drops the rate suffix.
  EXPECT_EQ(choices[127], "925 × 600");
}

TEST(AudioChoiceLists, DeviceChoicesStopAfterThe128thDevice) {
  // 129 nodes with ids from 40 upward, named Speaker 1 to Speaker 129.
  const auto devices = testing::numbered_nodes(129, 40, "Speaker");
  const auto names = audio_device_names(devices);
  ASSERT_EQ(names.size(), 128u);
  EXPECT_EQ(names.front(), "Speaker 1");
  EXPECT_EQ(names.back(), "Speaker 128");
  const auto list = audio_device_list(devices);
  ASSERT_EQ(list.size(), 128u);
  // The 128th node has id 40 + 127 = 167; its entry pairs the name with that id.
  EXPECT_EQ(list.back(), (actions::AudioDeviceEntry{"Speaker 128", 167}));
}

TEST(AudioChoiceLists, ProfilesAreTheAvailableOnesInOrderAtMost128) {
  media::audio::AudioDevice card;
  // Only available profiles are kept, and each carries its own index rather than its position in
  // the list.
  card.profiles = {{"Off", 0, true}, {"HDMI", 1, false}, {"Analog Stereo", 4, true}};
  EXPECT_THAT(available_profiles(card),
              ElementsAre(actions::AudioProfileEntry{"Off", 0}, actions::AudioProfileEntry{"Analog Stereo", 4}));

  card.profiles = {{"HDMI", 1, false}, {"Pro Audio", 2, false}};
  EXPECT_TRUE(available_profiles(card).empty());

  card.profiles.clear();
  // Profile 0 is unavailable, so the kept profiles start at index 1 and the 128th kept one is
  // index 128.
  for (std::uint32_t i = 0; i < 200; ++i) card.profiles.push_back({"Profile " + std::to_string(i), i, i != 0});
  const auto profiles = available_profiles(card);
  ASSERT_EQ(profiles.size(), 128u);
  EXPECT_EQ(profiles.front().index, 1u);
  EXPECT_EQ(profiles.back().index, 128u);
}

}  // namespace
}  // namespace settings::catalogues
