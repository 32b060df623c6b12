// Pages whose service is not there: each opens with the caption that says so, the controls that
// need the service are disabled while the others stay live, and no text on the page is the
// platform's raw error.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "harness/pane_harness.h"
#include "harness/stub_programs.h"
#include "orvo_testing/scoped_env.h"
#include "orvo_ui/widgets/text.h"
#include "panes/display/display_pane.h"
#include "panes/platform_failure.h"
#include "panes/service_presence.h"
#include "panes/storage/storage_pane.h"
#include "panes/updates/updates_pane.h"
#include "panes/users/users_pane.h"

namespace settings::panes {
namespace {

using namespace std::chrono_literals;
using testing::PaneHarness;
using testing::StubPrograms;

// A base system without a service manager: systemctl answers as it does on such a machine, and
// neither bootc, journalctl nor the firmware tool is installed.
constexpr std::string_view kNoServiceManager =
    "System has not been booted with systemd as init system (PID 1). Can't operate.\n"
    "Failed to connect to bus: Host is down\n";

// One connected built-in output, eDP-1, with a single 1920x1080 mode. The page therefore has
// exactly the per-output ids listed for Displays below.
constexpr std::string_view kOneOutput = R"({"outputs": [
  {"connector": "eDP-1", "built_in": true, "connected": true,
   "modes": [{"width": 1920, "height": 1080, "refresh_mhz": 60000}]}]})";

// One page under test: how to build it with its service absent, when it has finished loading, the
// missing-service captions in tree order, and the control ids expected disabled, enabled, or not
// built at all.
struct MissingServicePage {
  std::string name;
  std::function<std::unique_ptr<orvo_ui::Widget>(PaneHarness&, StubPrograms&)> build;
  // The page has read what it reads when it opens.
  std::function<bool(orvo_ui::Widget&)> ready;
  std::vector<std::string> captions;
  std::vector<std::string> disabled;
  std::vector<std::string> live;
  std::vector<std::string> absent;
};

// Four pages, each cut off from its service differently. Updates gets a systemctl that answers
// like a machine without a service manager. Displays has service_running return false. Storage
// points its socket at a path under the harness home. Users gets one local user "ada" and an
// identity lookup that fails. Updates shows two captions in order, and the firmware refresh stays
// enabled.
std::vector<MissingServicePage> pages() {
  return {
      {"Updates",
       [](PaneHarness&, StubPrograms& stubs) {
         stubs.answer("systemctl", "", 1, kNoServiceManager);
         return std::make_unique<updates::UpdatesPane>();
       },
       [](orvo_ui::Widget& page) { return dynamic_cast<updates::UpdatesPane&>(page).state().loaded; },
       {"The update service is not running, so updates cannot be checked or installed here.",
        "The firmware service is not installed, so device firmware cannot be checked or updated here."},
       {"settings.updates.check", "settings.updates.metered", std::string(updates::kScheduleKey)},
       {"settings.updates.firmware.refresh"},
       {"settings.updates.auto"}},
      {"Displays",
       [](PaneHarness&, StubPrograms&) {
         display::DisplayServices services = display::real_display_services();
         services.load_snapshot = [] { return settings_store::DisplayHardwareSnapshot::parse(kOneOutput); };
         services.service_running = [] { return false; };
         return std::make_unique<display::DisplayPane>(std::move(services));
       },
       [](orvo_ui::Widget& page) { return !dynamic_cast<display::DisplayPane&>(page).probing(); },
       {"The display service is not running, so displays cannot be arranged or changed here."},
       {"settings.display.eDP-1.enabled", "settings.display.eDP-1.primary"},
       {"settings.display.night_light", "settings.display.brightness"},
       {}},
      {"Storage",
       [](PaneHarness& harness, StubPrograms&) {
         storage::StorageServices services = storage::StorageServices::system();
         services.socket.path = harness.home().system(workers::kStorageSocket);
         desktop_policy::storage::StorageRoots roots{std::nullopt, harness.home().data(), harness.home().cache()};
         auto pane = std::make_unique<storage::StoragePane>(std::move(roots), std::move(services));
         pane->load_synced_storage();
         return pane;
       },
       [](orvo_ui::Widget& page) {
         auto& pane = dynamic_cast<storage::StoragePane&>(page);
         return pane.sync_service().missing() && !pane.measuring();
       },
       {"The sync storage service is not running, so synced files cannot be counted or freed here."},
       {},
       {"storage.disks", "storage.backups"},
       {"storage.sync.free"}},
      {"Users",
       [](PaneHarness&, StubPrograms&) {
         users::UsersServices services = users::UsersServices::system();
         services.local_users = [] {
           return std::vector<users::LocalUser>{{"ada", "Ada", 1001, false, false, false}};
         };
         services.identity_dir = []() -> std::expected<std::filesystem::path, std::string> {
           return std::unexpected(std::string("no identity"));
         };
         return std::make_unique<users::UsersPane>(std::move(services));
       },
       [](orvo_ui::Widget& page) { return dynamic_cast<users::UsersPane&>(page).loaded(); },
       {"The account service is not running, so login accounts cannot be added or changed here."},
       {std::string(users::key::kAdd), users::key::role("ada"), users::key::autologin("ada"), users::key::remove("ada")},
       {},
       {}},
  };
}

// Walks the tree depth-first in child order, keeping Text widgets with kServiceMissingId, so
// comparing with the expected list also checks their order.
std::vector<const orvo_ui::Text*> captions_of(orvo_ui::Widget& root) {
  std::vector<const orvo_ui::Text*> found;
  std::function<void(orvo_ui::Widget&)> walk = [&](orvo_ui::Widget& widget) {
    if (auto* text = dynamic_cast<orvo_ui::Text*>(&widget); text && widget.widget_id() == kServiceMissingId) {
      found.push_back(text);
    }
    for (orvo_ui::Widget* child : widget.children_mut()) walk(*child);
  };
  walk(root);
  return found;
}

// Each page gets a fresh harness. While bus lives, the system bus address names a socket under the
// harness home that is never created, so system-bus connections from the page have nothing to
// reach.
TEST(ServiceMissingPages, SayWhatIsMissingFirstAndDisableWhatNeedsIt) {
  for (const auto& page : pages()) {
    SCOPED_TRACE(page.name);
    PaneHarness harness;
    StubPrograms stubs(harness.home().root() / "stubs");
    orvo_testing::ScopedEnv bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (harness.home().root() / "no-bus").string());
    auto widget = page.build(harness, stubs);
    testing::PaneInALoop ui(*widget, 1280, 3000);
    // Polls at most 1000 times with 10 ms sleeps, about ten seconds, running a frame each time so
    // background answers are drained.
    for (int i = 0; i < 1000 && !page.ready(*widget); ++i) {
      std::this_thread::sleep_for(10ms);
      ui.frame();
    }
    ASSERT_TRUE(page.ready(*widget));
    // One more frame after ready, so the checks see a view built from the loaded state.
    ui.frame();

    std::vector<std::string> shown;
    for (const auto* caption : captions_of(*widget)) shown.push_back(caption->text());
    EXPECT_EQ(shown, page.captions);
    const auto texts = testing::texts_of(*widget);
    ASSERT_FALSE(texts.empty());
    // The first caption must be the page's first text, above every other text and control.
    EXPECT_EQ(texts.front(), page.captions.front()) << "the caption opens the page";
    for (const auto& text : texts) EXPECT_FALSE(holds_raw_platform_text(text)) << text;

    for (const auto& id : page.disabled) {
      auto* control = testing::find_widget(*widget, id);
      ASSERT_NE(control, nullptr) << id;
      EXPECT_FALSE(control->is_enabled()) << id;
    }
    for (const auto& id : page.live) {
      auto* control = testing::find_widget(*widget, id);
      ASSERT_NE(control, nullptr) << id;
      EXPECT_TRUE(control->is_enabled()) << id;
    }
    for (const auto& id : page.absent) EXPECT_EQ(testing::find_widget(*widget, id), nullptr) << id;
  }
}

}  // namespace
}  // namespace settings::panes
