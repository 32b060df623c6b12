// The Power page opened while the power-profile service is too busy to answer: it says so, reads the
// profiles again by itself once the service answers and shows them then; meanwhile a profile change
// is asked of the service, never answered as already so or as not offered from what the page could
// not read.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness/freeze_watch.h"
#include "harness/pane_harness.h"
#include "orvo_dbus/connection.h"
#include "orvo_dbus_testing/stand_in_bus.h"
#include "orvo_ui/widgets/dropdown.h"
#include "panes/power/power_pane.h"
#include "power_stand_in.h"

namespace settings::panes::power::reread {
namespace {

using namespace std::chrono_literals;
using panes::OperationStatus;
using panes::testing::find_widget;
using panes::testing::HeldCall;
using panes::testing::PaneHarness;
using panes::testing::PaneInALoop;
using panes::testing::shows_text;
using orvo_runtime::Failure;
using orvo_runtime::FailureKind;

using stand_in::active_on_service;
using stand_in::kObject;
using stand_in::kService;
using stand_in::stall_reads;

TEST(PowerOpenedDuringAStall, TheProfilesAreReadAgainOnceTheServiceAnswers) {
  ORVO_STAND_IN_BUS(bus);
  ORVO_STAND_IN_MOCK(bus, kService, "--template", "power_profiles_daemon");
  {
    auto client = orvo_dbus::Connection::open(orvo_dbus::Bus::System);
    ASSERT_TRUE(client.has_value());
    ASSERT_TRUE(client->set_property({kService, kObject}, kService, "ActiveProfile", sdbus::Variant(std::string("performance")))
                    .has_value());
  }
  HeldCall stall;
  ASSERT_TRUE(stall_reads(stall));
  PaneHarness harness;
  PowerPane pane = PowerPane::load()
                       .with_pane_operation(harness.operation_cell())
                       .with_operation_status(harness.status_cell())
                       .with_parked_operations(harness.app().parked_operations());
  PaneInALoop loop(pane, 1280, 800);
  ASSERT_TRUE(loop.frames_until([&] { return pane.facts_ready() && pane.facts().profiles_unread; }))
      << "the page read the profiles of a service that did not answer";
  ASSERT_NE(pane.profile_notice(), std::nullopt);
  EXPECT_NE(pane.profile_notice()->find("in time"), std::string::npos) << *pane.profile_notice();
  EXPECT_FALSE(pane.profile_known());
  EXPECT_TRUE(shows_text(pane, "Power-profile service unavailable")) << "profiles the page could not read are shown";

  stall.release();
  ASSERT_TRUE(loop.frames_until([&] { return pane.profile_known() && pane.facts().available_profiles.size() == 3; }))
      << "the page never read the profiles again";
  loop.frame();
  auto* profile = dynamic_cast<orvo_ui::Dropdown*>(find_widget(pane, kProfileKey));
  ASSERT_NE(profile, nullptr) << "the profiles are not offered";
  EXPECT_EQ(profile->cell().snapshot(), "Performance");
  EXPECT_EQ(pane.profile_notice(), std::nullopt);

  // A change now is the service's to make.
  const std::string key = harness.hand_over(panes::PaneOperation(PowerOperation::SetProfile{"Balanced"}));
  ASSERT_TRUE(loop.frames_until([&] { return !harness.status().is_running(key); }));
  EXPECT_EQ(harness.status(), OperationStatus(OperationStatus::Succeeded{key, "Balanced is now active."}));
  EXPECT_EQ(active_on_service(), "balanced");
}

// Records the profiles asked for.
struct RecordingDispatcher final : os_actions::Dispatcher {
  mutable std::vector<std::string> profiles;
  os_actions::DispatchResult set_power_profile(std::string_view profile) const override {
    profiles.emplace_back(profile);
    return {};
  }
};

TEST(PowerProfilesUnread, EveryProfileChangeIsAskedOfTheService) {
  PaneHarness harness;
  auto dispatcher = std::make_shared<RecordingDispatcher>();
  PowerFacts facts;
  take_profile_answers(facts, std::unexpected(Failure(FailureKind::TimedOut, "no reply", "the service")),
                       std::unexpected(Failure(FailureKind::TimedOut, "no reply", "the service")));
  ASSERT_TRUE(facts.profiles_unread);
  ASSERT_NE(facts.profile_notice, std::nullopt);
  PowerPane pane = PowerPane(std::move(facts), dispatcher, preferences::PowerPrefs{})
                       .with_pane_operation(harness.operation_cell())
                       .with_operation_status(harness.status_cell());
  PaneHarness::pass(pane);
  // Balanced is what a page that knows nothing would take for the active one; Power Saver is not
  // among the (unread) offered ones.
  for (const std::string label : {"Balanced", "Power Saver", "Power Saver"}) {
    SCOPED_TRACE(label);
    const std::string key = harness.hand_over(panes::PaneOperation(PowerOperation::SetProfile{label}));
    ASSERT_TRUE(PaneHarness::passes_until(pane, [&] { return !harness.status().is_running(key); }));
    EXPECT_EQ(harness.status(), OperationStatus(OperationStatus::Succeeded{key, label + " is now active."}));
  }
  // The last one is known to be so once the service confirmed the one before.
  EXPECT_EQ(dispatcher->profiles, (std::vector<std::string>{"balanced", "power-saver"}));
}

}  // namespace
}  // namespace settings::panes::power::reread
