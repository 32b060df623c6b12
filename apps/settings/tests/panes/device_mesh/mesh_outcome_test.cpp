// What a pairing or a home server command ends with, as the page shows it: each outcome in the card
// it is about, and never a row left "Connecting…" by an answer that could not be read.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device_mesh/peers_fixture.h"
#include "panes/device_mesh/device_mesh_pane.h"
#include "panes/device_mesh/home_peers.h"
#include "panes/device_mesh/pairing.h"

namespace settings::panes::device_mesh {
namespace {

using panes::testing::PaneHarness;
using panes::testing::texts_of;
using testing::PeersFixture;

// The enrolment stand-in: a home server on "discover", a tablet on "discover-device".
constexpr std::string_view kBothFound =
    "case \"$1\" in\n"
    "discover) printf '%s' "
    R"('{"device_node_id":"node-a","relay_service_node_id":"svc-a","label":"Kitchen NAS","verification_code":"482913"}')"
    " ;;\n"
    "*) printf '%s' "
    R"('{"device_node_id":"node-t","relay_service_node_id":"svc-t","label":"Tablet","verification_code":"105577"}')"
    " ;;\n"
    "esac\n";

// The card titles used to find a card, whose first text is its title.
constexpr std::string_view kHomeCard = "Home server or NAS";
constexpr std::string_view kPersonalCard = "Add a personal device";

// The texts of each card of the page the pane shows now, by card title.
std::vector<std::vector<std::string>> cards_of(const DeviceMeshPane& pane) {
  DocumentControls controls;
  // Builds a fresh page from the pane's current state rather than reading widgets the pane keeps.
  // Each top-level child is one card, flattened to its texts.
  auto page = build_device_mesh_page(pane.page_state(), controls);
  std::vector<std::vector<std::string>> cards;
  for (orvo_ui::Widget* card : page->children_mut()) cards.push_back(texts_of(*card));
  return cards;
}

std::vector<std::string> card(const std::vector<std::vector<std::string>>& cards, std::string_view title) {
  for (const auto& texts : cards) {
    // A card is matched by its first text, and an unknown title gives an empty list, so holds() on
    // it is simply false.
    if (!texts.empty() && texts.front() == title) return texts;
  }
  return {};
}

bool holds(const std::vector<std::string>& texts, std::string_view text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(MeshOutcomes, EachOutcomeShowsInTheCardItIsAbout) {
  const std::string enroll(kApproveEnrollmentKey);
  const std::string personal(kApprovePersonalDeviceKey);
  // The removal key for peer "p1", the id written for "Kitchen NAS" below.
  const std::string remove = home_peer_key("remove", "p1");
  const struct {
    const char* name;
    std::string enroll;        // the enrolment stand-in's body
    std::string pkexec;        // the approval stand-in's body
    // Cases with a relay admin body also write one paired peer, whose own card is named after its
    // label.
    std::string relay_admin;   // the relay administration stand-in's body; with it a paired "Kitchen NAS"
    std::vector<std::string> presses;
    std::string_view card;     // where the outcome shows
    std::string outcome;
  } cases[] = {
      {"a home server found", std::string(kBothFound), "", "", {enroll}, kHomeCard,
       "Found Kitchen NAS. Confirm code 482913 on both devices, then approve."},
      {"a home server discovery without an identity", R"(printf '%s' '{"label":"x"}')" "\n", "", "",
       {enroll}, kHomeCard, "Nearby discovery returned an invalid identity"},
      {"a home server discovery that fails", "printf 'no server answered' >&2; exit 3\n", "", "",
       {enroll}, kHomeCard,
       "Device was not paired: no server answered. Choose the pairing action to retry."},
      {"a home server approval refused", std::string(kBothFound), "printf 'Request dismissed' >&2; exit 126\n", "",
       {enroll, enroll}, kHomeCard,
       "Device was not paired: Request dismissed. Choose the pairing action to retry."},
      {"a home server approved", std::string(kBothFound), "exit 0\n", "",
       {enroll, enroll}, kHomeCard, "Home server paired"},
      {"a personal device found", std::string(kBothFound), "", "", {personal}, kPersonalCard,
       "Found Tablet. Confirm code 105577 on both devices, then approve."},
      {"a personal discovery that fails", "printf 'no device answered' >&2; exit 3\n", "", "",
       {personal}, kPersonalCard,
       "Device was not paired: no device answered. Choose the pairing action to retry."},
      {"a home server found after a personal device", std::string(kBothFound), "", "",
       {personal, enroll}, kHomeCard,
       "Found Kitchen NAS. Confirm code 482913 on both devices, then approve."},
      {"a status answer that is not JSON", "", "", "printf 'ok'", {}, "Kitchen NAS",
       std::string(kUnreadableAnswer)},
      {"a status answer that is not an object", "", "", "printf '[true]'", {}, "Kitchen NAS",
       std::string(kUnreadableAnswer)},
      {"a removal answer that is empty", "", "", "true", {remove, remove},
       "Kitchen NAS", std::string(kUnreadableAnswer)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fixture per case keeps programs, peer files and pane state from leaking between
    // cases.
    PeersFixture fixture;
    if (!c.enroll.empty()) fixture.program(kEnrollProgram, c.enroll);
    if (!c.pkexec.empty()) fixture.pkexec(c.pkexec);
    if (!c.relay_admin.empty()) {
      fixture.write_home_peers({{"p1", "s1", "Kitchen NAS"}});
      fixture.program(kRelayAdminProgram, c.relay_admin + "\n");
    }
    auto clock = std::make_shared<orvo_ui::Deadline>(orvo_ui::Deadline::now());
    // The lambda shares the clock pointer, so advancing it later moves the pane's time without
    // rebuilding the pane.
    auto mesh = fixture.attached_pane().with_clock(MeshClock{[clock] { return *clock; }});
    PaneHarness::pass(mesh);

    for (const std::string& key : c.presses) {
      fixture.press(mesh, key);
      PaneHarness::pass(mesh);
      // Each press waits until both pairing and server commands are idle. This way a second enrol
      // press acts on the finished discovery and approves the found server.
      PeersFixture::pass_until(mesh, [&] { return !mesh.pairing_running() && !mesh.admin_running(); });
    }
    if (c.presses.empty()) {
      // With no press, only the periodic health check runs. Two seconds makes it due, and the row
      // reads Connecting until its answer arrives.
      clock->secs += 2;  // the health check falls due
      PaneHarness::pass(mesh);
      EXPECT_EQ(mesh.home_peer_status().at("p1"), kConnecting);
      PeersFixture::pass_until(mesh, [&] { return !mesh.admin_running(); });
    }

    const auto cards = cards_of(mesh);
    // The outcome must show in its own card and in none of the other listed cards, and the printed
    // card shows what was there instead.
    EXPECT_TRUE(holds(card(cards, c.card), c.outcome)) << ::testing::PrintToString(card(cards, c.card));
    for (std::string_view other : {kHomeCard, kPersonalCard, std::string_view("Device availability")}) {
      if (other != c.card) {
        EXPECT_FALSE(holds(card(cards, other), c.outcome)) << other;
      }
    }
    // Every case, including unreadable answers, must leave the peer's row out of Connecting.
    EXPECT_FALSE(holds(card(cards, "Kitchen NAS"), kConnecting));
  }
}

}  // namespace
}  // namespace settings::panes::device_mesh
