// A home server's new name follows the rule of every name a person gives: the marks that hide
// themselves are refused on the page, naming the character, and nothing is sent to the server.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device_mesh/peers_fixture.h"
#include "panes/device_mesh/device_mesh_pane.h"
#include "panes/device_mesh/home_peers.h"

namespace settings::panes::device_mesh {
namespace {

using panes::testing::PaneHarness;
using testing::PeersFixture;

TEST(HomePeerNames, ARenameRefusesHidingMarksAndSendsNothing) {
  const struct {
    const char* what;
    std::string name;
    const char* refusal = nullptr;  // none: the name is sent
  } cases[] = {
      {"a joiner between Latin letters, shown as Anna", "Ann\u200Da",
       "the server name must not hold U+200D zero width joiner"},
      {"a right-to-left override", "Ann\u202Ea", "the server name must not hold U+202E right-to-left override"},
      {"a Persian word kept apart by the non-joiner", "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"},
  };
  PeersFixture fixture;
  fixture.write_home_peers({{"p1", "s1", "Kitchen NAS"}});
  fixture.program(kRelayAdminProgram, "printf '{}'\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto mesh = fixture.attached_pane();
    PaneHarness::pass(mesh);
    PeersFixture::pass_until(mesh, [&] { return !mesh.admin_running(); });
    const auto renames = [&] {
      auto calls = fixture.calls("orvo-relay-admin");
      std::erase_if(calls, [](const std::string& call) { return !call.starts_with("home-peer-rename"); });
      return calls;
    };
    const std::size_t before = renames().size();
    PeersFixture::put_text(mesh, home_peer_key("name", "p1"), c.name);
    PeersFixture::press(mesh, home_peer_key("rename", "p1"));
    PaneHarness::pass(mesh);
    PeersFixture::pass_until(mesh, [&] { return !mesh.admin_running(); });
    const auto calls = renames();
    if (c.refusal != nullptr) {
      EXPECT_EQ(calls.size(), before) << "the rename was sent";
      EXPECT_EQ(mesh.status_message(), c.refusal);
    } else {
      ASSERT_EQ(calls.size(), before + 1);
      EXPECT_TRUE(calls.back().ends_with(" --label " + c.name)) << calls.back();
    }
  }
}

}  // namespace
}  // namespace settings::panes::device_mesh
