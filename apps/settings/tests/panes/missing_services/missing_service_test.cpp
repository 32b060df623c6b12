// Each hardware page built while its service is not there: it opens with the one caption that says
// so, the controls that need the service are disabled (a Refresh that can bring it back is not),
// a request from outside fails with the caption's sentence, and no text on the page holds the
// platform's raw words (errno texts, D-Bus names, a program's lines).
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bluetooth/fake_bluetooth.h"
#include "harness/held_workers.h"
#include "harness/pane_harness.h"
#include "harness/stub_programs.h"
#include "network/fake_network.h"
#include "orvo_testing/scoped_env.h"
#include "orvo_testing/wait.h"
#include "orvo_ui/widgets/text.h"
#include "orvo_ui/widgets/toggle.h"
#include "panes/bluetooth/bluetooth_pane.h"
#include "panes/display/display_pane.h"
#include "panes/network/network_keys.h"
#include "panes/network/network_pane.h"
#include "panes/platform_failure.h"
#include "panes/power/power_pane.h"
#include "panes/printers/printer_keys.h"
#include "panes/printers/printers_pane.h"
#include "panes/service_presence.h"
#include "panes/sound/audio_pane.h"
#include "panes/storage/storage_pane.h"
#include "panes/time_date/time_date_pane.h"
#include "panes/updates/updates_pane.h"
#include "panes/users/users_pane.h"
#include "printers/fake_printing.h"
#include "sound/fake_audio.h"

namespace settings::panes {
namespace {

using panes::OperationStatus;
using panes::PaneOperation;
using testing::find_widget;
using testing::PaneHarness;
using testing::texts_of;

// The platform's raw text for a missing system bus. It is fed to the Bluetooth power failure and
// to the time service, and must never show on either page.
constexpr std::string_view kNoBus = "the system bus is not available (No such file or directory)";

// A pane whose service is not there, as the shell mounts it, and the passes that settle it.
struct Opened {
  // `settle` runs passes until the page is settled. `keep` may be null when the pane needs nothing
  // to outlive it, as for power, displays, storage and time.
  std::unique_ptr<orvo_ui::Widget> pane;
  std::function<void()> settle;
  std::shared_ptr<void> keep;  // the stand-ins the pane's workers still use
};

// The caption is the text of the kServiceMissingId widget. Every id in `disabled` must be found
// and disabled, and every id in `live` found and enabled. `from_outside` must end Failed with the
// caption as its sentence.
struct PageCase {
  std::string_view page;
  std::function<Opened(const PaneHarness&)> open;
  std::string_view caption;
  std::vector<std::string_view> disabled;
  std::vector<std::string_view> live;
  PaneOperation from_outside;
};

// Passes until `done` holds.
void pass_until(orvo_ui::Widget& pane, const std::function<bool()>& done) {
  // The check is an EXPECT, so a page that never settles is reported and the test goes on to its
  // other checks.
  EXPECT_TRUE(PaneHarness::passes_until(pane, done)) << "the page never settled";
}

Opened network_without_service(const PaneHarness& harness) {
  auto machine = std::make_shared<network::testing::FakeMachine>();
  network::testing::without_network_service(*machine);
  auto pane = std::make_unique<network::NetworkPane>(network::NetworkPane(network::testing::fake_services(machine))
                                                         .with_pane_operation(harness.operation_cell())
                                                         .with_operation_status(harness.status_cell()));
  // The raw pointer is taken before the unique_ptr moves into Opened. The object itself does not
  // move, so the settle closure stays valid for as long as Opened holds the pane.
  auto* raw = pane.get();
  return {std::move(pane), [raw] { pass_until(*raw, [raw] { return raw->loaded() && !raw->calls_in_flight(); }); },
          machine};
}

Opened bluetooth_without_service(const PaneHarness& harness) {
  auto fake = std::make_shared<bluetooth::testing::FakeBluetooth>();
  fake->fail.devices = Failure(FailureKind::NotRunning,
                               "Could not list Bluetooth devices: the Bluetooth service is not running",
                               "the Bluetooth service");
  // The two Bluetooth failures differ on purpose: devices fail as NotRunning and power as NoBus.
  // The table still expects a single caption that names the Bluetooth service.
  fake->fail.power = Failure(FailureKind::NoBus, std::string(kNoBus), "the system message bus");
  auto pane = std::make_unique<bluetooth::BluetoothPane>(bluetooth::BluetoothPane::create(fake)
                                                             .with_pane_operation(harness.operation_cell())
                                                             .with_operation_status(harness.status_cell()));
  auto* raw = pane.get();
  return {std::move(pane), [raw] { pass_until(*raw, [raw] { return !raw->busy(); }); }, fake};
}

Opened sound_without_service(const PaneHarness& harness) {
  auto audio = std::make_shared<sound::testing::FakeAudio>();
  // The volume read fails as NotInstalled, so the caption says "not installed" rather than "not
  // running". The input answer is cleared, and setting the volume fails with the program-not-found
  // text.
  audio->volume_state = std::unexpected(Failure(FailureKind::NotInstalled,
                                                 "Could not read the output volume: program \"wpctl\" was not found",
                                                 "the program wpctl"));
  audio->input_answer.reset();
  audio->failures["set_volume"] = "program \"wpctl\" was not found";
  sound::AudioPane built(sound::testing::fake_services(audio));
  // The refresh interval is the largest duration, so the pane's timed refresh cannot start during
  // the test. Settling then waits only for the first probe and any change.
  built.set_refresh_interval(std::chrono::steady_clock::duration::max());
  auto pane = std::make_unique<sound::AudioPane>(
      std::move(built).with_pane_operation(harness.operation_cell()).with_operation_status(harness.status_cell()));
  auto* raw = pane.get();
  return {std::move(pane),
          [raw] { pass_until(*raw, [raw] { return !raw->probing() && !raw->change_in_flight(); }); }, audio};
}

Opened printers_without_service(const PaneHarness& harness) {
  auto backend = std::make_shared<printers::testing::FakePrinting>();
  const os_actions::printing::Failure no_service(os_actions::printing::FailureKind::NotRunning,
                                                 "the printing service is not running", "the printing service");
  backend->set_queues(std::unexpected(no_service));
  backend->set_jobs(std::unexpected(no_service));
  backend->set_scanners(std::vector<os_actions::printing::Scanner>{});
  backend->set_driverless(std::vector<os_actions::printing::DriverlessPrinter>{});
  auto workers = std::make_shared<testing::HeldWorkers>();
  auto clock = std::make_shared<printers::testing::TestClock>();
  auto pane = std::make_unique<printers::PrintersPane>(
      printers::PrintersPane(printers::testing::services_of(backend, workers, clock))
          .with_pane_operation(harness.operation_cell())
          .with_operation_status(harness.status_cell()));
  auto* raw = pane.get();
  // Same bounded loop as in the answers test: at most 20 rounds of a pass and run_all, stopping on
  // a round that ran nothing, then one final pass.
  auto settle = [raw, workers] {
    for (int i = 0; i < 20; ++i) {
      PaneHarness::pass(*raw);
      if (workers->run_all() == 0) break;
    }
    PaneHarness::pass(*raw);
  };
  return {std::move(pane), settle, std::make_shared<std::tuple<decltype(backend), decltype(workers), decltype(clock)>>(
                                       backend, workers, clock)};
}

Opened power_without_profiles(const PaneHarness& harness) {
  power::PowerFacts facts;
  const Failure not_running(FailureKind::NotRunning, "the power-profile service is not running",
                            "the power-profile service");
  // Both profile answers are the same NotRunning failure. The table lists no controls for power,
  // so only the caption, the outside request and the check for raw text apply.
  power::take_profile_answers(facts, std::unexpected(not_running), std::unexpected(not_running));
  auto pane = std::make_unique<power::PowerPane>(
      power::PowerPane(std::move(facts), std::make_shared<os_actions::Dispatcher>(), preferences::PowerPrefs{})
          .with_pane_operation(harness.operation_cell())
          .with_operation_status(harness.status_cell()));
  auto* raw = pane.get();
  return {std::move(pane), [raw] { pass_until(*raw, [raw] { return !raw->applying(); }); }, nullptr};
}

// A base system without a service manager: systemctl answers as it does on such a machine, and
// neither bootc, journalctl nor the firmware tool is installed.
Opened updates_without_service(const PaneHarness& harness) {
  auto stubs = std::make_shared<testing::StubPrograms>(harness.home().root() / "stubs");
  // systemctl exits with code 1 and the lines it prints on a machine without a service manager.
  // The pane has to turn that into the caption, and these lines must not appear on the page.
  stubs->answer("systemctl", "", 1,
                "System has not been booted with systemd as init system (PID 1). Can't operate.\n"
                "Failed to connect to bus: Host is down\n");
  auto pane = std::make_unique<updates::UpdatesPane>(
      updates::UpdatesPane().with_pane_operation(harness.operation_cell()).with_operation_status(harness.status_cell()));
  auto* raw = pane.get();
  return {std::move(pane), [raw] { pass_until(*raw, [raw] { return raw->state().loaded && !raw->state().checking; }); },
          stubs};
}

// One built-in, connected output, eDP-1, with a single 1920×1080 mode. The display row's ids are
// built from this connector name.
constexpr std::string_view kOneOutput = R"({"outputs": [
  {"connector": "eDP-1", "built_in": true, "connected": true,
   "modes": [{"width": 1920, "height": 1080, "refresh_mhz": 60000}]}]})";

// The services are real except for three: the snapshot, which comes from the JSON above; a service
// that is never running; and a backlight that is present. This is why brightness is listed as live
// while enable, primary and night light are disabled.
Opened displays_without_service(const PaneHarness& harness) {
  display::DisplayServices services = display::real_display_services();
  services.load_snapshot = [] { return settings_store::DisplayHardwareSnapshot::parse(kOneOutput); };
  services.service_running = [] { return false; };
  services.has_backlight = [] { return true; };
  auto pane = std::make_unique<display::DisplayPane>(display::DisplayPane(std::move(services))
                                                         .with_pane_operation(harness.operation_cell())
                                                         .with_operation_status(harness.status_cell()));
  auto* raw = pane.get();
  return {std::move(pane), [raw] { pass_until(*raw, [raw] { return !raw->probing(); }); }, nullptr};
}

// Nobody listens on the sync storage service's socket.
Opened storage_without_service(const PaneHarness& harness) {
  storage::StorageServices services = storage::StorageServices::system();
  // The socket path is set to the storage socket's place under the harness home, where nothing
  // listens.
  services.socket.path = harness.home().system(workers::kStorageSocket);
  desktop_policy::storage::StorageRoots roots{std::nullopt, harness.home().data(), harness.home().cache()};
  storage::StoragePane made(std::move(roots), std::move(services));
  // Loading synced storage is started before the cells are attached, and settling then waits for
  // that load to finish.
  made.load_synced_storage();
  auto pane = std::make_unique<storage::StoragePane>(
      std::move(made).with_pane_operation(harness.operation_cell()).with_operation_status(harness.status_cell()));
  auto* raw = pane.get();
  return {std::move(pane),
          [raw] {
            pass_until(*raw, [raw] {
              // Settled means no measuring, no eviction, and a status message that is no longer
              // the loading text.
              return !raw->measuring() && raw->status_message() != storage::kLoadingSynced && !raw->eviction_running();
            });
          },
          nullptr};
}

// No system bus, so no account service; one regular account besides the user.
Opened users_without_service(const PaneHarness& harness) {
  // The ScopedEnv is kept as a shared pointer in Opened::keep, so the system bus address stays
  // pointed at an unused path while the pane lives. It is restored only when Opened goes away.
  auto bus = std::make_shared<orvo_testing::ScopedEnv>(
      "DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (harness.home().root() / "no-bus").string());
  users::UsersServices services = users::UsersServices::system();
  // One regular account named "ada" with id 1001. The role and autologin ids in the table are
  // built from this name.
  services.local_users = [] { return std::vector<catalogues::queries::LocalUser>{{"ada", "Ada", 1001, false, false, false}}; };
  // Reading the identity directory fails, so the page is not given one.
  services.identity_dir = []() -> std::expected<std::filesystem::path, std::string> {
    return std::unexpected(std::string("no identity"));
  };
  auto pane = std::make_unique<users::UsersPane>(users::UsersPane(std::move(services))
                                                     .with_pane_operation(harness.operation_cell())
                                                     .with_operation_status(harness.status_cell()));
  auto* raw = pane.get();
  return {std::move(pane), [raw] { pass_until(*raw, [raw] { return raw->loaded() && !raw->busy(); }); }, bus};
}

// The table stores string_view, so the three keys are built once into std::string objects with
// static storage that outlive the table.
const std::string kUsersAdd(users::key::kAdd);
const std::string kAdaRole = users::key::role("ada");
const std::string kAdaAutologin = users::key::autologin("ada");

Opened time_date_without_service(const PaneHarness& harness) {
  time_date::LocalTimeFacts local;
  local.service_zones = {"Europe/Oslo", "Europe/Paris"};
  // Reading time status reports an unanswered NoBus failure, and any change fails with raw bus
  // text. The page has to show neither and use the caption instead.
  auto pane = time_date::TimeDatePane::reading(
      local, {.read_status =
                  [] {
                    os_actions::time::TimeSyncStatus status;
                    status.unanswered = Failure(FailureKind::NoBus, std::string(kNoBus), "the system message bus");
                    return status;
                  },
              .change =
                  [](const actions::TimeDateOperation&) {
                    return device_local::LocalOutcome{false, "time zone could not be changed: " + std::string(kNoBus)};
                  }});
  // This pane takes its cells through attach() rather than the chained with_ calls.
  pane->attach(harness.operation_cell(), harness.status_cell());
  auto* raw = pane.get();
  return {std::move(pane),
          [raw] { pass_until(*raw, [raw] { return raw->facts().has_value() && raw->pending_change() == nullptr; }); },
          nullptr};
}

// Each row gives a builder for a page without its service, the caption it must show, the controls
// that must rest and the ones that must stay live, plus one request from outside. The storage
// Disks button is live because it opens another program.
const PageCase kPages[] = {
    {"network", network_without_service,
     "The network service is not running, so Wi-Fi and wired connections cannot be changed here.",
     {"network.wifi", "network.diagnostics.run", "network.hotspot", "network.airplane_mode"},
     {"network.refresh"},
     PaneOperation(actions::NetworkOperation(actions::NetworkOperation::SetWifiEnabled{true}))},
    {"bluetooth", bluetooth_without_service,
     "The Bluetooth service is not running, so Bluetooth devices cannot be found or connected here.",
     {"bluetooth.toggle", "settings.bluetooth.scan"},
     {"settings.bluetooth.refresh"},
     PaneOperation(actions::BluetoothOperation(actions::BluetoothOperation::SetPowered{true}))},
    {"sound", sound_without_service,
     "The sound service is not installed, so sound levels and devices cannot be changed here.",
     {"audio.mute"},
     {},
     PaneOperation(actions::AudioOperation(actions::AudioOperation::SetOutputVolume{0.4}))},
    {"printers", printers_without_service,
     "The print service is not running, so printers and print jobs cannot be shown or changed here.",
     {std::string_view(printers::kDiscoverKey)},
     {std::string_view(printers::kRefreshKey)},
     PaneOperation(actions::PrinterOperation(actions::PrinterOperation::Refresh{}))},
    {"power", power_without_profiles,
     "The power-profile service is not running, so power profiles cannot be changed here.",
     {},
     {},
     PaneOperation(actions::PowerOperation(actions::PowerOperation::SetProfile{"Performance"}))},
    {"updates", updates_without_service,
     "The update service is not running, so updates cannot be checked or installed here.",
     {"settings.updates.check", "settings.updates.metered", updates::kScheduleKey},
     {"settings.updates.firmware.refresh"},
     PaneOperation(actions::UpdateOperation(actions::UpdateOperation::Check{}))},
    {"displays", displays_without_service,
     "The display service is not running, so displays cannot be arranged or changed here.",
     {"settings.display.eDP-1.enabled", "settings.display.eDP-1.primary", "settings.display.night_light"},
     {"settings.display.brightness"},
     PaneOperation(actions::DisplayOperation(actions::DisplayOperation::SetEnabled{"eDP-1", false}))},
    {"storage", storage_without_service,
     "The sync storage service is not running, so synced files cannot be counted or freed here.",
     {},
     {"storage.disks", "storage.backups"},
     PaneOperation(actions::StorageOperation(actions::StorageOperation::FreeSyncedFiles{}))},
    {"users", users_without_service,
     "The account service is not running, so login accounts cannot be added or changed here.",
     {kUsersAdd, kAdaRole, kAdaAutologin},
     {},
     PaneOperation(actions::UserOperation(actions::UserOperation::SetAdmin{"ada", true}))},
    {"time & date", time_date_without_service,
     "The time service is not running, so automatic time and the time zone cannot be changed here.",
     {"time.auto", "time.timezone"},
     {"time.h24"},
     PaneOperation(actions::TimeDateOperation(actions::TimeDateOperation::SetTimezone{"Europe/Oslo"}))},
};

// Each page is built in its own harness. The window is 1280×800, smaller than in the answers test.
TEST(MissingService, EachPageSaysSoFirstAndDisablesWhatNeedsIt) {
  for (const PageCase& page : kPages) {
    SCOPED_TRACE(std::string(page.page));
    PaneHarness harness;
    Opened opened = page.open(harness);
    opened.settle();
    orvo_ui::Widget& pane = *opened.pane;
    testing::PaneInALoop window(pane, 1280, 800);
    window.frame();

    // The caption must be a Text under the shared missing-service id, and its words must match the
    // row exactly.
    auto* caption = dynamic_cast<orvo_ui::Text*>(find_widget(pane, kServiceMissingId));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), page.caption);
    const auto texts = texts_of(pane);
    // The caption may appear only once among all of the page's texts.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string(page.caption)), 1) << "said once";
    for (std::string_view id : page.disabled) {
      const orvo_ui::Widget* control = find_widget(pane, id);
      ASSERT_NE(control, nullptr) << id;
      EXPECT_FALSE(control->is_enabled()) << id;
    }
    for (std::string_view id : page.live) {
      const orvo_ui::Widget* control = find_widget(pane, id);
      ASSERT_NE(control, nullptr) << id;
      EXPECT_TRUE(control->is_enabled()) << id;
    }

    // A request from outside ends with the caption's sentence, and the page still holds no raw text.
    const std::string key = harness.hand_over(page.from_outside);
    // Each wait step settles the page again, because the request only ends during its passes.
    EXPECT_TRUE(orvo_testing::wait_until([&] {
      opened.settle();
      return !harness.status().is_running(key);
    }));
    // The outside request must end Failed with the caption's sentence, not with the platform's
    // text.
    EXPECT_EQ(harness.status(), OperationStatus(OperationStatus::Failed{key, std::string(page.caption)}));
    window.frame();
    // A frame is drawn after the request so that anything it added to the page is checked for raw
    // platform text too.
    for (const std::string& text : texts_of(pane)) EXPECT_FALSE(holds_raw_platform_text(text)) << text;
  }
}

// The page must not invent state it could not read, and a later refresh must bring it back once
// the fake machine answers again.
TEST(MissingService, NetworkLevelsAndSwitchesAreNotMadeUp) {
  PaneHarness harness;
  Opened opened = network_without_service(harness);
  opened.settle();
  auto& pane = dynamic_cast<network::NetworkPane&>(*opened.pane);
  testing::PaneInALoop window(pane, 1280, 800);
  window.frame();
  // Without an answer from the service, Wi-Fi is shown off, and there are no hotspot, cable or
  // saved-network texts.
  EXPECT_FALSE(pane.wifi_enabled()) << "Wi-Fi is not shown on";
  const auto texts = texts_of(pane);
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "Active"), texts.end()) << "no hotspot said to be active";
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "Not connected"), texts.end()) << "no cable said to be unplugged";
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "No saved Wi-Fi networks."), texts.end());

  // Once the service answers, the next refresh makes the page live.
  auto machine = std::static_pointer_cast<network::testing::FakeMachine>(opened.keep);
  {
    // Clearing `refused` under the machine's lock makes the fake answer again from here on.
    std::lock_guard guard(machine->lock);
    machine->refused.clear();
  }
  (void)pane.own_document()->put(orvo_doc::kRoot, network::kRefreshKey, orvo_doc::ScalarValue::boolean(true));
  // The refresh is requested by writing true under the refresh key in the pane's own document, not
  // by a click. Settling then runs the passes that act on it.
  opened.settle();
  window.frame();
  // After the refresh, the page no longer counts the service as missing: the caption is gone, and
  // the Wi-Fi switch is enabled and shown on.
  EXPECT_FALSE(pane.presence().missing());
  EXPECT_EQ(find_widget(pane, kServiceMissingId), nullptr);
  EXPECT_TRUE(find_widget(pane, "network.wifi")->is_enabled());
  EXPECT_TRUE(pane.wifi_enabled());
}

TEST(MissingService, SoundShowsNoLevelsItCannotKnow) {
  PaneHarness harness;
  Opened opened = sound_without_service(harness);
  opened.settle();
  testing::PaneInALoop window(*opened.pane, 1280, 800);
  window.frame();
  const auto texts = texts_of(*opened.pane);
  // Both spellings of two common levels are checked, with and without a space before the sign.
  for (const char* level : {"50%", "75%", "50 %", "75 %"}) {
    EXPECT_EQ(std::find(texts.begin(), texts.end(), level), texts.end()) << level;
  }
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "No applications are playing audio."), texts.end());
  // The volume and input volume sliders must be absent, rather than shown at a level the pane
  // never read.
  EXPECT_EQ(find_widget(*opened.pane, "audio.volume"), nullptr) << "no volume slider at a made-up level";
  EXPECT_EQ(find_widget(*opened.pane, "audio.input_volume"), nullptr);
}

TEST(MissingService, AutomaticTimeIsNotShownOnWithoutTheTimeService) {
  PaneHarness harness;
  Opened opened = time_date_without_service(harness);
  opened.settle();
  testing::PaneInALoop window(*opened.pane, 1280, 800);
  window.frame();
  auto* automatic = dynamic_cast<orvo_ui::Toggle*>(find_widget(*opened.pane, "time.auto"));
  ASSERT_NE(automatic, nullptr);
  // Without the time service, the automatic-time toggle must be shown off and also disabled.
  EXPECT_FALSE(automatic->value());
  EXPECT_FALSE(automatic->is_enabled());
}

}  // namespace
}  // namespace settings::panes
