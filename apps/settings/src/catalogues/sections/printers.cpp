/*
 * Builds the printers section: refresh and discover actions, then one child per printer queue and
 * one per print job from the live lists, each list capped at kMaxLiveChildren. Queue children
 * carry set-default, enable-or-pause and two destructive removal actions, and job children carry
 * cancel and retry. Every operation spec is optional, and add drops any that could not be built.
 */
#include <algorithm>
#include <optional>
#include <string>

#include "actions/operation_actions.h"
#include "catalogues/live_children.h"
#include "catalogues/queries/list_queries.h"
#include "catalogues/section_catalogues.h"
#include "catalogues/section_shell.h"

namespace settings::catalogues {
namespace {

using os_actions::printing::PrinterQueue;
using os_actions::printing::PrintJob;
using os_actions::printing::QueueState;

constexpr std::string_view kQueuePrefix = "settings.printer:";
constexpr std::string_view kQueueKind = "settings.printer";
constexpr std::string_view kJobPrefix = "settings.print-job:";
constexpr std::string_view kJobKind = "settings.print-job";

// An empty spec is skipped silently, so a resource can end up with fewer actions than listed.
void add(orvo_actions::Resource& resource, std::optional<orvo_actions::ActionSpec> spec) {
  if (spec) resource.actions.push_back(std::move(*spec));
}

orvo_actions::Resource queue_resource(const PrinterQueue& queue) {
  const actions::Tags tags{"device-local", "printers", "live-queue"};
  auto child = orvo_actions::Resource::make(std::string(kQueuePrefix) + queue.name, std::string(kQueueKind), queue.name);
  add(child, actions::operation_spec("set-default", "Set as default printer", actions::PrinterOperation::SetDefault{queue.name}, tags));
  const bool paused = queue.state == QueueState::Paused;
  // The action follows the queue state: a paused queue gets "enable" with SetEnabled true, and any
  // other state gets "pause" with SetEnabled false.
  add(child, actions::operation_spec(paused ? "enable" : "pause", paused ? "Enable printer" : "Pause printer",
                            actions::PrinterOperation::SetEnabled{queue.name, paused}, tags));
  auto remove = actions::operation_spec("remove", "Remove printer", actions::PrinterOperation::Remove{queue.name}, tags);
  // Removal is marked destructive before it is added, and a spec that fails to build is skipped
  // here too.
  if (remove) add(child, std::move(*remove).destructive());
  // The second step of the removal, as the row's "Remove printer": only a queue marked by "remove".
  auto confirm = actions::operation_spec("confirm-remove", "Confirm printer removal", actions::PrinterOperation::ConfirmRemove{queue.name},
                                tags);
  if (confirm) add(child, std::move(*confirm).destructive());
  return child;
}

orvo_actions::Resource job_resource(const PrintJob& job) {
  const actions::Tags tags{"device-local", "printers", "live-job"};
  auto child = orvo_actions::Resource::make(std::string(kJobPrefix) + job.id, std::string(kJobKind), job.id);
  add(child, actions::operation_spec("cancel", "Cancel print job", actions::PrinterOperation::CancelJob{job.id}, tags));
  add(child, actions::operation_spec("retry", "Retry print job", actions::PrinterOperation::RetryJob{job.id}, tags));
  return child;
}

}  // namespace

orvo_actions::Resource printers_resource(const SectionInputs& inputs) {
  auto resource = section_shell(sections::SettingsSection::Printers);
  add(resource, actions::operation_spec("refresh", "Refresh printers", actions::PrinterOperation::Refresh{}, {"device-local", "printers"}));
  add(resource,
      actions::operation_spec("discover", "Find network printers", actions::PrinterOperation::Discover{}, {"device-local", "printers"}));
  const auto queues = inputs.queries.lists.printer_queues();
  // Queues are added before jobs and each list has its own cap, so up to twice kMaxLiveChildren
  // children can appear.
  for (std::size_t i = 0; i < std::min(queues.size(), kMaxLiveChildren); ++i) {
    resource.children.push_back(queue_resource(queues[i]));
  }
  const auto jobs = inputs.queries.lists.print_jobs();
  for (std::size_t i = 0; i < std::min(jobs.size(), kMaxLiveChildren); ++i) {
    resource.children.push_back(job_resource(jobs[i]));
  }
  return resource;
}

}  // namespace settings::catalogues
