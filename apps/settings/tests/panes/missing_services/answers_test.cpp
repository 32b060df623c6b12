// Every control answers next to itself: a button pressed while what it needs is missing says what
// happened (or why nothing could), in its own card under its row, and a control that nothing on
// the machine can carry out rests with the reason under it, the same reason a request from outside
// gets.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "bluetooth/fake_bluetooth.h"
#include "display/display_fixture.h"
#include "harness/held_workers.h"
#include "harness/pane_harness.h"
#include "harness/stub_programs.h"
#include "network/fake_network.h"
#include "orvo_testing/wait.h"
#include "os_actions/tool_intent.h"
#include "panes/bluetooth/bluetooth_pane.h"
#include "panes/network/network_keys.h"
#include "panes/network/network_pane.h"
#include "panes/printers/printer_keys.h"
#include "panes/printers/printers_pane.h"
#include "panes/updates/updates_pane.h"
#include "printers/fake_printing.h"

namespace settings::panes {
namespace {

using testing::answered_beside;
using testing::find_widget;
using testing::PaneHarness;

// A page in the state the row names, shown in a window, and how to take it through its passes.
struct ShownPage {
  // `pane` returns the page to show. `settle` runs passes until the page is settled. `harness`
  // returns the cells the page was mounted with. `keep` holds the object that owns all of this as
  // a type-erased shared pointer.
  std::function<orvo_ui::Widget&()> pane;
  std::function<void()> settle;
  std::function<PaneHarness&()> harness;
  std::shared_ptr<void> keep;
};

// A row whose `press` is false expects the control to be disabled, with the sentence already
// beside it. When `pressed_as` is set, the operation is handed to the harness instead of clicking.
// When `from_outside` is set, that request must end Failed with the same sentence.
struct AnswerCase {
  std::string_view page;
  std::string_view control;
  std::string_view state;
  std::function<ShownPage()> open;
  // Pressed in the window (a click); none for a control that rests.
  bool press = true;
  std::string_view sentence;
  // Asked from outside, it ends with the same sentence.
  std::optional<PaneOperation> from_outside = std::nullopt;
  // A button bound to its section's action reaches the page as the shell hands it over.
  std::optional<PaneOperation> pressed_as = std::nullopt;
};

// A pane the page builds itself, mounted as the shell mounts it, with what it stands on.
template <typename Pane>
struct Mount {
  // Members are destroyed in reverse order: keep first, then the pane, and last the harness whose
  // cells the pane holds.
  PaneHarness harness;
  std::unique_ptr<Pane> pane;
  std::shared_ptr<void> keep;
};

// Every closure captures the mount's shared pointer, so the mount lives as long as any copy of the
// returned functions. `settle` passes until `settled` holds, and a page that never settles fails
// the expectation.
template <typename Pane>
ShownPage shown(std::shared_ptr<Mount<Pane>> mount, std::function<bool(Pane&)> settled) {
  return {[mount]() -> orvo_ui::Widget& { return *mount->pane; },
          [mount, settled] {
            EXPECT_TRUE(PaneHarness::passes_until(*mount->pane, [mount, settled] { return settled(*mount->pane); }));
          },
          [mount]() -> PaneHarness& { return mount->harness; }, mount};
}

// A network page without its service; `tool` opens VPN Brellon as the desktop does (here: it is
// not installed).
ShownPage network_page(bool service, bool tool) {
  auto mount = std::make_shared<Mount<network::NetworkPane>>();
  auto machine = std::make_shared<network::testing::FakeMachine>();
  // Whether the fake machine lacks the network service is chosen per row. This is how the refresh
  // button can answer both "still not running" and "refreshed".
  if (!service) network::testing::without_network_service(*machine);
  network::NetworkServices services = network::testing::fake_services(machine);
  if (tool) {
    // When `tool` is set, the fake VPN opener is replaced with the real tool intent. Nothing here
    // installs that tool, so the press is expected to answer "not installed".
    services.open_vpn_studio = [](std::optional<std::string> profile) -> network::Done {
      return os_actions::tool_intent::open_tool({os_actions::tool_intent::Tool::VpnStudio, std::move(profile)});
    };
  }
  mount->pane = std::make_unique<network::NetworkPane>(network::NetworkPane(std::move(services))
                                                           .with_pane_operation(mount->harness.operation_cell())
                                                           .with_operation_status(mount->harness.status_cell()));
  // The fake services share this machine, so it is kept alive with the mount.
  mount->keep = machine;
  return shown<network::NetworkPane>(mount, [](network::NetworkPane& pane) {
    return pane.loaded() && !pane.calls_in_flight();
  });
}

ShownPage bluetooth_page() {
  auto mount = std::make_shared<Mount<bluetooth::BluetoothPane>>();
  auto fake = std::make_shared<bluetooth::testing::FakeBluetooth>();
  // As the platform answers without the service: the failure says its kind, which is what the page
  // learns presence from (its text is only logged).
  fake->fail.devices = Failure(FailureKind::NotRunning,
                               "Could not list Bluetooth devices: the Bluetooth service is not running",
                               "the Bluetooth service");
  // Both device listing and power fail as NotRunning, so the page learns from the failure kind
  // that the service is absent.
  fake->fail.power = Failure(FailureKind::NotRunning, "the Bluetooth service is not running", "the Bluetooth service");
  mount->pane = std::make_unique<bluetooth::BluetoothPane>(bluetooth::BluetoothPane::create(fake)
                                                               .with_pane_operation(mount->harness.operation_cell())
                                                               .with_operation_status(mount->harness.status_cell()));
  mount->keep = fake;
  return shown<bluetooth::BluetoothPane>(mount, [](bluetooth::BluetoothPane& pane) { return !pane.busy(); });
}

// Queues and jobs fail as NotRunning, while scanners and driverless printers come back as empty
// lists that succeeded.
ShownPage printers_page() {
  auto mount = std::make_shared<Mount<printers::PrintersPane>>();
  auto backend = std::make_shared<printers::testing::FakePrinting>();
  const os_actions::printing::Failure no_service(os_actions::printing::FailureKind::NotRunning,
                                                 "the printing service is not running", "the printing service");
  backend->set_queues(std::unexpected(no_service));
  backend->set_jobs(std::unexpected(no_service));
  backend->set_scanners(std::vector<os_actions::printing::Scanner>{});
  backend->set_driverless(std::vector<os_actions::printing::DriverlessPrinter>{});
  // Work the pane starts is queued on HeldWorkers and runs only when run_all is called. The settle
  // below relies on this.
  auto workers = std::make_shared<testing::HeldWorkers>();
  auto clock = std::make_shared<printers::testing::TestClock>();
  mount->pane = std::make_unique<printers::PrintersPane>(
      printers::PrintersPane(printers::testing::services_of(backend, workers, clock))
          .with_pane_operation(mount->harness.operation_cell())
          .with_operation_status(mount->harness.status_cell()));
  // The backend, workers and clock are kept together in one tuple, so all three outlive the pane.
  mount->keep = std::make_shared<std::tuple<decltype(backend), decltype(workers), decltype(clock)>>(backend, workers, clock);
  // The settled check given to shown() is always true because the settle function is replaced
  // right after.
  ShownPage page = shown<printers::PrintersPane>(mount, [](printers::PrintersPane&) { return true; });
  // Alternates a pass with running the queued work, for at most 20 rounds, and stops as soon as a
  // round runs nothing. The last pass takes in whatever the final round's work left for the pane.
  page.settle = [mount, workers] {
    for (int i = 0; i < 20; ++i) {
      PaneHarness::pass(*mount->pane);
      if (workers->run_all() == 0) break;
    }
    PaneHarness::pass(*mount->pane);
  };
  return page;
}

// A base system without a service manager and without the firmware tool.
ShownPage updates_page() {
  auto mount = std::make_shared<Mount<updates::UpdatesPane>>();
  // The stub directory lives under the harness home, and the stubs object is kept with the mount
  // so it outlives the pane.
  auto stubs = std::make_shared<testing::StubPrograms>(mount->harness.home().root() / "stubs");
  // systemctl is made to answer with empty output, code 1 and the two lines below.
  stubs->answer("systemctl", "", 1,
                "System has not been booted with systemd as init system (PID 1). Can't operate.\n"
                "Failed to connect to bus: Host is down\n");
  mount->pane = std::make_unique<updates::UpdatesPane>(updates::UpdatesPane()
                                                           .with_pane_operation(mount->harness.operation_cell())
                                                           .with_operation_status(mount->harness.status_cell()));
  mount->keep = stubs;
  // Unlike the missing-service settle, this one also waits until the page is not refreshing,
  // because the firmware refresh is pressed here.
  return shown<updates::UpdatesPane>(mount, [](updates::UpdatesPane& pane) {
    return pane.state().loaded && !pane.state().checking && !pane.state().refreshing;
  });
}

// Display pages come from display::testing::Mounted, built with two outputs. `setup` can alter the
// fake machine or the services before the pane is made, and settling is a single pass.
ShownPage displays_in(std::function<void(display::testing::Mounted&, display::DisplayServices&)> setup) {
  auto mounted = std::make_shared<display::testing::Mounted>(display::testing::kTwoOutputs, true, std::move(setup));
  return {[mounted]() -> orvo_ui::Widget& { return *mounted->pane; }, [mounted] { mounted->pass(); },
          [mounted]() -> PaneHarness& { return mounted->harness; }, mounted};
}

// The display rows rest (press is false) and also carry a request from outside. The updates
// firmware row reaches the page through pressed_as. The rows for network, Bluetooth and printers
// are plain clicks.
const AnswerCase kAnswers[] = {
    {"displays", "settings.display.brightness", "no backlight",
     [] { return displays_in([](display::testing::Mounted& m, display::DisplayServices&) { m.machine->backlight = false; }); },
     false, display::kNoBacklightSentence,
     PaneOperation(actions::DisplayOperation(actions::DisplayOperation::SetBrightness{0.3}))},
    {"displays", "settings.display.night_light", "no display service",
     [] {
       return displays_in([](display::testing::Mounted&, display::DisplayServices& services) {
         // With the display service reported as not running, night light is expected to rest with
         // its "unapplied" sentence.
         services.service_running = [] { return false; };
       });
     },
     false, display::kNightLightUnappliedSentence,
     PaneOperation(actions::DisplayOperation(actions::DisplayOperation::SetNightLight{true}))},
    {"network", "network.refresh", "no network service", [] { return network_page(false, false); }, true,
     "The network service is still not running.", std::nullopt},
    {"network", "network.refresh", "network service running", [] { return network_page(true, false); }, true,
     "Network list refreshed.", std::nullopt},
    {"network", network::kVpnToolOpenKey, "VPN Brellon not installed", [] { return network_page(true, true); }, true,
     "VPN Brellon is not installed on this device.", std::nullopt},
    {"bluetooth", "settings.bluetooth.refresh", "no Bluetooth service", bluetooth_page, true,
     "The Bluetooth service is still not running.", std::nullopt},
    {"printers", printers::kRefreshKey, "no print service", printers_page, true,
     "The print service is still not running.", std::nullopt},
    {"updates", "settings.updates.firmware.refresh", "no firmware tool", updates_page, true,
     "The firmware service is still not installed.", std::nullopt,
     PaneOperation(actions::UpdateOperation(actions::UpdateOperation::RefreshFirmware{}))},
};

TEST(ControlAnswers, EachControlSaysWhatHappenedNextToItself) {
  for (const AnswerCase& c : kAnswers) {
    SCOPED_TRACE(std::string(c.page) + " · " + std::string(c.control) + " · " + std::string(c.state));
    ShownPage shown = c.open();
    shown.settle();
    orvo_ui::Widget& pane = shown.pane();
    testing::PaneInALoop window(pane, 1280, 2400);
    window.frame();
    orvo_ui::Widget* control = find_widget(pane, c.control);
    ASSERT_NE(control, nullptr);
    if (c.press) {
      // The button is bound to its section's action, so the operation goes through the harness
      // just as the shell hands it over. The returned key is not needed here.
      if (c.pressed_as) {
        (void)shown.harness().hand_over(*c.pressed_as);
      } else {
        window.click(*control);
      }
      // A settle followed by a frame lets the page take in the press and lay out its answer before
      // the check.
      shown.settle();
      window.frame();
    } else {
      EXPECT_FALSE(control->is_enabled()) << "a control nothing here can carry out rests";
    }
    EXPECT_TRUE(answered_beside(pane, c.control, c.sentence));

    // Only rows that carry a request from outside go on to the part below.
    if (!c.from_outside) continue;
    PaneHarness& harness = shown.harness();
    const std::string key = harness.hand_over(*c.from_outside);
    // Each wait step settles the page again, because the request only ends during the page's
    // passes.
    EXPECT_TRUE(orvo_testing::wait_until([&] {
      shown.settle();
      return !harness.status().is_running(key);
    }));
    // The request must end Failed under its own key, with exactly the sentence shown beside the
    // control.
    EXPECT_EQ(harness.status(), OperationStatus(OperationStatus::Failed{key, std::string(c.sentence)}));
  }
}

}  // namespace
}  // namespace settings::panes
