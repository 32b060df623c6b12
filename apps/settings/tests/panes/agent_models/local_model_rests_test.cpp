// A local model removed on its card keeps its card in its place, saying so, its buttons rested and
// the focus on "Confirm remove": a Space pressed again later starts no other model. The page runs
// in its frame loop under the window's own script runner, in real time, with nothing settled first.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "harness/pane_harness.h"
#include "harness/second_click.h"
#include "orvo_ui/launch.h"
#include "panes/agent_models/agent_models_pane.h"

namespace settings::panes::agent_models {
namespace {

using testing::find_widget;

// Two ready models; a removed one leaves the listing. Counts removals and starts.
class TwoReadyModels final : public services::ModelManagerBackend {
 public:
  // A removed model is skipped on every later snapshot, so after one removal the listing holds
  // only Small. The mutex guards removed_ for this read and for the insert in remove.
  std::expected<services::LocalModelSnapshot, std::string> snapshot() const override {
    services::LocalModelSnapshot snapshot;
    snapshot.hardware = {services::HardwareFit::Good, 16, "Integrated GPU", 8, 120, "Balanced."};
    std::lock_guard lock(mutex_);
    for (const auto& [id, name] : {std::pair{"tiny-2.5", "Tiny"}, std::pair{"small-3", "Small"}}) {
      if (removed_.contains(id)) continue;
      services::LocalModelPackage package;
      package.id = id;
      package.name = name;
      package.installed_bytes = 1024ULL * 1024 * 1024;
      snapshot.models.push_back({package, services::phase::Ready{false, std::nullopt}});
    }
    return snapshot;
  }
  std::expected<void, std::string> install(const services::LocalModelPackage&) const override { return {}; }
  // Counting starts lets the test prove that a later Space press starts neither model.
  std::expected<void, std::string> start(std::string_view) const override {
    ++starts;
    return {};
  }
  std::expected<void, std::string> stop(std::string_view) const override { return {}; }
  std::expected<void, std::string> remove(std::string_view id) const override {
    std::lock_guard lock(mutex_);
    removed_.insert(std::string(id));
    ++removals;
    return {};
  }
  std::expected<void, std::string> stage_accelerator() const override { return {}; }

  mutable std::atomic<int> removals{0};
  mutable std::atomic<int> starts{0};

 private:
  mutable std::mutex mutex_;
  mutable std::set<std::string> removed_;
};

// The Remove and Confirm ids embed the control id of Tiny, and the Start id embeds the control id
// of Small.
constexpr std::string_view kTinyRemove = "agent-models-remove-agent_models.local.tiny_2_5.remove";
constexpr std::string_view kTinyConfirm = "agent-models-confirm-remove-agent_models.local.tiny_2_5.remove";
constexpr std::string_view kSmallStart = "agent-models-start-agent_models.local.small_3.start";

TEST(LocalModelRemovedInPlace, TheCardRestsSayingSoWithTheFocusAndASpaceLaterStartsNoOtherModel) {
  testing::PaneHarness harness;
  auto manager = std::make_shared<TwoReadyModels>();
  {
    AgentModelsPane pane = AgentModelsPane::with_backend(manager)
                               .with_pane_operation(harness.operation_cell())
                               .with_operation_status(harness.status_cell());
    orvo_ui::OffscreenBackend backend(1280, 4000);
    orvo_ui::App app;
    // The real frame loop runs with fixed text metrics, driven by scripts against the offscreen
    // backend, so the layout and the focus are those of the window.
    orvo_ui::FrameLoop loop(backend, pane, app, orvo_ui::TextRenderer::Metrics::Fixed);
    const auto script = [&](const std::string& lines) {
      auto steps = orvo_ui::launch::parse_script(lines);
      ASSERT_TRUE(steps.has_value()) << steps.error();
      const auto ran = loop.run_script(*steps, backend);
      ASSERT_TRUE(ran.has_value()) << ran.error();
    };
    const auto focused_id = [&] {
      return loop.focused() ? loop.focused()->widget_id().value_or("") : std::string("(none)");
    };
    // Nothing has settled before this point, so the script waits for Tiny's Remove button to
    // appear before the test reads its rectangle.
    script(std::string("wait ") + std::string(kTinyRemove) + " 60\n");

    // Asked with the pointer, confirmed with the keys.
    script(testing::click_line(find_widget(pane, kTinyRemove)->get_rect().center()) + "\nsleep 700\nkey tab\n");
    ASSERT_EQ(focused_id(), kTinyConfirm);
    script("key space\n");
    // Each try pumps one frame with the backend's pending events. The wait ends only when one
    // removal has been counted, the page is idle and its snapshot lists a single model.
    ASSERT_TRUE(orvo_testing::wait_until(
        [&] {
          loop.frame(backend.take_events());
          return manager->removals.load() == 1 && !pane.busy() && pane.snapshot().models.size() == 1;
        },
        orvo_testing::kPatience));
    // One more frame lays out the rebuild that followed the last answer.
    loop.frame(backend.take_events());

    EXPECT_TRUE(testing::shows_text(pane, "Removed Tiny: its local snapshot was deleted from this device, and agents can no longer use it here."));
    EXPECT_EQ(focused_id(), kTinyConfirm);
    ASSERT_NE(find_widget(pane, kTinyConfirm), nullptr);
    // The rested Confirm keeps the focus but is disabled, so pressing it again does nothing.
    EXPECT_FALSE(find_widget(pane, kTinyConfirm)->is_enabled());
    EXPECT_FALSE(find_widget(pane, kTinyRemove)->is_enabled());
    // The removed model's card stands where it stood, before the next one.
    ASSERT_NE(find_widget(pane, kSmallStart), nullptr);
    // Confirm's bottom edge lies above the top edge of Small's Start button, which shows that
    // Tiny's card was not taken out of the list and Small did not move up into its place.
    EXPECT_LT(find_widget(pane, kTinyConfirm)->get_rect().y1, find_widget(pane, kSmallStart)->get_rect().y0);

    // Space goes to the focused, disabled Confirm button, so neither a start nor a second removal
    // may follow.
    script("sleep 1500\nkey space\nsleep 800\n");
    EXPECT_EQ(manager->starts.load(), 0);
    EXPECT_EQ(manager->removals.load(), 1);
    EXPECT_EQ(focused_id(), kTinyConfirm);
  }
  // After the pane is destroyed, the test waits up to 2000 times 5 ms, or 10 s, until no holder of
  // the manager other than this test remains.
  for (int i = 0; i < 2000 && manager.use_count() > 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace
}  // namespace settings::panes::agent_models
