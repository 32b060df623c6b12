#include "panes/service_presence.h"

#include <cctype>
#include <utility>

#include "orvo_log/log.h"
#include "orvo_ui/widgets/card.h"
#include "orvo_ui/widgets/text.h"
#include "widget_support/layout_helpers.h"

namespace settings::panes {

ServicePresence::ServicePresence(std::string service, std::string consequence)
    : service_(std::move(service)), consequence_(std::move(consequence)) {}

bool ServicePresence::failed(const Failure& failure) {
  if (!failure.says_missing()) return false;
  missing_ = failure.kind;
  return true;
}

std::string ServicePresence::failed_call(std::string_view what, const Failure& failure) {
  if (!failed(failure)) return failure_sentence(what, failure);
  // A service that stopped during the call is missing from now on, but the call's own answer says
  // what happened to it: it stopped before it answered, which is no slowness.
  if (failure.kind == FailureKind::Stopped) return failure_sentence(what, failure);
  orvo_log::warn("service missing", {{"what", std::string(what)},
                                     {"kind", std::string(orvo_runtime::to_string(failure.kind))},
                                     {"error", failure.text}});
  return sentence();
}

std::string ServicePresence::sentence() const {
  if (!missing_) return {};
  const char* state = *missing_ == FailureKind::NotInstalled ? " is not installed" : " is not running";
  return service_ + state + ", so " + consequence_ + ".";
}

std::string ServicePresence::still_missing() const {
  if (!missing_) return {};
  return service_ + (*missing_ == FailureKind::NotInstalled ? " is still not installed." : " is still not running.");
}

std::string ServicePresence::waiting() const {
  std::string service = service_;
  // The service's name starts the caption's sentence; here it follows "for".
  if (!service.empty()) service[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(service[0])));
  return "Waiting for " + service + " to apply the change\u2026";
}

std::string ServicePresence::late() const {
  return service_ + " did not answer in time; the change may still be applied.";
}

std::unique_ptr<orvo_ui::Widget> service_missing_card(const ServicePresence& presence) {
  auto caption = std::make_unique<orvo_ui::Text>(
      orvo_ui::Text(presence.sentence()).with_size(widget_support::kRowTextSize).with_wrap(true).with_id(kServiceMissingId));
  return std::make_unique<orvo_ui::Card>(std::move(caption));
}

}  // namespace settings::panes
