#pragma once
// Starting a desktop tool from a page's button. Finding the tool and starting its program reads
// the applications directories and forks, so it runs on a worker; the page keeps the sentence of
// the last attempt ("Opened Disks." or why the tool did not start) and shows it on the button's
// line, so that it moves no control below. One attempt runs at a time; a press while one runs is ignored.
//
// `ToolLaunch` is the attempt's state, shared by the page and the views it builds, so a rebuilt
// view shows the same sentence. `tool_launch_view` builds the button's row with the sentence and takes the attempt's
// ending in its own pass, which serves pages whose view is rebuilt rarely; a page that must act on
// the ending itself (an operation taken from the shell) takes it with `take_ended` in its pass.
//
// Interface thread only, apart from the worker, which owns the opener and a sender.
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "orvo_runtime/channel.h"
#include "orvo_ui/widgets/flex_box.h"
#include "os_actions/tool_intent.h"
#include "panes/gathered_page.h"

namespace orvo_ui {
class Button;
}

namespace settings::panes {

struct LaunchOutcome {
  bool started = false;
  // "Opened Disks.", or a sentence saying why the tool did not start.
  std::string sentence;

  bool operator==(const LaunchOutcome&) const = default;
};

class ToolLaunch {
 public:
  // Opens the tool; an error sentence when it did not start.
  using Open = std::function<std::expected<void, std::string>()>;

  // `name` is the tool's name in the confirmation ("Opened {name}.").
  ToolLaunch(std::string name, Open open, StartWorker start_worker = default_start_worker());
  // The platform's tool launching, for this intent.
  static std::shared_ptr<ToolLaunch> of(os_actions::tool_intent::ToolIntent intent,
                                        StartWorker start_worker = default_start_worker());

  // Starts an attempt; false (and nothing started) while one runs. When no worker can be made the
  // attempt ends at once with a sentence.
  bool start();
  // Takes the running attempt's ending when it came; true when the sentence changed.
  bool poll();
  // The ending of the last attempt, once, for the page that acts on it.
  std::optional<LaunchOutcome> take_ended();

  bool running() const { return receiver_.has_value(); }
  // The sentence of the last attempt; none before the first ends.
  const std::optional<LaunchOutcome>& last() const { return last_; }
  const std::string& name() const { return name_; }

 private:
  void end(LaunchOutcome outcome);

  std::string name_;
  Open open_;
  StartWorker start_worker_;
  std::optional<orvo_runtime::Receiver<std::expected<void, std::string>>> receiver_;
  std::optional<LaunchOutcome> last_;
  bool unclaimed_ = false;
};

// The tool name the platform gives for sentences ("Disks").
std::string tool_name(os_actions::tool_intent::Tool tool);

// The row that holds the button, built with the sentence of the launch's last attempt on its line
// (empty before the first ends). The view takes the attempt's ending in its pass and builds the row
// again when the sentence changes.
class ToolLaunchView final : public orvo_ui::FlexBox {
 public:
  using RowOfAnswer = std::function<std::unique_ptr<orvo_ui::Widget>(std::string_view answer)>;

  ToolLaunchView(std::shared_ptr<ToolLaunch> launch, RowOfAnswer row);

  std::string_view type_name() const override { return "settings::panes::ToolLaunchView"; }
  std::string_view name() const override { return "ToolLaunchView"; }
  void sync(orvo_ui::SyncContext& context) override;
  bool take_structure_dirty() override;

 private:
  void show_sentence();

  std::shared_ptr<ToolLaunch> launch_;
  RowOfAnswer row_;
  std::optional<std::string> shown_;
  bool dirty_ = false;
};

std::unique_ptr<orvo_ui::Widget> tool_launch_view(std::shared_ptr<ToolLaunch> launch, ToolLaunchView::RowOfAnswer row);

// A button that starts the launch when pressed (also through the action system), its sentence
// beside it.
std::unique_ptr<orvo_ui::Widget> tool_launch_button(std::shared_ptr<ToolLaunch> launch, orvo_ui::Button button);

}  // namespace settings::panes
