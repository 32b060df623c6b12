// The hotspot's name and a mobile profile's name follow the rule of every name a person gives:
// the marks that hide themselves are refused beside the form, naming the character, and nothing
// is asked of the network service; names that join letters as their script writes them are kept.
#include <gtest/gtest.h>

#include "mounted_pane.h"
#include "panes/network/network_keys.h"

namespace settings::panes::network::testing {
namespace {

TEST(NetworkNames, HotspotAndMobileProfileRefuseHidingMarksAlike) {
  const struct {
    const char* what;
    std::string name;
    const char* refused = nullptr;  // the character the sentence names; none: the name is kept
  } cases[] = {
      {"a joiner between Latin letters, shown as Anna", "Ann\u200Da", "U+200D zero width joiner"},
      {"a right-to-left override", "Ann\u202Ea", "U+202E right-to-left override"},
      {"a Persian word kept apart by the non-joiner", "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      Mounted hotspot;
      hotspot.pane->hotspot_password()->assign("correct horse");
      hotspot.put_text(kHotspotSsidKey, c.name);
      hotspot.press(kHotspotApplyKey);
      if (c.refused != nullptr) {
        EXPECT_EQ(hotspot.pane->status_message(), std::string("the hotspot name must not hold ") + c.refused);
        EXPECT_EQ(hotspot.machine->count("configure_hotspot"), 0u);
        EXPECT_EQ(hotspot.flag(kHotspotKey), false);
      } else {
        EXPECT_EQ(hotspot.pane->status_message(), "Hotspot is active.");
        EXPECT_EQ(hotspot.machine->hotspot_ssid, c.name);
      }
    }
    {
      Mounted mobile;
      mobile.put_text(kMobileProfileKey, c.name);
      mobile.put_text(kMobileApnKey, "internet");
      mobile.press(kMobileCreateKey);
      pass_until(*mobile.pane, [&] { return mobile.pane->status_message() != "Creating mobile profile…"; });
      if (c.refused != nullptr) {
        EXPECT_EQ(mobile.pane->status_message(), std::string("the profile name must not hold ") + c.refused);
        EXPECT_EQ(mobile.machine->count("create_mobile_profile"), 0u);
      } else {
        EXPECT_EQ(mobile.pane->status_message(), "Mobile profile created.");
        EXPECT_EQ(mobile.machine->count("create_mobile_profile"), 1u);
      }
    }
  }
}

}  // namespace
}  // namespace settings::panes::network::testing
