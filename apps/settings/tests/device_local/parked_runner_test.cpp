// An operation its page parked while its service works: the runner takes the next operation at
// once, and ends the parked one for its caller when the page fills in the outcome, when the caller
// gives up, or at quit with the sentence that the change may still be applied.
#include <gtest/gtest.h>

#include "actions/device_local_operation.h"
#include "panes/taken_operation.h"
#include "root_fixture.h"

namespace settings::settings_app {
namespace {

using namespace orvo_ui;
using device_local::testing::request;

constexpr std::string_view kPowerKind = "settings.power-operation";
constexpr std::string_view kProfile = R"({"SetProfile":{"profile":"Performance"}})";
constexpr std::string_view kInputKind = "settings.input-operation";
constexpr std::string_view kTapToClick = R"({"SetTapToClick":{"enabled":false}})";

class ParkedRunner : public device_local::testing::RootFixture {
 protected:
  // Starts the profile change and parks it as its page does once the service has the call.
  std::string start_and_park(RequestId id) {
    EXPECT_EQ(app_.start_resource_operation_with_document(id, OperationClass::Effect, kPowerKind, kProfile, nullptr),
              StartAnswer(start::InFlight{}));
    (void)app_.pane_operation().publish(std::nullopt);
    const std::string key = *app_.pending_operation_key();
    (void)app_.parked_operations().publish({{key, std::nullopt, panes::next_parked_id(), false}});
    EXPECT_EQ(app_.poll_operation_results(id, false), std::nullopt);
    return key;
  }
};

TEST_F(ParkedRunner, TheNextOperationRunsAndTheParkedOneEndsWithItsPagesOutcome) {
  const std::string key = start_and_park(request(1));
  EXPECT_FALSE(app_.operation_running()) << "the runner still holds the parked operation";
  EXPECT_EQ(app_.operation_status().snapshot(), panes::OperationStatus(panes::OperationStatus::Idle{}));

  ASSERT_EQ(app_.start_resource_operation_with_document(request(2), OperationClass::Effect, kInputKind,
                                                        kTapToClick, nullptr),
            StartAnswer(start::InFlight{}));
  EXPECT_TRUE(std::holds_alternative<completion::Succeeded>(*app_.poll_operation_results(request(2), false)));
  EXPECT_EQ(app_.poll_operation_results(request(1), false), std::nullopt) << "ended before its page said how";

  panes::ParkedOperations list = app_.parked_operations().snapshot();
  list.front().ended = panes::OperationStatus::Succeeded{key, "Performance is now active."};
  (void)app_.parked_operations().publish(std::move(list));
  EXPECT_EQ(app_.poll_operation_results(request(1), false),
            std::optional<OperationCompletion>(completion::Succeeded{"Performance is now active."}));
  EXPECT_TRUE(app_.parked_operations().snapshot().empty());
}

TEST_F(ParkedRunner, ACallerThatGivesUpOrAQuitEndsIt) {
  start_and_park(request(1));
  EXPECT_EQ(app_.unsettled_at_quit(request(1)),
            "The application quit before the change was confirmed; the change may still be applied.");
  // Its service has the change: the caller that gives up is told that it may still be applied.
  const auto given_up = app_.poll_operation_results(request(1), true);
  ASSERT_TRUE(given_up.has_value());
  const auto* cancelled = std::get_if<completion::Cancelled>(&*given_up);
  ASSERT_NE(cancelled, nullptr);
  EXPECT_TRUE(cancelled->goes_on);
  EXPECT_EQ(cancelled->message, "the change was sent to its service and may still be applied");
  EXPECT_TRUE(app_.parked_operations().snapshot().empty()) << "a late outcome has nowhere to go";
  EXPECT_EQ(app_.unsettled_at_quit(request(1)), std::nullopt);
}

}  // namespace
}  // namespace settings::settings_app
