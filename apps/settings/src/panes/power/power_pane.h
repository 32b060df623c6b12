#pragma once
// The pane of the section "power": the battery and the other power devices, the charge cap, the
// power profile, the idle timeouts (suspend, screen blank, lock, and suspend per profile) and the
// lid, power-key and critical-battery actions.
//
// Every control value lives under a "power." key of the pane's document. A control or a handed-over
// operation writes its key; the pass compares each key with what the pane last published, carries a
// change out (the platform call, or saving the preferences file) and reports the outcome. With the
// shell's status attached, a change is carried out only for the operation that is Running, and
// between operations the document is brought back to what was published. Every operation taken
// from the shell ends under its exact key in the first pass that has the facts.
//
// Interface thread only. What the pane shows is read on the worker "settings-power-facts" (the
// services may be slow to answer); until it arrives the page says so, and an operation taken
// meanwhile waits in hand. The platform calls of the handlers (the power profile, the charge cap)
// run on the worker "settings-power-apply", one of each kind at a time. Meanwhile only the control
// whose change waits rests, showing the value asked for with the sentence that says what the page
// waits for; the operation it carries out is parked with the shell, so that the page's other
// controls keep working, in the window and from outside.
//
// The page waits for the profile service's answer up to its time limit (kProfileAnswerLimit). Past
// it, the operation ends failed with the sentence that the change may still be applied, and the
// control shows the profile the service last confirmed; the call is still out, and when it returns
// the page shows what the service answered.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/system_operations.h"
#include "orvo_power_mgmt/history.h"
#include "orvo_runtime/channel.h"
#include "os_actions/battery.h"
#include "os_actions/dispatcher.h"
#include "panes/change_in_flight.h"
#include "panes/operation_status.h"
#include "panes/pane_glue.h"
#include "panes/pane_inputs.h"
#include "panes/pane_operation.h"
#include "panes/service_presence.h"
#include "panes/service_watch.h"
#include "panes/taken_operation.h"
#include "preferences/records.h"

namespace settings::panes::power {

using actions::PowerOperation;

// Document keys.
inline constexpr std::string_view kProfileKey = "power.profile";
inline constexpr std::string_view kAutoSuspendKey = "power.auto_suspend";
inline constexpr std::string_view kSuspendKey = "power.suspend";
inline constexpr std::string_view kBlankKey = "power.blank";
inline constexpr std::string_view kLockKey = "power.lock";
inline constexpr std::string_view kSaverIdleKey = "power.profile_idle.saver";
inline constexpr std::string_view kBalancedIdleKey = "power.profile_idle.balanced";
inline constexpr std::string_view kPerformanceIdleKey = "power.profile_idle.performance";
inline constexpr std::string_view kLidKey = "power.lid";
inline constexpr std::string_view kPowerKeyKey = "power.power_key";
inline constexpr std::string_view kCriticalKey = "power.critical";
inline constexpr std::string_view kChargeLimitKey = "power.charge_limit";

inline constexpr std::string_view kFactsThread = "settings-power-facts";
inline constexpr std::string_view kApplyThread = "settings-power-apply";
inline constexpr std::string_view kProfilesThread = "settings-power-profiles";
inline constexpr std::string_view kReadingFacts = "Reading the power settings…";
// How long the page waits for the profile service to answer a change.
inline constexpr std::chrono::milliseconds kProfileAnswerLimit{10000};

// What the pane reads from the machine when it is made.
struct PowerFacts {
  os_actions::battery::BatteryInfo battery;
  std::vector<os_actions::battery::PowerDevice> devices;
  std::vector<orvo_power_mgmt::history::BatterySample> history;
  std::optional<os_actions::battery::ChargeCapability> charge_capability;
  // Profile numbers (0 Power Saver, 1 Balanced, 2 Performance) in the service's order.
  std::vector<std::uint8_t> available_profiles;
  std::uint8_t active_profile = 1;
  std::optional<std::string> profile_notice;
  // The profile service's answers could not be read (it was slow to answer, or failed): nothing is
  // known of the active profile or of the offered ones until they are read again.
  bool profiles_unread = false;
  // Whether the power-profile service answers.
  ServicePresence profile_presence{"The power-profile service", "power profiles cannot be changed here"};
};

// The active profile and the offered ones from what the profile service answered: the active one is
// the reported one, else the first offered, else Balanced; a reported one the list lacks is added.
// Errors become the notice "Power-profile service is unavailable: …", in plain words; a service that
// is not there is said by the page's caption instead.
void take_profile_answers(PowerFacts& facts, const std::expected<std::uint8_t, Failure>& active,
                          const std::expected<std::vector<std::uint8_t>, Failure>& available);

// Everything read now: the profile service, the power service, the charge-cap control.
PowerFacts read_power_facts();

// What the profile service answers when asked for its active profile and the offered ones.
struct ProfileAnswers {
  std::expected<std::uint8_t, Failure> active;
  std::expected<std::vector<std::uint8_t>, Failure> available;
};
ProfileAnswers read_profile_answers();

class PowerPane final : public PaneGlue {
 public:
  PowerPane(PowerFacts facts, std::shared_ptr<const os_actions::Dispatcher> dispatcher, preferences::PowerPrefs prefs);
  PowerPane(PowerPane&&) = default;

  // A pane whose facts `read` gives on the facts worker (when no thread can be started, nothing is
  // read and the page says so).
  static PowerPane reading(std::function<PowerFacts()> read, std::shared_ptr<const os_actions::Dispatcher> dispatcher,
                           preferences::PowerPrefs prefs);
  // The pane of the running system: its facts, the system's dispatcher and the saved preferences.
  // While it is open it follows the power-profile service and the power service on the system bus
  // and reads its facts again when either comes or goes. Profiles it could not read (the service
  // was busy) it reads again by itself, 1, 2, 4 and then every 8 seconds, until the service answers.
  static PowerPane load();

  PowerPane with_pane_operation(panes::PaneOperationCell cell) &&;
  PowerPane with_operation_status(panes::OperationStatusCell cell) &&;
  // The shell's list of parked operations: a change waiting for its service lets others run.
  PowerPane with_parked_operations(panes::ParkedOperationsCell cell) &&;
  // Another time limit for the profile service's answer (tests make it short).
  PowerPane with_profile_answer_limit(std::chrono::milliseconds limit) &&;

  std::string_view type_name() const override { return "settings::panes::power::PowerPane"; }
  std::optional<orvo_ui::PaneDescriptor> pane_descriptor() override;
  // A pane not mounted by the shell works on the frame's document.
  void sync(orvo_ui::SyncContext& context) override;
  // The pass that ends the wait for the profile service at its time limit.
  std::optional<orvo_ui::Deadline> next_wake_deadline() const override;

  // What the view and the tests read.
  const PowerFacts& facts() const { return facts_; }
  // False while the facts are still being read.
  bool facts_ready() const { return !arriving_; }
  const preferences::PowerPrefs& prefs() const { return prefs_; }
  const preferences::PowerPrefs& published_prefs() const { return published_; }
  std::uint8_t active_profile() const { return active_profile_; }
  const std::optional<std::string>& charge_notice() const { return charge_notice_; }
  const std::optional<std::string>& profile_notice() const { return facts_.profile_notice; }
  // True while a profile or charge-cap change is being carried out.
  bool applying() const { return profile_call_.waiting() || charge_call_.waiting(); }
  // True once the page stopped waiting for a profile change whose call is still out.
  bool profile_answer_late() const { return profile_call_.waiting() && profile_late_; }
  // Whether the page knows the active profile (it read it, or the service confirmed a change).
  bool profile_known() const { return profile_known_; }

 protected:
  std::unique_ptr<orvo_ui::Widget> build_view() override;
  void sync_pane(orvo_doc::Document* document, orvo_ui::SyncContext& context) override;

 private:
  // Starts reading the facts on the facts worker.
  void start_reading();
  // What the watches saw: a service that came or went has the facts read again.
  void follow_services();
  // Profiles that could not be read are read again on a worker once their time comes, and taken
  // when they arrive; the page goes on meanwhile.
  void read_profiles_again();
  void take_profile_answers_read(orvo_doc::Document& document);
  // The next reading of unread profiles, later each time (none when they were read, or when the
  // service is missing: its watch has them read when it comes).
  void plan_profile_read();
  // The profile the document shows between changes: the published one's label, or nothing while
  // the page does not know it.
  std::string shown_profile_label() const;

  // The steps of a pass.
  bool take_facts();
  void take_answers(orvo_doc::Document& document);
  void publish_all(orvo_doc::Document& document);
  void stage(orvo_doc::Document& document, const PowerOperation& operation);
  void run_handlers(orvo_doc::Document& document);
  void reset_to_published(orvo_doc::Document& document);
  void settle_operation();
  // Past the time limit of the profile change in flight: its operation ends, the call stays out.
  void end_profile_wait(orvo_doc::Document& document);
  // Parks the operation in hand when it asks for `operation`, whose call waits, and counts it among
  // the call's `waiters`.
  void park_if_in_hand(const PowerOperation& operation, std::vector<ParkedId>& waiters);
  // Parks an operation in hand that asks for the change a call already waits for.
  void join_waiting_call();
  // Ends the operations a call's answer settles: those parked for it, else the one in hand or
  // running under the status.
  void report_call(std::vector<ParkedId>& waiters, const PowerOperation& operation, const PaneOutcome& outcome);

  // The handlers.
  void apply_profile(orvo_doc::Document& document);
  void apply_charge_limit(orvo_doc::Document& document);
  void apply_idle_timeouts(orvo_doc::Document& document);
  void apply_power_actions(orvo_doc::Document& document);

  // Whether a change named by `operation` may be carried out now: nothing reports to the shell, or
  // the shell runs exactly this operation.
  bool may_apply(const PowerOperation& operation) const;
  // Ends `operation` with the outcome when the shell runs exactly it.
  void report(const PowerOperation& operation, PaneOutcome outcome);
  // Writes the power section into the preferences file; the failure sentence when it could not.
  std::optional<std::string> save_prefs() const;
  // The outcome of a handed-over operation that the pass did not carry out.
  PaneOutcome settled_outcome(const PowerOperation& operation) const;

  PowerFacts facts_;
  std::shared_ptr<const os_actions::Dispatcher> dispatcher_;
  PaneOperations<panes::PaneOperation> operations_;
  preferences::PowerPrefs prefs_;
  preferences::PowerPrefs published_;
  std::uint8_t active_profile_ = 1;
  std::uint8_t published_profile_ = 1;
  std::optional<std::string> charge_notice_;
  bool attached_ = false;
  bool reporting_ = false;
  bool document_dirty_ = true;
  std::optional<orvo_runtime::Receiver<PowerFacts>> arriving_;
  std::function<PowerFacts()> read_;
  // A read asked for while one was under way.
  bool read_again_ = false;
  bool profile_known_ = true;
  // Reads the profile service alone, again, while its answers are unread (none: never).
  std::function<ProfileAnswers()> read_profiles_;
  WorkerRead<ProfileAnswers> profile_read_;
  std::optional<std::chrono::steady_clock::time_point> profile_read_at_;
  std::chrono::steady_clock::duration profile_read_delay_{};
  ServiceWatch profile_watch_;
  ServiceWatch upower_watch_;

  // The platform calls in flight on the apply worker, with the change each carries out.
  using ChargeAnswer = std::expected<os_actions::battery::ChargeCapability, std::string>;
  ChangeInFlight<PowerOperation, os_actions::DispatchResult> profile_call_;
  ChangeInFlight<PowerOperation, ChargeAnswer> charge_call_;
  // The parked operations each call's answer ends, one per request that asked for its change.
  std::vector<ParkedId> profile_waiters_;
  std::vector<ParkedId> charge_waiters_;
  std::chrono::milliseconds profile_answer_limit_ = kProfileAnswerLimit;
  std::chrono::steady_clock::time_point profile_deadline_{};
  // The page stopped waiting for the profile call in flight.
  bool profile_late_ = false;
  void end_profile_call(orvo_doc::Document& document, const PowerOperation& operation,
                        const os_actions::DispatchResult& set);
  void end_charge_call(orvo_doc::Document& document, const PowerOperation& operation, ChargeAnswer applied);
};

// The pane table's line for the section.
std::unique_ptr<orvo_ui::Widget> power_pane(const panes::PaneInputs& inputs);

}  // namespace settings::panes::power
