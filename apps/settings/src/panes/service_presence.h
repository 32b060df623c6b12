#pragma once
// How a pane learns and shows that its service is missing. The pane keeps one ServicePresence per
// service and tells it the outcome of each read of that service; a failure that says the bus, the
// service or its program is not there makes the service missing, an answer makes it present again,
// and any other failure (one refused request, one slow answer) says nothing about presence.
//
// While the service is missing, the page opens with `service_missing_card` ("The network service is
// not running, so Wi-Fi and wired connections cannot be changed here."), the pane's controls that
// depend on it are built disabled (`DocumentControls::set_live(false, {refresh key})`: a Refresh
// stays live so the page comes back at its next read), and a request from outside fails with the
// same sentence.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "orvo_ui/widget.h"
#include "panes/platform_failure.h"

namespace settings::panes {

inline constexpr std::string_view kServiceMissingId = "settings.service-missing";

class ServicePresence {
 public:
  // `service` starts the sentence ("The network service"); `consequence` follows "so"
  // ("Wi-Fi and wired connections cannot be changed here").
  ServicePresence(std::string service, std::string consequence);

  void answered() { missing_.reset(); }
  // Answers whether this failure says the service is missing (its kind: no bus, not running, not
  // installed).
  bool failed(const Failure& failure);
  // The same for a layer that still answers text only.
  template <FailureText Text>
  bool failed(const Text& error) {
    return failed(failure_from_text(error));
  }
  // What a watch of the service's bus name saw: the name has an owner again, or has none.
  void appeared() { answered(); }
  void vanished() { missing_ = FailureKind::NotRunning; }
  template <typename Result>
  void observe(const Result& result) {
    if (result) {
      answered();
    } else {
      failed(result.error());
    }
  }

  bool missing() const { return missing_.has_value(); }
  // The caption while missing ("The … is not running, so …."); empty while present.
  std::string sentence() const;
  // What a button that tried the service again says beside itself when it is still missing ("The
  // network service is still not running."): the caption above already says the rest. Empty while
  // present.
  std::string still_missing() const;
  // What a page shows under a control whose change the service is still carrying out ("Waiting for
  // the time service to apply the change…").
  std::string waiting() const;
  // What the page says once it stopped waiting for such a change at its time limit, while the call
  // is still out ("The time service did not answer in time; the change may still be applied.").
  std::string late() const;
  // The sentence a failed call shows: the caption's when the failure says the service is missing,
  // else `failure_sentence(what, error)` (also for a service that stopped during the call: "…: the
  // time service stopped before it answered"). The failure is taken as by `failed`.
  std::string failed_call(std::string_view what, const Failure& failure);
  template <FailureText Text>
  std::string failed_call(std::string_view what, const Text& error) {
    return failed_call(what, failure_from_text(error));
  }

 private:
  std::string service_;
  std::string consequence_;
  std::optional<FailureKind> missing_;
};

// The card that opens the page while the service is missing: the presence's sentence as its one
// caption, whose widget id is kServiceMissingId.
std::unique_ptr<orvo_ui::Widget> service_missing_card(const ServicePresence& presence);

}  // namespace settings::panes
