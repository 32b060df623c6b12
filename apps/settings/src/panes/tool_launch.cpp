/*
 * Runs one tool launch at a time on a worker and shows its ending on the interface thread. start
 * hands a copy of the opener and a one-slot sender to the worker, which sends the result and wakes
 * the interface; poll then takes that result, turns it into a LaunchOutcome sentence and marks it
 * unclaimed for take_ended. ToolLaunchView polls on each sync and rebuilds its single row whenever
 * the last sentence differs from the one shown.
 */
#include "panes/tool_launch.h"

#include <utility>
#include <vector>

#include <fmt/format.h>

#include "actions/control_bindings.h"
#include "orvo_log/log.h"
#include "orvo_ui/wake.h"
#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/row.h"
#include "orvo_ui/widgets/text.h"
#include "widget_support/layout_helpers.h"

namespace settings::panes {
namespace {

constexpr std::string_view kLaunchThread = "settings-launch";

}  // namespace

std::string tool_name(os_actions::tool_intent::Tool tool) {
  for (const auto& entry : os_actions::tool_intent::tools()) {
    if (entry.tool == tool) return std::string(entry.name);
  }
  // Used as the sentence subject when the platform list has no such tool.
  return "The tool";
}

ToolLaunch::ToolLaunch(std::string name, Open open, StartWorker start_worker)
    : name_(std::move(name)), open_(std::move(open)), start_worker_(std::move(start_worker)) {}

std::shared_ptr<ToolLaunch> ToolLaunch::of(os_actions::tool_intent::ToolIntent intent, StartWorker start_worker) {
  std::string name = tool_name(intent.tool);
  return std::make_shared<ToolLaunch>(
      std::move(name), [intent = std::move(intent)] { return os_actions::tool_intent::open_tool(intent); },
      std::move(start_worker));
}

bool ToolLaunch::start() {
  if (running()) return false;
  // One slot is enough: the worker sends exactly one result per attempt.
  auto [sender, receiver] = orvo_runtime::make_channel<std::expected<void, std::string>>(1);
  // The worker gets its own copy of the opener and the sender, so it never touches this object.
  auto started = start_worker_(std::string(kLaunchThread), [open = open_, sender = std::move(sender)]() mutable {
    (void)sender.send(open());
    // The wake makes the interface run a pass, whose sync calls poll to pick up the answer.
    orvo_ui::WakeHandle{}.wake();
  });
  if (!started) {
    orvo_log::warn("tool launch could not start", {{"tool", name_}, {"error", started.error()}});
    end({false, fmt::format("{} could not be opened: Settings could not start the request.", name_)});
    // Returns true even though nothing runs: the attempt has ended and its sentence is already
    // set.
    return true;
  }
  receiver_.emplace(std::move(receiver));
  return true;
}

bool ToolLaunch::poll() {
  if (!receiver_) return false;
  auto received = receiver_->try_recv();
  if (const auto* error = std::get_if<orvo_runtime::TryRecvError>(&received)) {
    // Empty means the worker is still running; any other error means the sender went away without
    // sending.
    if (*error == orvo_runtime::TryRecvError::Empty) return false;
    receiver_.reset();
    end({false, fmt::format("{} could not be opened: the request ended without an answer.", name_)});
    return true;
  }
  receiver_.reset();
  auto& opened = std::get<std::expected<void, std::string>>(received);
  if (opened) {
    end({true, fmt::format("Opened {}.", name_)});
  } else {
    end({false, std::move(opened.error())});
  }
  return true;
}

std::optional<LaunchOutcome> ToolLaunch::take_ended() {
  // Each ending is handed out once; a second call before the next ending gets none.
  if (!std::exchange(unclaimed_, false)) return std::nullopt;
  return last_;
}

void ToolLaunch::end(LaunchOutcome outcome) {
  last_ = std::move(outcome);
  unclaimed_ = true;
}

ToolLaunchView::ToolLaunchView(std::shared_ptr<ToolLaunch> launch, RowOfAnswer row)
    : FlexBox(orvo_ui::FlexDirection::Column), launch_(std::move(launch)), row_(std::move(row)) {
  show_sentence();
  // The first build is not a structure change to report.
  dirty_ = false;
}

void ToolLaunchView::sync(orvo_ui::SyncContext& context) {
  FlexBox::sync(context);
  launch_->poll();
  show_sentence();
}

// The row is built again with the sentence on its line: the rows under it keep their places.
void ToolLaunchView::show_sentence() {
  const auto& last = launch_->last();
  std::optional<std::string> sentence = last ? std::optional<std::string>(last->sentence) : std::nullopt;
  // With no children yet the row is built even when there is still no sentence, since both are
  // none.
  if (!children_.empty() && sentence == shown_) return;
  shown_ = std::move(sentence);
  children_.clear();
  push(row_(shown_.value_or("")));
  dirty_ = true;
}

bool ToolLaunchView::take_structure_dirty() {
  const bool children = FlexBox::take_structure_dirty();
  // FlexBox's flag is taken first so it is cleared on every call, not skipped by short-circuiting.
  return std::exchange(dirty_, false) || children;
}

std::unique_ptr<orvo_ui::Widget> tool_launch_view(std::shared_ptr<ToolLaunch> launch, ToolLaunchView::RowOfAnswer row) {
  return std::make_unique<ToolLaunchView>(std::move(launch), std::move(row));
}

std::unique_ptr<orvo_ui::Widget> tool_launch_button(std::shared_ptr<ToolLaunch> launch, orvo_ui::Button button) {
  // Held in a shared pointer so every rebuilt row copies the same bound button and its start
  // action.
  auto bound = std::make_shared<orvo_ui::Button>(actions::bind_control_invoke(
      std::move(button), orvo_actions::OperationClass::Effect, [launch] { launch->start(); }));
  // In a row of its own, the button keeps its label's width instead of spanning the card.
  return tool_launch_view(std::move(launch), [bound](std::string_view answer) -> std::unique_ptr<orvo_ui::Widget> {
    std::vector<std::unique_ptr<orvo_ui::Widget>> controls;
    controls.push_back(std::make_unique<orvo_ui::Button>(*bound));
    return widget_support::answered_controls(std::move(controls), answer, widget_support::kSectionGap);
  });
}

}  // namespace settings::panes
