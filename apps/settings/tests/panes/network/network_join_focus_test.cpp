// Join closes its network's password row and rests the network's button until the join's outcome:
// the focus goes to that button, not to the next network's Connect, and a key pressed meanwhile
// joins nothing.
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "mounted_pane.h"
#include "panes/network/network_keys.h"

namespace settings::panes::network::testing {
namespace {

using panes::testing::find_widget;

enum class JoinedBy { Keys, Mouse };

struct JoinFocusCase {
  const char* name;
  JoinedBy by;
};

void PrintTo(const JoinFocusCase& c, std::ostream* out) { *out << c.name; }

class NetworkJoinFocus : public ::testing::TestWithParam<JoinFocusCase> {};

TEST_P(NetworkJoinFocus, StaysWithTheJoinedNetworkNotTheNextOnesConnect) {
  const JoinFocusCase c = GetParam();
  // Two secured networks nothing is stored or shared for: Connect asks for the password.
  Mounted mounted([](FakeMachine& m) {
    m.sharing = false;
    m.networks = {{"Home", true, 0, 3, 1}, {"Cafe", true, 0, 2, 1}};
  });
  panes::testing::PaneInALoop window(*mounted.pane, 1280, 1600);
  const auto frames_until = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      window.frame();
    }
    return done();
  };
  const auto focused = [&] {
    return window.focused() ? window.focused()->widget_id().value_or("") : std::string("(none)");
  };
  const std::string home = connect_key("Home");
  const std::string password = "settings.network.password.Home";

  window.click(*find_widget(*mounted.pane, home));
  ASSERT_TRUE(frames_until([&] { return find_widget(*mounted.pane, password) != nullptr; }));
  window.click(*find_widget(*mounted.pane, password));
  window.type("home password");
  // The join waits for the machine until the test lets it go.
  mounted.machine->hold(true);
  if (c.by == JoinedBy::Keys) {
    window.press(orvo_ui::NamedKey::Tab);
    ASSERT_EQ(focused(), join_key("Home"));
    window.press(orvo_ui::NamedKey::Space);
  } else {
    window.click(*find_widget(*mounted.pane, join_key("Home")));
  }
  ASSERT_TRUE(frames_until([&] { return !mounted.pane->joins_in_flight().empty(); }));
  EXPECT_EQ(find_widget(*mounted.pane, password), nullptr) << "the password row stayed open";
  EXPECT_EQ(focused(), home) << "the focus left the joined network";
  ASSERT_NE(find_widget(*mounted.pane, home), nullptr);
  EXPECT_FALSE(find_widget(*mounted.pane, home)->is_enabled()) << "the network's button rests while it joins";

  // Space meanwhile opens nothing and joins nothing.
  window.press(orvo_ui::NamedKey::Space);
  window.press(orvo_ui::NamedKey::Enter);
  EXPECT_EQ(find_widget(*mounted.pane, password), nullptr);
  EXPECT_EQ(find_widget(*mounted.pane, "settings.network.password.Cafe"), nullptr);
  EXPECT_EQ(mounted.pane->joins_in_flight(), (std::vector<std::string>{"Home"}));

  mounted.machine->hold(false);
  ASSERT_TRUE(frames_until([&] { return mounted.pane->joins_in_flight().empty(); }));
  ASSERT_TRUE(frames_until([&] { return find_widget(*mounted.pane, home) && find_widget(*mounted.pane, home)->is_enabled(); }));
  EXPECT_EQ(focused(), home);
  std::lock_guard guard(mounted.machine->lock);
  EXPECT_EQ(mounted.machine->joins, (std::vector<std::pair<std::string, bool>>{{"Home", true}}));
}

INSTANTIATE_TEST_SUITE_P(JoinedBy, NetworkJoinFocus,
                         ::testing::Values(JoinFocusCase{"Keys", JoinedBy::Keys}, JoinFocusCase{"Mouse", JoinedBy::Mouse}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace settings::panes::network::testing
