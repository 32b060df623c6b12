// Every wired device the service has is listed in its order, each with its own link, whichever the
// service would choose to show alone; Wi-Fi devices are not among them.
#include <gtest/gtest.h>

#include "network_stand_in.h"
#include "os_actions/network.h"

namespace {

using namespace os_actions::network;
using namespace os_actions_testing;

TEST(NetworkWiredList, ListsEveryWiredDeviceInTheServicesOrderWithItsOwnLink) {
  ORVO_NM_STAND_IN(nm);
  auto none = list_wired_devices();
  ASSERT_TRUE(none.has_value()) << none.error();
  EXPECT_TRUE(none->empty());

  (void)nm.add_ethernet_device("eth0", 30);
  (void)nm.add_wifi_device();
  const std::string eth1 = nm.add_ethernet_device("eth1", 100);
  nm.set(eth1, kDevice, "ActiveConnection", sdbus::Variant(sdbus::ObjectPath("/org/freedesktop/NetworkManager/ActiveConnection/lab")));
  auto listed = list_wired_devices();
  ASSERT_TRUE(listed.has_value()) << listed.error();
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].interface, "eth0");
  EXPECT_FALSE((*listed)[0].enabled);
  EXPECT_EQ((*listed)[1].interface, "eth1");
  EXPECT_TRUE((*listed)[1].enabled);
  EXPECT_EQ(get_wired()->interface, "eth1") << "alone, the service's choice is still the activated one";
}

}  // namespace
