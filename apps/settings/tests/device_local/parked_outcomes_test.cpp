// The same change asked again while its page has parked the first request for it: each request is
// an operation of its own, parked and ended as itself, whatever order the outcomes come in, whether
// the runner had set the request aside before its page ended it, and whichever caller gives up.
#include <gtest/gtest.h>

#include "actions/device_local_operation.h"
#include "panes/taken_operation.h"
#include "root_fixture.h"

namespace settings::settings_app::same_change {
namespace {

using namespace orvo_ui;
using device_local::testing::request;
using panes::PaneOutcome;

constexpr std::string_view kPowerKind = "settings.power-operation";
constexpr std::string_view kProfile = R"({"SetProfile":{"profile":"Performance"}})";
constexpr std::string_view kInputKind = "settings.input-operation";
constexpr std::string_view kTapToClick = R"({"SetTapToClick":{"enabled":false}})";

// The root's runner, and a page that takes power operations and parks them as the Power page does.
class SameChangeTwice : public device_local::testing::RootFixture {
 protected:
  void SetUp() override {
    RootFixture::SetUp();
    page_.attach_operation_cell(app_.pane_operation());
    page_.attach_status_cell(app_.operation_status());
    page_.attach_parked_cell(app_.parked_operations());
  }

  StartAnswer start(std::uint8_t n, std::string_view kind = kPowerKind, std::string_view payload = kProfile) {
    return app_.start_resource_operation_with_document(request(n), OperationClass::Effect, kind, payload, nullptr);
  }
  std::optional<OperationCompletion> poll(std::uint8_t n, bool cancel = false) {
    return app_.poll_operation_results(request(n), cancel);
  }
  // The page takes the operation waiting for it and parks it.
  std::optional<panes::ParkedId> take_and_park() {
    const auto* taken = page_.take([](const panes::PaneOperation& operation) {
      return std::holds_alternative<actions::PowerOperation>(operation);
    });
    if (!taken) return std::nullopt;
    return page_.park();
  }

  panes::PaneOperations<panes::PaneOperation> page_;
};

TEST_F(SameChangeTwice, EachRequestEndsWithItsOwnOutcome) {
  ASSERT_EQ(start(1), StartAnswer(start::InFlight{}));
  const auto first = take_and_park();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(poll(1), std::nullopt);
  ASSERT_FALSE(app_.operation_running());

  ASSERT_EQ(start(2), StartAnswer(start::InFlight{}));
  EXPECT_EQ(poll(2), std::nullopt);
  EXPECT_TRUE(app_.operation_running()) << "the second was taken for the first, parked one";
  const auto second = take_and_park();
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(*first, *second);

  // The second ends before the runner has seen it parked, the first still waiting.
  ASSERT_TRUE(page_.finish_parked(*second, PaneOutcome::success("second outcome")));
  EXPECT_EQ(poll(2), std::optional<OperationCompletion>(completion::Succeeded{"second outcome"}));
  EXPECT_EQ(poll(1), std::nullopt) << "the first heard the second's end";

  // Others run meanwhile; then the first ends with its own outcome.
  ASSERT_EQ(start(3, kInputKind, kTapToClick), StartAnswer(start::InFlight{}));
  EXPECT_TRUE(std::holds_alternative<completion::Succeeded>(*poll(3)));
  ASSERT_TRUE(page_.finish_parked(*first, PaneOutcome::failure("first outcome")));
  EXPECT_EQ(poll(1), std::optional<OperationCompletion>(completion::Failed{"device_local_operation_failed", "first outcome"}));
  EXPECT_TRUE(app_.parked_operations().snapshot().empty());
}

TEST_F(SameChangeTwice, BothSetAsideEndInEitherOrder) {
  ASSERT_EQ(start(1), StartAnswer(start::InFlight{}));
  const auto first = take_and_park();
  EXPECT_EQ(poll(1), std::nullopt);
  ASSERT_EQ(start(2), StartAnswer(start::InFlight{}));
  const auto second = take_and_park();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(poll(2), std::nullopt);
  EXPECT_FALSE(app_.operation_running());

  ASSERT_TRUE(page_.finish_parked(*first, PaneOutcome::success("first outcome")));
  EXPECT_EQ(poll(2), std::nullopt) << "the second heard the first's end";
  EXPECT_EQ(poll(1), std::optional<OperationCompletion>(completion::Succeeded{"first outcome"}));
  ASSERT_TRUE(page_.finish_parked(*second, PaneOutcome::success("second outcome")));
  EXPECT_EQ(poll(2), std::optional<OperationCompletion>(completion::Succeeded{"second outcome"}));
}

TEST_F(SameChangeTwice, ACallerThatGivesUpTakesOnlyItsOwnRequest) {
  ASSERT_EQ(start(1), StartAnswer(start::InFlight{}));
  const auto first = take_and_park();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(poll(1), std::nullopt);

  // The second's caller gives up before its page took it: the first keeps its place.
  ASSERT_EQ(start(2), StartAnswer(start::InFlight{}));
  EXPECT_TRUE(std::holds_alternative<completion::Cancelled>(*poll(2, true)));
  EXPECT_EQ(app_.parked_operations().snapshot().size(), 1u) << "the first one's entry went with the second";

  ASSERT_TRUE(page_.finish_parked(*first, PaneOutcome::success("first outcome")));
  EXPECT_EQ(poll(1), std::optional<OperationCompletion>(completion::Succeeded{"first outcome"}));
}

}  // namespace
}  // namespace settings::settings_app::same_change
