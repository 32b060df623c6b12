// "Add device" and "Pair home server" on the page, clicked or pressed with Space: each starts its
// discovery, or says beside itself why it cannot, and the reason is in the log.
#include <algorithm>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "device_mesh/peers_fixture.h"
#include "orvo_log/log.h"
#include "orvo_ui/widgets/card.h"
#include "orvo_ui/widgets/text.h"
#include "panes/device_mesh/pairing.h"

namespace settings::panes::device_mesh {
namespace {

using panes::testing::find_widget;
using testing::PeersFixture;

bool subtree_holds(orvo_ui::Widget& root, const orvo_ui::Widget* widget) {
  if (&root == widget) return true;
  for (orvo_ui::Widget* child : root.children_mut()) {
    if (subtree_holds(*child, widget)) return true;
  }
  return false;
}

// The innermost card holding `widget`.
orvo_ui::Widget* enclosing_card(orvo_ui::Widget& root, const orvo_ui::Widget* widget) {
  for (orvo_ui::Widget* child : root.children_mut()) {
    if (auto* found = enclosing_card(*child, widget)) return found;
  }
  return dynamic_cast<orvo_ui::Card*>(&root) && subtree_holds(root, widget) ? &root : nullptr;
}

// The texts of the card of the button `id`, after frames until `sentence` shows there.
std::vector<std::string> card_texts_once_shown(panes::testing::PaneInALoop& ui, DeviceMeshPane& pane,
                                               std::string_view id, std::string_view sentence) {
  std::vector<std::string> texts;
  ui.frames_until([&] {
    orvo_ui::Widget* button = find_widget(pane, id);
    if (orvo_ui::Widget* card = button ? enclosing_card(pane, button) : nullptr) texts = panes::testing::texts_of(*card);
    return std::find(texts.begin(), texts.end(), sentence) != texts.end();
  });
  return texts;
}

TEST(PairingButtons, AnswerBesideThemselvesWhenClickedOrPressedWithSpace) {
  struct Button {
    const char* id;
    const char* searching;
    const char* subcommand;
  };
  const Button buttons[] = {
      {"device_mesh.approve_personal_device", "Looking for your new device…", "discover-device --timeout 15"},
      {"device_mesh.approve_enrollment", "Looking for your new home server…", "discover --timeout 15"},
  };
  for (const Button& b : buttons) {
    SCOPED_TRACE(b.id);
    PeersFixture fixture;
    auto pane = fixture.attached_pane();
    panes::testing::PaneInALoop ui(pane, 1280, 2400);
    ui.frame();
    orvo_ui::Widget* button = find_widget(pane, b.id);
    ASSERT_NE(button, nullptr);

    // No enrolment program on this device: the click says so in the button's card and logs why.
    orvo_log::CaptureScope log;
    ui.click(*button);
    const std::string missing = "Could not start nearby discovery: the program orvo-enroll is not installed";
    auto texts = card_texts_once_shown(ui, pane, b.id, missing);
    EXPECT_NE(std::find(texts.begin(), texts.end(), missing), texts.end()) << ::testing::PrintToString(texts);
    EXPECT_EQ(log.count("platform failure"), 1u);

    // Installed, it searches (until the test lets it end): Space on the focused button starts the
    // discovery, and its end shows where the first sentence was.
    const auto release = fixture.home().root() / "release-discovery";
    fixture.program(kEnrollProgram, "while [ ! -e '" + release.string() +
                                        "' ]; do /bin/sleep 0.01; done\nprintf 'no device answered' >&2\nexit 3\n");
    ui.press(orvo_ui::NamedKey::Space);
    texts = card_texts_once_shown(ui, pane, b.id, b.searching);
    EXPECT_NE(std::find(texts.begin(), texts.end(), b.searching), texts.end()) << ::testing::PrintToString(texts);
    std::ofstream(release).flush();
    const std::string ended = "Device was not paired: no device answered. Choose the pairing action to retry.";
    texts = card_texts_once_shown(ui, pane, b.id, ended);
    EXPECT_NE(std::find(texts.begin(), texts.end(), ended), texts.end()) << ::testing::PrintToString(texts);
    EXPECT_EQ(fixture.calls("orvo-enroll"), std::vector<std::string>{b.subcommand});
    EXPECT_EQ(log.count("device was not paired"), 1u);
  }
}

}  // namespace
}  // namespace settings::panes::device_mesh
