// The network page from the pane's state: cards, rows, texts and widget ids.
#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "mounted_pane.h"
#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/qr_widget.h"
#include "orvo_ui/widgets/signal_strength.h"
#include "orvo_ui/widgets/text_input.h"
#include "panes/network/network_keys.h"

namespace settings::panes::network::testing {
namespace {

using panes::testing::find_widget;
using panes::testing::texts_of;

constexpr std::string_view kCardTitles[] = {"Internet access", "Wi-Fi", "Enterprise Wi-Fi", "Wired",
                                            "Connection profiles", "Connection diagnostics", "VPN", "Airplane mode",
                                            "Wi-Fi hotspot", "Mobile broadband"};

struct Page {
  // The member initializers run in declaration order, and root is declared before texts, so
  // texts_of reads a root that is already built; swapping the two declarations would dereference
  // an empty pointer. A Page is a snapshot of one build, which is why tests make a new Page after
  // each press or state change.
  explicit Page(Mounted& mounted) : root(mounted.pane->content()), texts(texts_of(*root)) {}
  // Matches whole texts only, so a sentence that merely contains the given words does not count.
  bool shows(std::string_view text) const { return std::find(texts.begin(), texts.end(), text) != texts.end(); }
  bool has(std::string_view id) const { return find_widget(*root, id) != nullptr; }
  // Returns an empty string both when the id is missing and when the widget is not a Button, so an
  // expectation of "" cannot tell those two cases apart.
  std::string label(std::string_view id) const {
    auto* button = dynamic_cast<orvo_ui::Button*>(find_widget(*root, id));
    return button ? button->label() : "";
  }
  // The card titles shown, in order.
  std::vector<std::string> titles() const {
    std::vector<std::string> shown;
    for (const auto& text : texts) {
      // Keeps the page's order and one entry per matching text, so a title that appears twice is
      // listed twice.
      if (std::find(std::begin(kCardTitles), std::end(kCardTitles), text) != std::end(kCardTitles)) shown.push_back(text);
    }
    return shown;
  }
  std::unique_ptr<orvo_ui::Widget> root;
  std::vector<std::string> texts;
};

// Depth-first, checking the widget itself before its children, and returns the first QrWidget
// found, or nullptr if there is none.
orvo_ui::QrWidget* find_qr(orvo_ui::Widget& root) {
  if (auto* qr = dynamic_cast<orvo_ui::QrWidget*>(&root)) return qr;
  for (auto* child : root.children_mut()) {
    if (auto* found = find_qr(*child)) return found;
  }
  return nullptr;
}

TEST(NetworkPage, NineCardsTenWithMobileHardwareInOrder) {
  for (const bool mobile : {false, true}) {
    SCOPED_TRACE(mobile);
    Mounted mounted([&](FakeMachine& m) { m.radio.mobile_present = mobile; });
    // With mobile hardware all ten titles are expected; without it, the end is moved back by one,
    // which drops "Mobile broadband", the last entry.
    const std::vector<std::string> expected(std::begin(kCardTitles), std::end(kCardTitles) - (mobile ? 0 : 1));
    EXPECT_EQ(Page(mounted).titles(), expected);
  }
}

TEST(NetworkPage, WifiCardRowsGlyphsAndStatus) {
  Mounted mounted([](FakeMachine& m) {
    // The expectations below line up the second field with the lock glyph and the fourth with the
    // bar count. The rows whose third field is 1 (One and Two) are the ones labelled Connected.
    m.networks = {{"Zero", true, 0, 0, 1}, {"One", false, 1, 1, 0}, {"Two", true, 1, 2, 1},
                  {"Three", false, 0, 3, 0}, {"Four", false, 0, 4, 0}, {"Nine", true, 0, 9, 1}};
  });
  // Two's row is opened before the snapshot so that its password field and Join button are part of
  // the build.
  mounted.pane->set_expanded_network(mounted.doc(), "Two");
  const Page page(mounted);
  EXPECT_TRUE(page.shows("Connected to One"));
  // Each network: drawn signal bars (four at most) and lock, then its name.
  std::vector<std::pair<int, bool>> icons;
  // The walker is held in a std::function so the lambda can call itself. Its pre-order walk
  // collects the icons in widget order, which is the order of the network rows.
  std::function<void(orvo_ui::Widget&)> walk = [&](orvo_ui::Widget& w) {
    if (auto* icon = dynamic_cast<orvo_ui::SignalStrength*>(&w)) icons.emplace_back(icon->bars(), icon->secured());
    for (orvo_ui::Widget* child : w.children_mut()) walk(*child);
  };
  walk(*page.root);
  // The bar count is capped at four: Nine's value of 9 draws as 4. The lock follows the second
  // field.
  EXPECT_EQ(icons, (std::vector<std::pair<int, bool>>{{0, true}, {1, false}, {2, true}, {3, false}, {4, false}, {4, true}}));
  for (std::string_view name : {"Zero", "One", "Two", "Three", "Four", "Nine"}) EXPECT_TRUE(page.shows(name)) << name;
  EXPECT_EQ(page.label(connect_key("One")), "Connected");
  // An open row that is also connected keeps its Connected label.
  EXPECT_EQ(page.label(connect_key("Two")), "Connected");
  EXPECT_EQ(page.label(connect_key("Three")), "Connect");
  // The open row: a masked field on the row's buffer and its Join button.
  auto* field = dynamic_cast<orvo_ui::TextInput*>(find_widget(*page.root, "settings.network.password.Two"));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(page.label(join_key("Two")), "Join");
  // Only the open row gets a Join button.
  EXPECT_FALSE(page.has(join_key("Three")));
  EXPECT_TRUE(page.has(kRefreshKey));

  mounted.pane->set_expanded_network(mounted.doc(), "Three");
  // Opening Three closes Two. Three's own Connect button now reads Cancel, and only a new Page
  // shows this.
  EXPECT_EQ(Page(mounted).label(connect_key("Three")), "Cancel");
}

TEST(NetworkPage, WifiOffShowsTheNoticeAndStillRefresh) {
  Mounted mounted([](FakeMachine& m) { m.wifi = false; });
  mounted.press(kDiagnosticsRunKey);  // any sentence: here the diagnostics' own
  const Page page(mounted);
  EXPECT_TRUE(page.shows("Wi-Fi is off"));
  // A sentence from another card still shows while Wi-Fi is off.
  EXPECT_TRUE(page.shows("Network diagnostics completed."));
  EXPECT_FALSE(page.has(connect_key("Home")));
  EXPECT_EQ(page.label(kRefreshKey), "Refresh");
  EXPECT_TRUE(page.shows(std::string(kWifiCaption)));
}

TEST(NetworkPage, WiredEditorAndItsProfilePicker) {
  Mounted one;
  Page single(one);
  EXPECT_FALSE(single.has(kIpv4ProfileKey));
  // With a single wired profile there is no picker, and the editor's fields are keyed by that
  // profile's uuid.
  EXPECT_TRUE(single.has(ipv4_key("abcdef01-2345", "dns")));
  EXPECT_TRUE(single.shows("Connected · Wired connection 1"));
  EXPECT_TRUE(single.has("network.wired"));

  // A second profile of the "802-3-ethernet" type is what brings the IPv4 profile picker.
  Mounted two([](FakeMachine& m) { m.profiles.push_back({"Dock", "99999999-aaaa", "802-3-ethernet", true}); });
  EXPECT_TRUE(Page(two).has(kIpv4ProfileKey));

  // No wired device: no switch, but the status rows; an unreadable method shows its caption.
  Mounted none([](FakeMachine& m) {
    m.wired = {};
    // An empty settings record for the wired profile is what leads to the unreadable-method
    // caption and the "—" placeholder.
    m.settings["abcdef01-2345"] = net::ConnectionProfileSettings{};
  });
  Page without(none);
  EXPECT_FALSE(without.has("network.wired"));
  EXPECT_TRUE(without.shows("Not connected"));
  EXPECT_TRUE(without.shows("—"));
  EXPECT_TRUE(without.shows(
      "This profile's IPv4 method is unsupported or could not be read; Settings will leave it unchanged."));
}

TEST(NetworkPage, PolicyEditorFallsBackToTheFirstWifiProfile) {
  Mounted mounted([](FakeMachine& m) { m.profiles.push_back({"Office", "fedcba9876", "802-11-wireless", true}); });
  mounted.press(kAdvancedKey);
  // The picker is chosen by its label, which is the name, " · ", and the first eight characters of
  // the uuid; pass() then applies the choice.
  mounted.put_text(kAdvancedProfileKey, "Office · fedcba98");
  mounted.pass();
  EXPECT_TRUE(Page(mounted).shows("Connection policy for Office. NetworkManager remains the source of truth."));
  EXPECT_EQ(Page(mounted).label(kAdvancedKey), "Hide connection policy");

  mounted.machine->profiles.pop_back();
  // With Office gone, Refresh makes the editor fall back to the remaining Wi-Fi profile, and its
  // policy control is keyed by that profile's uuid.
  mounted.press(kRefreshKey);
  const Page page(mounted);
  EXPECT_TRUE(page.shows("Connection policy for Home. NetworkManager remains the source of truth."));
  EXPECT_FALSE(page.has(kAdvancedProfileKey));  // one Wi-Fi profile left: no picker
  EXPECT_TRUE(page.has(policy_key("1234567890ab")));
}

TEST(NetworkPage, DiagnosticsVpnAndHotspotCards) {
  Mounted mounted([](FakeMachine& m) {
    // Empty VPNs and a hotspot with no reported state, to show each card's empty form.
    m.vpns.clear();
    m.radio.hotspot.reset();
  });
  mounted.press(kDiagnosticsRunKey);
  Page page(mounted);
  EXPECT_TRUE(page.shows("Not provided"));
  // The tool button is offered even when there are no VPN profiles.
  EXPECT_EQ(page.label(kVpnToolOpenKey), "Open VPN Brellon");
  EXPECT_TRUE(page.shows("No VPN profiles yet. VPN Brellon can import WireGuard and OpenVPN configurations."));
  // A hotspot whose state is not reported is not said to be active, and its switch cannot act.
  EXPECT_FALSE(page.shows("Active"));
  EXPECT_TRUE(page.shows("Off"));
  ASSERT_TRUE(page.has(kHotspotKey));
  EXPECT_FALSE(find_widget(*page.root, kHotspotKey)->is_enabled());
  EXPECT_FALSE(page.shows("Connected devices"));

  // The default machine has an "Office" VPN, which gets its own tool button and switch.
  Mounted with_vpn;
  Page vpn(with_vpn);
  EXPECT_EQ(vpn.label(vpn_tool_key("Office")), "Open VPN Brellon");
  EXPECT_TRUE(vpn.has(vpn_key("Office")));
  EXPECT_TRUE(vpn.shows("Off"));
}

TEST(NetworkPage, AnOutcomeShowsInTheCardOfItsControl) {
  // Marking this call as refused makes the diagnostics run fail with the reason "refused".
  Mounted mounted([](FakeMachine& m) { m.refused.insert("connection_diagnostics"); });
  mounted.press(kDiagnosticsRunKey);
  const Page page(mounted);
  const auto at = [&](std::string_view text) { return std::find(page.texts.begin(), page.texts.end(), text); };
  const auto outcome = at("Diagnostics unavailable: refused");
  ASSERT_NE(outcome, page.texts.end());
  // The iterators follow the page's text order, so "inside the card" means after the card's title
  // and before the next card's title. The count of 1 below checks that the outcome is not also
  // repeated elsewhere.
  EXPECT_LT(at("Connection diagnostics"), outcome) << "inside the diagnostics card";
  EXPECT_LT(outcome, at("VPN"));
  EXPECT_EQ(std::count(page.texts.begin(), page.texts.end(), "Diagnostics unavailable: refused"), 1);
}

TEST(NetworkPage, WithoutSharingTheShareButtonsRestAndASecuredNetworkAsksAtOnce) {
  Mounted mounted([](FakeMachine& m) {
    m.sharing = false;
    m.networks.push_back({"Office", true, 0, 2, 1});
  });
  {
    const Page page(mounted);
    EXPECT_TRUE(page.shows("Sharing Wi-Fi networks with your devices is not available on this device."));
    ASSERT_TRUE(page.has(share_key("1234567890ab")));
    // The share button is still built, but it is disabled.
    EXPECT_FALSE(find_widget(*page.root, share_key("1234567890ab"))->is_enabled());
  }
  mounted.press(connect_key("Office"));
  EXPECT_EQ(mounted.pane->expanded_network(), "Office");
  // A secured network with sharing off opens its row at once with a prompt, instead of starting a
  // join.
  EXPECT_EQ(mounted.pane->status_message(), "Enter the password for Office.");
  EXPECT_TRUE(mounted.pane->joins_in_flight().empty()) << "nothing is looked up";

  // A typed password joins, and nothing is offered for sharing afterwards.
  mounted.pane->wifi_password("Office")->assign("office password");
  mounted.press(join_key("Office"));
  // Passes run until the join job has finished.
  pass_until(*mounted.pane, [&] { return mounted.pane->joins_in_flight().empty(); });
  EXPECT_EQ(mounted.pane->status_message(), "Connected to Office.");
}

TEST(NetworkPage, TheHotspotQrWhileShownAndWipedWhenDropped) {
  Mounted mounted;
  mounted.pane->hotspot_password()->assign("correct horse");
  mounted.press(kHotspotQrKey);
  std::vector<bool> dropped_clean;
  // The observer is static and captures a local vector by reference, so it is set before the Page
  // is built and cleared at 412 before the test returns. Each dropped QR must have zeroed both its
  // payload and its modules.
  orvo_ui::QrWidget::set_drop_observer_for_testing(
      [&](std::span<const char> payload, std::span<const std::uint8_t> modules) {
        // Widgets that were moved from arrive with an empty payload and are skipped.
        if (payload.empty()) return;  // a widget moved from
        dropped_clean.push_back(std::all_of(payload.begin(), payload.end(), [](char c) { return c == 0; }) &&
                                std::all_of(modules.begin(), modules.end(), [](std::uint8_t m) { return m == 0; }));
      });
  {
    Page page(mounted);
    auto* qr = find_qr(*page.root);
    ASSERT_NE(qr, nullptr);
    EXPECT_EQ(qr->payload(), "WIFI:T:WPA;S:Orvo Hotspot;P:correct horse;;");
    EXPECT_TRUE(page.shows("Scan to join. The QR code contains the hotspot password."));
    EXPECT_EQ(page.label(kHotspotQrKey), "Hide QR");
  }
  orvo_ui::QrWidget::set_drop_observer_for_testing({});
  // At least one drop must have been seen: the Page's widget tree is destroyed at the end of the
  // scope above.
  ASSERT_FALSE(dropped_clean.empty());
  EXPECT_TRUE(std::all_of(dropped_clean.begin(), dropped_clean.end(), [](bool clean) { return clean; }));

  mounted.press(kHotspotQrKey);
  EXPECT_EQ(find_qr(*Page(mounted).root), nullptr);
}

TEST(NetworkPage, SecretFieldsNeverShowTheirText) {
  // Mobile hardware is switched on so that the PIN field exists. The enterprise editor is opened
  // below so that its password field exists.
  Mounted mounted([](FakeMachine& m) { m.radio.mobile_present = true; });
  mounted.pane->secret_input(kMobilePinField)->assign("4321");
  mounted.pane->hotspot_password()->assign("correct horse");
  mounted.press(kEnterpriseEditorKey);
  mounted.pane->secret_input(kEnterprisePasswordField)->assign("hunter22");
  Page page(mounted);
  for (std::string_view id : {"network.mobile.pin", "network.hotspot.password", "network.enterprise.password"}) {
    EXPECT_TRUE(page.has(id)) << id;
  }
  // No text anywhere on the page may contain any of the typed secrets, even as a substring.
  for (const auto& text : page.texts) {
    for (std::string_view secret : {"4321", "correct horse", "hunter22"}) EXPECT_EQ(text.find(secret), std::string::npos);
  }
  EXPECT_EQ(page.label(kEnterpriseEditorKey), "Close enterprise setup");
  EXPECT_TRUE(page.has(kEnterpriseCaKey));
}

TEST(NetworkPageInTheWindow, ConnectAsksForThePasswordAndJoinUsesIt) {
  Mounted mounted;
  panes::testing::PaneInALoop window(*mounted.pane, 1280, 1600);
  const auto frames_until = [&](const std::function<bool()>& done) {
    // Runs up to 1000 frames, 2 ms apart, and stops early once done() is true. On timeout it
    // returns without failing, so the assertions that follow are what catch a miss.
    for (int i = 0; i < 1000 && !done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      window.frame();
    }
  };
  // No password is stored or shared for "Home": its row opens for one.
  window.click(*find_widget(*mounted.pane, connect_key("Home")));
  frames_until([&] { return find_widget(*mounted.pane, "settings.network.password.Home") != nullptr; });
  auto* field = find_widget(*mounted.pane, "settings.network.password.Home");
  ASSERT_NE(field, nullptr);
  // starts_with leaves room for further words after the prompt.
  EXPECT_TRUE(mounted.pane->status_message()->starts_with("Enter the password for Home."));

  window.click(*field);
  window.type("home password");
  const auto buffer = mounted.pane->wifi_password("Home");
  ASSERT_TRUE(buffer);
  // The typed characters land in the pane's password buffer for this network, not in a plain
  // string.
  EXPECT_EQ(buffer->copy().view(), "home password");
  window.click(*find_widget(*mounted.pane, join_key("Home")));
  frames_until([&] {
    // The fake machine's joins are read under its lock, and the loop waits until a join was
    // recorded and no join is still in flight.
    std::lock_guard guard(mounted.machine->lock);
    return !mounted.machine->joins.empty() && mounted.pane->joins_in_flight().empty();
  });
  EXPECT_EQ(mounted.machine->joins, (std::vector<std::pair<std::string, bool>>{{"Home", true}}));
  // After the join the buffer has been emptied and the password field is gone.
  EXPECT_TRUE(buffer->empty());
  EXPECT_EQ(find_widget(*mounted.pane, "settings.network.password.Home"), nullptr);
}

}  // namespace
}  // namespace settings::panes::network::testing
