/*
 * Builds the Time & Date section from two switches, one for automatic time and one for the 24-hour
 * cycle, and a time-zone action that takes one text parameter. All three use the time-date
 * operation kind and get the operation contract over the tags from time_tags(). They are appended
 * to the section shell in the order written.
 */
#include "actions/system_handlers.h"
#include "catalogues/effect_actions.h"
#include "catalogues/section_catalogues.h"
#include "catalogues/section_shell.h"
#include "orvo_actions/action_param.h"

namespace settings::catalogues {
namespace {

constexpr std::string_view kTimeKind = actions::TimeDateOperation::kKind;
// Both switches share this value description, which is converted to a std::string at each use.
constexpr std::string_view kTimeSwitchValue = "Whether this local time control is enabled";

// Returns a new two-tag list on each call, one for each contract attached below.
actions::Tags time_tags() { return {"device-local", "time-date"}; }

}  // namespace

orvo_actions::Resource time_date_resource(const SectionInputs& /*inputs*/) {
  orvo_actions::Resource resource = section_shell(sections::SettingsSection::TimeDate);
  append_action(resource, with_operation_contract(switch_spec("automatic-time", "Set automatic time", kTimeKind,
                                                              actions::time_switch_handler(actions::TimeSwitch::AutomaticTime),
                                                              std::string(kTimeSwitchValue)),
                                                  time_tags()));
  append_action(resource, with_operation_contract(switch_spec("24-hour", "Set 24-hour time", kTimeKind,
                                                              actions::time_switch_handler(actions::TimeSwitch::HourCycle),
                                                              std::string(kTimeSwitchValue)),
                                                  time_tags()));
  // Free text: the zone is checked where it is set, against the zones the system has.
  std::vector<orvo_actions::ActionParam> params;
  params.push_back(orvo_actions::ActionParam::text("choice", "Time zone"));
  // A typed Effect operation with the single text parameter; params is moved in here and not used
  // again.
  append_action(resource, with_operation_contract(
                              orvo_actions::typed_operation_spec("timezone", "Set time zone", "IANA time-zone identifier",
                                                                 orvo_actions::OperationClass::Effect,
                                                                 std::string(kTimeKind), std::move(params),
                                                                 actions::timezone_handler()),
                              time_tags()));
  return resource;
}

}  // namespace settings::catalogues
