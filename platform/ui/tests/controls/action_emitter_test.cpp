/*
 * Tests ActionEmitter<double> bound to the sample resource's "key-repeat" action. Its queue holds
 * at most 64 intents and evicts the oldest with a single warning. A disabled emitter accepts
 * values and drops them, and a value the action refuses comes back as an error that leaves the
 * queue unchanged.
 */
#include <gtest/gtest.h>

#include "orvo_log/log.h"
#include "orvo_ui/action_emitter.h"
#include "sample_resource.h"

namespace orvo_ui {
namespace {

// This is the exact warning text the capture counts, so any change to the logged message must be
// made here as well.
constexpr std::string_view kBacklogFull = "control invocation backlog full; evicting oldest intent";

ActionEmitter<double> repeat_emitter() {
  return ActionEmitter<double>(
      orvo_actions::ActionBinding<double>::for_action(testing::sample_resource(), "key-repeat").value());
}

TEST(ActionEmitter, The65thEmitEvictsTheOldestAndWarnsOnce) {
  orvo_log::CaptureScope capture;
  auto emitter = repeat_emitter();
  // The loop runs 65 times (i = 0 to 64) and emits 0.00 to 0.64, all inside the action's 0..1
  // range; the 65th emit pushes out 0.00, so the queue stays at 64 and its front becomes 0.01.
  for (int i = 0; i <= 64; ++i) ASSERT_TRUE(emitter.emit(i / 100.0));
  EXPECT_EQ(emitter.queued(), 64u);
  EXPECT_EQ(capture.count(kBacklogFull), 1u);
  auto events = capture.events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().fields.size(), 2u);

  auto oldest = emitter.take();
  ASSERT_TRUE(oldest);
  EXPECT_EQ(oldest->args_json, R"({"value":0.01})") << "the first value was dropped";
  EXPECT_EQ(oldest->resource_id, "settings.section:mouse_keyboard");
  EXPECT_EQ(oldest->action, "key-repeat");
}

TEST(ActionEmitter, DisabledEmitterQueuesNothingAndSucceeds) {
  auto emitter = repeat_emitter();
  emitter.set_enabled(false);
  EXPECT_TRUE(emitter.emit(0.5));
  EXPECT_EQ(emitter.queued(), 0u);
  EXPECT_FALSE(emitter.take());
}

TEST(ActionEmitter, RefusedValueIsReturnedAndNothingQueued) {
  auto emitter = repeat_emitter();
  ASSERT_TRUE(emitter.emit(0.25));
  // 7.0 lies above the maximum of 1.0 set in the key-repeat schema, so the build fails and the
  // earlier 0.25 remains the only queued intent.
  auto refused = emitter.emit(7.0);  // beyond the action's maximum
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().reason, orvo_actions::BuildError::Reason::OutOfRange);
  EXPECT_EQ(emitter.queued(), 1u);
}

}  // namespace
}  // namespace orvo_ui
