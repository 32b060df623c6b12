// A local model's "Remove…" asks before it removes: a double-click or a key pressed twice on it never
// answers the question it asked. The question's Cancel takes the asking button's place and the
// focus; the confirming button is a control of its own beside it.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "harness/pane_harness.h"
#include "orvo_ui/widgets/button.h"
#include "panes/agent_models/agent_models_pane.h"

namespace settings::panes::agent_models {
namespace {

using testing::PaneHarness;

// One ready model; counts the removals it is asked for.
class CountingManager final : public services::ModelManagerBackend {
 public:
  std::expected<services::LocalModelSnapshot, std::string> snapshot() const override {
    services::LocalModelSnapshot snapshot;
    snapshot.hardware = {services::HardwareFit::Good, 16, "Integrated GPU", 8, 120, "Balanced."};
    services::LocalModelPackage package;
    package.id = "tiny-2.5";
    package.name = "Tiny";
    package.installed_bytes = 1024ULL * 1024 * 1024;
    snapshot.models = {{package, services::phase::Ready{false, std::nullopt}}};
    return snapshot;
  }
  std::expected<void, std::string> install(const services::LocalModelPackage&) const override { return {}; }
  std::expected<void, std::string> start(std::string_view) const override { return {}; }
  std::expected<void, std::string> stop(std::string_view) const override { return {}; }
  std::expected<void, std::string> remove(std::string_view) const override {
    ++removals;
    return {};
  }
  std::expected<void, std::string> stage_accelerator() const override { return {}; }
  mutable std::atomic<int> removals{0};
};

constexpr std::string_view kRemove = "agent-models-remove-agent_models.local.tiny_2_5.remove";
constexpr std::string_view kConfirm = "agent-models-confirm-remove-agent_models.local.tiny_2_5.remove";
constexpr std::string_view kCancel = "agent-models-cancel-remove-tiny-2.5";

enum class Twice { Click, Space, Enter };

struct TwiceCase {
  const char* name;
  Twice press;
};

class LocalModelRemoveOnce : public ::testing::TestWithParam<TwiceCase> {};

TEST_P(LocalModelRemoveOnce, ASecondPressNeverConfirms) {
  PaneHarness harness;
  auto manager = std::make_shared<CountingManager>();
  {
    AgentModelsPane pane = AgentModelsPane::with_backend(manager)
                               .with_pane_operation(harness.operation_cell())
                               .with_operation_status(harness.status_cell());
    testing::PaneInALoop loop(pane, 1280, 4000);
    const auto settle = [&] {
      ASSERT_TRUE(loop.frames_until([&] { return !pane.busy(); }));
      loop.frame();
    };
    const auto focused_id = [&] {
      return loop.focused() ? loop.focused()->widget_id().value_or("") : std::string("(none)");
    };
    settle();
    orvo_ui::Widget* remove = testing::find_widget(pane, kRemove);
    ASSERT_NE(remove, nullptr);
    const orvo_ui::Point at = remove->get_rect().center();

    if (GetParam().press == Twice::Click) {
      loop.click_at(at);
      loop.click_at(at);
    } else {
      // The focus on "Remove…": the question asked once with the pointer and cancelled with the keys
      // hands it back to the button that asked.
      loop.click_at(at);
      settle();
      ASSERT_EQ(focused_id(), kCancel);
      loop.press(orvo_ui::NamedKey::Enter);
      settle();
      ASSERT_EQ(focused_id(), kRemove);
      const auto key = GetParam().press == Twice::Space ? orvo_ui::NamedKey::Space : orvo_ui::NamedKey::Enter;
      loop.press(key);
      loop.press(key);
    }
    settle();
    EXPECT_EQ(manager->removals.load(), 0);
    EXPECT_NE(focused_id(), kConfirm);

    // Asked once more, the focus rests on Cancel, never on the confirming button; only a deliberate
    // press of that button removes the model.
    if (!pane.pending_removal()) {
      loop.click(*testing::find_widget(pane, kRemove));
      settle();
    }
    EXPECT_EQ(focused_id(), kCancel);
    orvo_ui::Widget* confirm = testing::find_widget(pane, kConfirm);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(dynamic_cast<orvo_ui::Button*>(confirm)->label(), "Confirm remove");
    loop.click(*confirm);
    ASSERT_TRUE(loop.frames_until([&] { return manager->removals.load() == 1; }));
    settle();
  }
  for (int i = 0; i < 2000 && manager.use_count() > 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

INSTANTIATE_TEST_SUITE_P(Presses, LocalModelRemoveOnce,
                         ::testing::Values(TwiceCase{"double_click", Twice::Click},
                                           TwiceCase{"space_twice", Twice::Space},
                                           TwiceCase{"enter_twice", Twice::Enter}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace settings::panes::agent_models
