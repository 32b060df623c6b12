/*
 * Runs the power page: reads the machine's power facts on a worker thread, publishes them and the
 * saved power preferences into the page's document, and turns each changed document key into an
 * action. Profile and charge-cap changes go to the platform through worker-thread calls whose
 * answers are taken on later passes. Timeouts, auto suspend and button actions are saved to the
 * preferences file at once. Each sync pass keeps one order: take the handed operation, follow
 * services, wait for facts, publish, take answers, stage, run handlers, settle. The published_
 * values are the baseline a key is compared with to tell whether it asks for a change.
 */
#include "panes/power/power_pane.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "device_local/device_checks.h"
#include "lib/settings_document.h"
#include "orvo_log/log.h"
#include "orvo_runtime/overloaded.h"
#include "orvo_ui/wake.h"
#include "os_actions/power.h"
#include "panes/pane_inputs.h"
#include "panes/platform_failure.h"
#include "panes/power/power_labels.h"
#include "panes/workers/worker_start.h"
#include "preferences/preferences_file.h"

namespace settings::panes::power {
namespace {

using orvo_runtime::Overloaded;
using preferences::PowerAction;
using preferences::PowerPrefs;

// Failure reason for an operation that is still not done at the end of a pass although the
// runner's device checks find nothing against it.
constexpr std::string_view kNotCarriedOut = "the power setting was not changed";
// Profiles the service did not answer for are read again after these waits, doubled each time.
constexpr std::chrono::steady_clock::duration kFirstProfileRead = std::chrono::seconds(1);
// With these two bounds the waits go 1 s, 2 s, 4 s, 8 s, then stay at 8 s for every later read.
constexpr std::chrono::steady_clock::duration kLatestProfileRead = std::chrono::seconds(8);

// Writes through put_if_changed, so publishing a value the key already holds does not change the
// document.
void put_text(orvo_doc::Document& document, orvo_doc::ObjId object, std::string_view key, std::string text) {
  (void)lib::put_if_changed(document, object, key, orvo_doc::ScalarValue::str(std::move(text)));
}

// Puts the text only when the key holds another text or none.
void put_text_if_changed(orvo_doc::Document& document, orvo_doc::ObjId object, std::string_view key,
                         const std::string& text) {
  // read_text yields an optional, so an absent key never equals the text and is always written.
  if (lib::read_text(document, object, key) == text) return;
  put_text(document, object, key, text);
}

// 80 becomes "80%", the form parse_percent_label reads back.
std::string percent_label(std::uint32_t percent) { return fmt::format("{}%", percent); }

// "80%" as 80; anything else (no sign, no number, a sign only) as none.
std::optional<std::uint32_t> parse_percent_label(std::string_view text) {
  // The sign is checked first, so "80" without it is refused before any digit is read.
  if (!text.ends_with('%')) return std::nullopt;
  text.remove_suffix(1);
  // At most ten digits keep the 64-bit sum from overflowing, since 9999999999 fits easily; an
  // eleven-digit number is refused here.
  if (text.empty() || text.size() > 10) return std::nullopt;
  // Worked example: "80" gives 0*10+8 = 8, then 8*10+0 = 80.
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // Ten digits can still exceed 32 bits: "4294967296%" sums to one past UINT32_MAX and is refused.
  if (value > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// The idle timeouts, in the order they are handled.
enum class IdleKind { Blank, Lock, Suspend };
// One idle timeout: its document key, how its label is read and said, and which PowerPrefs field
// holds its minutes.
struct IdleSetting {
  std::string_view key;
  IdleKind kind;
  std::string_view profile;  // the operation's profile word, for suspend timeouts
  // A pointer to member, so one loop reads and writes every timeout as prefs_.*minutes or
  // published_.*minutes.
  std::uint32_t PowerPrefs::*minutes;
};
// The order is relied on by index: settled_outcome takes entries 0 and 1 for blank and lock, and
// suspend_setting_for returns entries 2 to 5, so the list must not be reordered.
constexpr IdleSetting kIdleSettings[] = {
    {kBlankKey, IdleKind::Blank, "", &PowerPrefs::blank_minutes},
    {kLockKey, IdleKind::Lock, "", &PowerPrefs::lock_minutes},
    {kSuspendKey, IdleKind::Suspend, "default", &PowerPrefs::suspend_minutes},
    {kSaverIdleKey, IdleKind::Suspend, "saver", &PowerPrefs::saver_suspend_minutes},
    {kBalancedIdleKey, IdleKind::Suspend, "balanced", &PowerPrefs::balanced_suspend_minutes},
    {kPerformanceIdleKey, IdleKind::Suspend, "performance", &PowerPrefs::performance_suspend_minutes},
};

// Blank and Lock share the lock-timeout label reader; only Suspend kinds use the suspend reader.
std::optional<std::uint32_t> idle_minutes_from_label(const IdleSetting& setting, std::string_view label) {
  return setting.kind == IdleKind::Suspend ? suspend_minutes_from_label(label) : lock_minutes_from_label(label);
}

// The switch returns for Blank and Lock; Suspend falls through to the call after it.
std::string idle_label(const IdleSetting& setting, std::uint32_t minutes) {
  switch (setting.kind) {
    case IdleKind::Blank: return blank_timeout_label(minutes);
    case IdleKind::Lock: return lock_timeout_label(minutes);
    case IdleKind::Suspend: break;
  }
  return suspend_timeout_label(minutes);
}

// Only the suspend operation carries the profile word, so the staging side can find the matching
// key again.
PowerOperation idle_operation(const IdleSetting& setting, std::string label) {
  switch (setting.kind) {
    case IdleKind::Blank: return PowerOperation::SetBlankTimeout{std::move(label)};
    case IdleKind::Lock: return PowerOperation::SetLockTimeout{std::move(label)};
    case IdleKind::Suspend: break;
  }
  return PowerOperation::SetSuspendTimeout{std::string(setting.profile), std::move(label)};
}

// A profile word other than "default" leads the sentence as it stands, as in "balanced suspend
// timeout saved.".
std::string idle_sentence(const IdleSetting& setting) {
  switch (setting.kind) {
    case IdleKind::Blank: return "Screen blank timeout saved.";
    case IdleKind::Lock: return "Automatic lock timeout saved.";
    case IdleKind::Suspend: break;
  }
  if (setting.profile == "default") return "Suspend timeout saved.";
  return fmt::format("{} suspend timeout saved.", setting.profile);
}

// The suspend timeout a handed-over profile word names: any word but the first three is the
// performance profile's.
const IdleSetting& suspend_setting_for(std::string_view profile) {
  // Returns by index into kIdleSettings, so these indices must follow that list's order.
  if (profile == "default") return kIdleSettings[2];
  if (profile == "saver") return kIdleSettings[3];
  if (profile == "balanced") return kIdleSettings[4];
  return kIdleSettings[5];
}

// The button actions, in the order they are handled.
struct ActionSetting {
  // Document key of the button whose action this entry handles.
  std::string_view key;
  // Pointer to the PowerPrefs field holding this button's action, read and written as
  // published_.*action and prefs_.*action.
  PowerAction PowerPrefs::*action;
  // A plain function pointer: the captureless lambdas below convert to it, and apply_power_actions
  // builds the operation from the key's label through it.
  PowerOperation (*operation)(std::string);
  // Success sentence for a saved action, also given by settled_outcome when the action is already
  // so.
  std::string_view sentence;
};
// settled_outcome takes entries 0, 1 and 2 by index for lid, power key and critical, so this order
// must stay.
constexpr ActionSetting kActionSettings[] = {
    {kLidKey, &PowerPrefs::lid_close_action,
     [](std::string label) { return PowerOperation(PowerOperation::SetLidAction{std::move(label)}); },
     "Lid-close action saved."},
    {kPowerKeyKey, &PowerPrefs::power_key_action,
     [](std::string label) { return PowerOperation(PowerOperation::SetPowerKeyAction{std::move(label)}); },
     "Power-key action saved."},
    {kCriticalKey, &PowerPrefs::critical_action,
     [](std::string label) { return PowerOperation(PowerOperation::SetCriticalAction{std::move(label)}); },
     "Critical-battery action saved."},
};

// Used both for the page notice and the operation's success outcome, e.g. "Balanced is now
// active." when the label is "Balanced".
std::string profile_sentence(std::string_view label) { return fmt::format("{} is now active.", label); }
// Error text given to a call whose worker ended without sending an answer.
constexpr std::string_view kNoAnswer = "the request ended without an answer";
// Error text of a call that could not start; its end handler runs at once with it.
constexpr std::string_view kNoWorker = "could not start the power worker";

// The answer of a call that came to an end; a worker that ended without one answers `kNoAnswer`.
template <typename Answer>
Answer answer_or_lost(std::expected<Answer, Unread> answer) {
  // A present answer is passed on whether it is a success or a failure; only an answer that never
  // came becomes kNoAnswer.
  if (answer) return std::move(*answer);
  return Answer(std::unexpect, std::string(kNoAnswer));
}

// Lower case, for an operation outcome; end_charge_call builds its capitalised page notice
// separately.
std::string cap_sentence(std::uint32_t percent) { return fmt::format("hardware confirmed a {}% charge cap", percent); }
constexpr std::string_view kAutoSuspendSentence = "Automatic suspend preference saved.";

// The machine as the runner's checks see it, from what the pane read: only the charge-cap control
// matters to a power operation.
class PaneDeviceProbe final : public device_local::UnreadDeviceProbe {
 public:
  // The reason text goes to the base probe for every other question it is asked.
  explicit PaneDeviceProbe(const std::optional<os_actions::battery::ChargeCapability>& capability)
      : UnreadDeviceProbe("not read by the power page"), capability_(capability) {}
  // Never answers with an error: it gives the capability as read, or none when the page found no
  // charge-cap control.
  std::expected<std::optional<os_actions::battery::ChargeCapability>, std::string> charge_capability() override {
    return capability_;
  }

 private:
  std::optional<os_actions::battery::ChargeCapability> capability_;
};

}  // namespace

// Worked example: the active profile reads as 2 but the list fails, so the list becomes {2},
// profiles_unread is set and the notice reads "Power-profile service is unavailable: capabilities:
// …".
void take_profile_answers(PowerFacts& facts, const std::expected<std::uint8_t, Failure>& active,
                          const std::expected<std::vector<std::uint8_t>, Failure>& available) {
  std::vector<std::string> errors;
  // Cleared first, so a failed list read leaves none of the old profiles behind.
  facts.available_profiles.clear();
  if (available) {
    facts.available_profiles = *available;
  } else {
    errors.push_back(fmt::format("capabilities: {}", plain_failure(available.error())));
  }
  if (active) {
    facts.active_profile = *active;
    const auto& listed = facts.available_profiles;
    // The active profile is added when the list lacks it, so the page can always offer what is in
    // force.
    if (std::find(listed.begin(), listed.end(), *active) == listed.end()) facts.available_profiles.push_back(*active);
  } else {
    // Inserted at the front, so the notice names the active-profile failure before the list
    // failure.
    errors.insert(errors.begin(), plain_failure(active.error()));
    // Fallback when the active profile is unread: the first listed profile, or kBalanced when none
    // are listed.
    facts.active_profile = facts.available_profiles.empty() ? os_actions::power::kBalanced : facts.available_profiles.front();
  }
  // Reset before the error checks, so a notice from an earlier read never outlives a later one.
  facts.profile_notice.reset();
  facts.profiles_unread = !active || !available;
  if (active) {
    facts.profile_presence.answered();
  } else if (facts.profile_presence.failed(active.error())) {
    orvo_log::warn("power-profile service missing", {{"error", active.error().text}});
    return;
  }
  if (!errors.empty()) {
    facts.profile_notice = fmt::format("Power-profile service is unavailable: {}", fmt::join(errors, "; "));
  }
}

// Both calls run on the calling thread; callers use it from a worker.
ProfileAnswers read_profile_answers() {
  // In this order: a service that does not answer the first question is not kept waiting twice.
  auto active = os_actions::power::get_power_profile();
  return {active, os_actions::power::available_power_profiles()};
}

PowerFacts read_power_facts() {
  PowerFacts facts;
  const ProfileAnswers answers = read_profile_answers();
  take_profile_answers(facts, answers.active, answers.available);
  facts.battery = os_actions::battery::BatteryInfo::from_system();
  facts.history = orvo_power_mgmt::history::load_battery_history();
  facts.devices = os_actions::battery::power_devices();
  // Set only when the call succeeded and a control was found; otherwise charge_capability stays
  // empty and publish_all writes no charge-limit key.
  if (auto capability = os_actions::battery::charge_capability(); capability && *capability) {
    facts.charge_capability = std::move(**capability);
  }
  return facts;
}

// AlwaysAskView is passed to the base as the pane's dirty rule.
PowerPane::PowerPane(PowerFacts facts, std::shared_ptr<const os_actions::Dispatcher> dispatcher, PowerPrefs prefs)
    : PaneGlue("PowerPane", DirtyRule::AlwaysAskView),
      facts_(std::move(facts)),
      dispatcher_(std::move(dispatcher)),
      prefs_(prefs),
      active_profile_(facts_.active_profile),
      published_profile_(facts_.active_profile),
      profile_known_(!facts_.profiles_unread) {
  // A null dispatcher is replaced, so every later call may dereference dispatcher_ without
  // checking.
  if (!dispatcher_) dispatcher_ = std::make_shared<os_actions::RealDispatcher>();
}

// Builds a pane with empty facts and starts read on a worker; the pane shows nothing from the
// facts until take_facts receives them.
PowerPane PowerPane::reading(std::function<PowerFacts()> read, std::shared_ptr<const os_actions::Dispatcher> dispatcher,
                             preferences::PowerPrefs prefs) {
  // Safe to return by value after start_reading: the worker holds its own copy of read_ and the
  // sender, not the pane.
  PowerPane pane(PowerFacts{}, std::move(dispatcher), prefs);
  pane.read_ = std::move(read);
  pane.start_reading();
  return pane;
}

void PowerPane::start_reading() {
  // Capacity one: each reader sends exactly one set of facts.
  auto [sender, receiver] = orvo_runtime::make_channel<PowerFacts>(1);
  auto started = workers::start_worker(std::string(kFactsThread), [read = read_, sender = std::move(sender)]() mutable {
    sender.send(read());
    // Wakes the interface loop so a sync pass runs and take_facts picks the facts up.
    orvo_ui::WakeHandle{}.wake();
  });
  if (!started) {
    // Nothing is read on the interface thread: the page shows a machine without services, and why.
    orvo_log::warn("could not start the power facts reader", {{"error", started.error()}});
    facts_ = PowerFacts{};
    facts_.profiles_unread = true;
    facts_.profile_notice =
        failure_sentence("Could not read the power settings", "could not start a worker: " + started.error());
    // published_profile_ matches active_profile_, and profile_known_ is false, so the profile key
    // shows empty rather than a profile nobody read.
    active_profile_ = published_profile_ = facts_.active_profile;
    profile_known_ = false;
    // With both flags set the next pass publishes the empty facts and redraws with the notice.
    document_dirty_ = true;
    mark_structure_dirty();
    return;
  }
  arriving_.emplace(std::move(receiver));
}

// Called at the start of each pass; a bus service that appears or vanishes leads to a full re-read
// of the facts.
void PowerPane::follow_services() {
  // follow updates profile_presence and says whether the profile service changed.
  bool changed = profile_watch_.follow(facts_.profile_presence) != ServiceWatch::Change::None;
  // take_change is called before the || so the UPower change is always taken, even when the
  // profile service already changed.
  changed = upower_watch_.take_change().has_value() || changed;
  // A pane without a reader has nothing to re-read, so a change is ignored.
  if (!changed || !read_) return;
  if (facts_.profile_presence.missing()) {
    // Nothing is known of the profiles without their service, whatever was shown.
    facts_.available_profiles.clear();
    facts_.profile_notice.reset();
  }
  mark_structure_dirty();
  // While a read is in progress no second one starts; take_facts starts it once the current one
  // lands.
  if (arriving_) {
    read_again_ = true;
  } else {
    start_reading();
  }
}

// The one constructor used by the page factory: real dispatcher, preferences from file, and both
// service watches.
PowerPane PowerPane::load() {
  PowerPane pane = reading(read_power_facts, std::make_shared<os_actions::RealDispatcher>(),
                           preferences::load_preferences().power);
  // Set after reading starts; until then plan_profile_read schedules no re-read, and take_facts
  // plans one once the first facts land.
  pane.read_profiles_ = read_profile_answers;
  pane.profile_watch_ = ServiceWatch::on_bus(ServiceBus::System, "net.hadess.PowerProfiles");
  pane.upower_watch_ = ServiceWatch::on_bus(ServiceBus::System, "org.freedesktop.UPower");
  return pane;
}

// Returns true when no read is pending or one just landed and no further read was asked for; false
// while facts are still on their way, which makes sync_pane stop for this pass.
bool PowerPane::take_facts() {
  if (!arriving_) return true;
  auto received = arriving_->try_recv();
  if (auto* facts = std::get_if<PowerFacts>(&received)) {
    facts_ = std::move(*facts);
  } else if (std::get<orvo_runtime::TryRecvError>(received) == orvo_runtime::TryRecvError::Empty) {
    return false;
  } else {
    // The reader ended without an answer: the machine shows as one without services.
    facts_ = PowerFacts{};
    facts_.profiles_unread = true;
  }
  // Reset before the state is rebuilt so later checks of arriving_ see no read pending.
  arriving_.reset();
  active_profile_ = published_profile_ = facts_.active_profile;
  profile_known_ = !facts_.profiles_unread;
  // A zero delay makes plan_profile_read start again from the first wait.
  profile_read_delay_ = {};
  plan_profile_read();
  document_dirty_ = true;
  mark_structure_dirty();
  // A service change during the read asked for another: the facts just taken are kept, and the
  // pass stops until the new read lands.
  if (std::exchange(read_again_, false)) {
    start_reading();
    return false;
  }
  return true;
}

// Rvalue-qualified builder; attached_ tells sync that the pane has an operation cell.
PowerPane PowerPane::with_pane_operation(panes::PaneOperationCell cell) && {
  operations_.attach_operation_cell(std::move(cell));
  attached_ = true;
  return std::move(*this);
}

// With a status cell, reporting_ is set and handlers act only on the operation the status reports
// as running.
PowerPane PowerPane::with_operation_status(panes::OperationStatusCell cell) && {
  operations_.attach_status_cell(std::move(cell));
  reporting_ = true;
  return std::move(*this);
}

PowerPane PowerPane::with_parked_operations(panes::ParkedOperationsCell cell) && {
  operations_.attach_parked_cell(std::move(cell));
  return std::move(*this);
}

// How long a profile change waits for the service before end_profile_wait reports it late.
PowerPane PowerPane::with_profile_answer_limit(std::chrono::milliseconds limit) && {
  profile_answer_limit_ = limit;
  return std::move(*this);
}

// The earliest of the base deadline, the next planned profile read and, while a profile call waits
// and is not yet late, its answer limit.
std::optional<orvo_ui::Deadline> PowerPane::next_wake_deadline() const {
  std::optional<orvo_ui::Deadline> deadline = PaneGlue::next_wake_deadline();
  if (profile_read_at_) {
    // Rounded up so the page is not woken just before the time is reached; a past time gives a
    // negative count, clamped to zero below for an immediate wake.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*profile_read_at_ - std::chrono::steady_clock::now());
    const auto due = orvo_ui::Deadline::after_millis(std::max<std::int64_t>(0, left.count()));
    deadline = deadline && *deadline < due ? deadline : due;
  }
  // After the call is late or answered, its limit no longer wakes the page.
  if (!profile_call_.waiting() || profile_late_) return deadline;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(profile_deadline_ - std::chrono::steady_clock::now());
  const auto limit = orvo_ui::Deadline::after_millis(std::max<std::int64_t>(0, left.count()));
  return deadline && *deadline < limit ? deadline : limit;
}

std::optional<orvo_ui::PaneDescriptor> PowerPane::pane_descriptor() {
  return orvo_ui::PaneDescriptor{"power", "Power", "Change power preferences"};
}

void PowerPane::sync(orvo_ui::SyncContext& context) {
  // Without an operation cell a pane holding its own document switches to the frame's document
  // before the base sync.
  if (!attached_ && own_document()) use_frame_document();
  PaneGlue::sync(context);
}

void PowerPane::sync_pane(orvo_doc::Document* document, orvo_ui::SyncContext&) {
  if (!document) return;
  // Order matters: operations are taken before facts are checked so the shell sees them taken;
  // answers are read before staging so handlers compare against fresh state.
  orvo_doc::Document& working = *document;
  // An operation is taken at once, as the shell expects; until the facts arrive nothing is
  // published and it waits in hand.
  operations_.take(
      [](const panes::PaneOperation& operation) { return std::holds_alternative<PowerOperation>(operation); });
  // Runs before take_facts so a service change can start or queue a read in the same pass.
  follow_services();
  // Until the first facts arrive nothing is published or applied.
  if (!take_facts()) return;
  // Publishes once after each new set of facts, setting the baseline that handlers compare with.
  if (document_dirty_) publish_all(working);
  take_profile_answers_read(working);
  read_profiles_again();
  take_answers(working);
  end_profile_wait(working);

  // Whatever is in hand now was taken in this pass or while the facts were read: every pass that
  // runs this far ends it.
  if (const auto* in_hand = operations_.in_hand()) {
    if (const auto* operation = std::get_if<PowerOperation>(&in_hand->operation())) {
      // The operation's value is written into its key as if the user had chosen it, so the same
      // handlers carry it out.
      stage(working, *operation);
      run_handlers(working);
    }
  }

  const auto status = operations_.status_cell().snapshot();
  // Handlers act on the document only when no status is reported or an operation runs; otherwise
  // every edited key goes back to the published value.
  if (!reporting_ || std::holds_alternative<panes::OperationStatus::Running>(status)) {
    run_handlers(working);
  } else {
    reset_to_published(working);
  }
  // A call whose worker could not start has its answer waiting already.
  take_answers(working);
  // Runs after the handlers so an operation that started a call this pass is already parked there.
  join_waiting_call();
  // Last, so the outcome reflects every answer and handler of this pass.
  settle_operation();
}

void PowerPane::read_profiles_again() {
  // Does nothing until a read is planned and its time has come.
  if (!profile_read_at_ || std::chrono::steady_clock::now() < *profile_read_at_) return;
  // Not while the facts are read, nor while a change waits: their answers tell the profile anyway.
  if (arriving_ || profile_call_.waiting() || profile_read_.running()) return;
  // Cleared before starting, so one planned time starts at most one read.
  profile_read_at_.reset();
  // A worker that cannot start plans the next read with a doubled wait.
  if (!profile_read_.start(default_start_worker(), kProfilesThread, read_profiles_)) plan_profile_read();
}

void PowerPane::take_profile_answers_read(orvo_doc::Document& document) {
  // Empty while no read ended; an inner error means the reader ended without answering.
  auto read = profile_read_.take();
  if (!read) return;
  if (!*read) {
    plan_profile_read();
    return;
  }
  // The sentence of a change the service confirmed meanwhile stays beside the profile.
  std::optional<std::string> answered = profile_known_ ? facts_.profile_notice : std::nullopt;
  take_profile_answers(facts_, read->value().active, read->value().available);
  mark_structure_dirty();
  // Still unread: the notice from take_profile_answers stays and the next read waits longer.
  if (facts_.profiles_unread) {
    plan_profile_read();
    return;
  }
  if (answered) facts_.profile_notice = std::move(answered);
  profile_read_delay_ = {};
  profile_known_ = true;
  active_profile_ = published_profile_ = facts_.active_profile;
  // While a change waits the key keeps the asked-for label; its answer writes the key instead.
  if (!profile_call_.waiting()) put_text_if_changed(document, object_, kProfileKey, shown_profile_label());
}

// Plans the next profile read with a doubling wait, or clears the plan when profiles are read, the
// pane has no reader, or the service is missing.
void PowerPane::plan_profile_read() {
  if (!facts_.profiles_unread || !read_profiles_ || facts_.profile_presence.missing()) {
    profile_read_at_.reset();
    profile_read_delay_ = {};
    return;
  }
  // Worked example: from zero the delay becomes 1 s, then 2 s, 4 s, 8 s, and min() keeps it at 8 s
  // thereafter.
  profile_read_delay_ = profile_read_delay_ == std::chrono::steady_clock::duration{}
                            ? kFirstProfileRead
                            : std::min<std::chrono::steady_clock::duration>(profile_read_delay_ * 2, kLatestProfileRead);
  profile_read_at_ = std::chrono::steady_clock::now() + profile_read_delay_;
}

std::string PowerPane::shown_profile_label() const {
  // An unknown profile shows as an empty label rather than a guessed one.
  return profile_known_ ? power_profile_label(published_profile_) : std::string();
}

// Writes every key from the facts and preferences and makes them the baseline that handlers and
// reset_to_published compare with.
void PowerPane::publish_all(orvo_doc::Document& document) {
  put_text(document, object_, kProfileKey, profile_known_ ? power_profile_label(active_profile_) : std::string());
  (void)lib::put_if_changed(document, object_, kAutoSuspendKey, orvo_doc::ScalarValue::boolean(prefs_.auto_suspend));
  for (const auto& setting : kIdleSettings) put_text(document, object_, setting.key, idle_label(setting, prefs_.*setting.minutes));
  for (const auto& setting : kActionSettings) put_text(document, object_, setting.key, power_action_label(prefs_.*setting.action));
  // Without a charge-cap control the key is never written, so apply_charge_limit finds no text.
  if (facts_.charge_capability) {
    put_text(document, object_, kChargeLimitKey, percent_label(facts_.charge_capability->current_percent));
  }
  document_dirty_ = false;
  published_ = prefs_;
  published_profile_ = active_profile_;
}

// Writes an operation's value into the key it changes; the handlers then act on it like a user
// edit.
void PowerPane::stage(orvo_doc::Document& document, const PowerOperation& operation) {
  std::visit(Overloaded{
                 [&](const PowerOperation::SetChargeLimit& op) {
                   put_text(document, object_, kChargeLimitKey, percent_label(op.percent));
                 },
                 [&](const PowerOperation::SetProfile& op) { put_text(document, object_, kProfileKey, op.profile); },
                 [&](const PowerOperation::SetAutoSuspend& op) {
                   (void)lib::put_if_changed(document, object_, kAutoSuspendKey, orvo_doc::ScalarValue::boolean(op.enabled));
                 },
                 [&](const PowerOperation::SetBlankTimeout& op) { put_text(document, object_, kBlankKey, op.label); },
                 [&](const PowerOperation::SetLockTimeout& op) { put_text(document, object_, kLockKey, op.label); },
                 [&](const PowerOperation::SetSuspendTimeout& op) {
                   // Finds the key from the profile word; a word other than default, saver or
                   // balanced goes to the performance key.
                   put_text(document, object_, suspend_setting_for(op.profile).key, op.label);
                 },
                 [&](const PowerOperation::SetLidAction& op) { put_text(document, object_, kLidKey, op.action); },
                 [&](const PowerOperation::SetPowerKeyAction& op) { put_text(document, object_, kPowerKeyKey, op.action); },
                 [&](const PowerOperation::SetCriticalAction& op) { put_text(document, object_, kCriticalKey, op.action); },
             },
             operation);
}

// Profile first, then charge cap, timeouts and actions; each reads only its own keys.
void PowerPane::run_handlers(orvo_doc::Document& document) {
  apply_profile(document);
  apply_charge_limit(document);
  apply_idle_timeouts(document);
  apply_power_actions(document);
}

// Puts back the published values in keys that changed without a running operation, each write only
// where the key differs.
void PowerPane::reset_to_published(orvo_doc::Document& document) {
  // A change whose call waits shows as asked for until the page stops waiting for it.
  if (!profile_call_.waiting() || profile_late_) {
    put_text_if_changed(document, object_, kProfileKey, shown_profile_label());
  }
  if (lib::read_bool(document, object_, kAutoSuspendKey) != published_.auto_suspend) {
    (void)lib::put_if_changed(document, object_, kAutoSuspendKey, orvo_doc::ScalarValue::boolean(published_.auto_suspend));
  }
  // The lock timeout is left as it is.
  for (const auto& setting : kIdleSettings) {
    if (setting.key == kLockKey) continue;
    // Uses published_, not prefs_, so the value that matched the last publish or save is restored.
    put_text_if_changed(document, object_, setting.key, idle_label(setting, published_.*setting.minutes));
  }
  for (const auto& setting : kActionSettings) {
    put_text_if_changed(document, object_, setting.key, power_action_label(published_.*setting.action));
  }
  // A charge call in flight keeps the asked-for percent in the key until its answer.
  if (facts_.charge_capability && !charge_call_.waiting()) {
    put_text_if_changed(document, object_, kChargeLimitKey, percent_label(facts_.charge_capability->current_percent));
  }
}

// Without status reporting every change applies; with it, only the operation the status lists as
// running, matched by its key.
bool PowerPane::may_apply(const PowerOperation& operation) const {
  if (!reporting_) return true;
  // The operation is wrapped as a PaneOperation so its key matches the one the status cell holds.
  return operations_.status_cell().snapshot().is_running(handed_operation_key(panes::PaneOperation(operation)));
}

// Finishes the matching operation in hand; otherwise the outcome goes straight to the status cell.
void PowerPane::report(const PowerOperation& operation, PaneOutcome outcome) {
  const auto* in_hand = operations_.in_hand();
  if (in_hand) {
    const auto* handed = std::get_if<PowerOperation>(&in_hand->operation());
    // Compared by value, so a handed operation is finished only by the change it asked for.
    if (handed && *handed == operation) {
      operations_.finish(std::move(outcome));
      return;
    }
  }
  // An operation that reached the pane only through the Running status.
  TakenOperation<panes::PaneOperation> running{panes::PaneOperation(operation)};
  running.finish(operations_.status_cell(), std::move(outcome));
}

// Loads the whole preferences file and replaces only its power part, so other parts keep what is
// on disk; returns no text on success and the failure sentence otherwise.
std::optional<std::string> PowerPane::save_prefs() const {
  preferences::Preferences all = preferences::load_preferences();
  // Callers update prefs_ and published_ before this call, so after a failed save the page still
  // shows the new value and reports the failure.
  all.power = prefs_;
  auto saved = preferences::save_preferences(all);
  if (saved) return std::nullopt;
  orvo_log::warn("failed to persist power prefs", {{"op", "power_prefs_save"}, {"error", saved.error()}});
  return fmt::format("Power preference was not saved: {}", saved.error());
}

void PowerPane::apply_profile(orvo_doc::Document& document) {
  // An absent key leaves the profile alone.
  const auto label = lib::read_text(document, object_, kProfileKey);
  if (!label) return;
  // A label that names no profile is ignored.
  const auto profile = power_profile_from_label(*label);
  // A profile the page could not read is not taken as already so: the service is asked.
  if (!profile || (profile_known_ && *profile == published_profile_) || profile_call_.waiting()) return;
  // Built from the label as read, so it compares equal to a staged SetProfile for the same label.
  const PowerOperation operation = PowerOperation::SetProfile{*label};
  if (!may_apply(operation)) return;

  const auto& offered = facts_.available_profiles;
  // A missing service reverts the key to what is shown and fails the operation with the service's
  // own sentence.
  if (facts_.profile_presence.missing()) {
    put_text(document, object_, kProfileKey, shown_profile_label());
    mark_structure_dirty();
    report(operation, PaneOutcome::failure(facts_.profile_presence.sentence()));
    return;
  }
  // Nor is one refused as not offered while the offered ones are unread.
  if (!facts_.profiles_unread && std::find(offered.begin(), offered.end(), *profile) == offered.end()) {
    put_text(document, object_, kProfileKey, shown_profile_label());
    facts_.profile_notice = fmt::format("{} is not supported by this device.", *label);
    mark_structure_dirty();
    report(operation, PaneOutcome::failure("Power profile is not supported by this device."));
    return;
  }
  // Until the service answers, the page shows the profile as asked for and waiting.
  facts_.profile_notice.reset();
  mark_structure_dirty();
  // The worker captures a copy of the dispatcher pointer and the profile name, never the pane.
  if (!profile_call_.start(default_start_worker(), kApplyThread, operation,
                           [dispatcher = dispatcher_, name = std::string(os_actions::power::profile_name(*profile))] {
                             return dispatcher->set_power_profile(name);
                           })) {
    // A worker that cannot start ends the change at once with kNoWorker, through the same path as
    // a failed answer.
    end_profile_call(document, operation, os_actions::DispatchResult(std::unexpect, std::string(kNoWorker)));
    return;
  }
  // Set only after a successful start; end_profile_wait compares the clock against it.
  profile_deadline_ = std::chrono::steady_clock::now() + profile_answer_limit_;
  profile_late_ = false;
  park_if_in_hand(operation, profile_waiters_);
}

// Parks the operation in hand when it is the one this call serves; report_call finishes each
// parked id with the call's outcome.
void PowerPane::park_if_in_hand(const PowerOperation& operation, std::vector<ParkedId>& waiters) {
  const auto* in_hand = operations_.in_hand();
  if (!in_hand) return;
  const auto* handed = std::get_if<PowerOperation>(&in_hand->operation());
  // Any other operation in hand stays there for settle_operation.
  if (!handed || !(*handed == operation)) return;
  // park may give no id; then nothing is added and the operation is reported through report on the
  // answer.
  if (const auto parked = operations_.park()) waiters.push_back(*parked);
}

void PowerPane::join_waiting_call() {
  // The same change asked again while the page still waits for its call: it waits for that call's
  // answer, parked as an operation of its own, and ends with it.
  if (const PowerOperation* waiting = profile_call_.waiting_for(); waiting && !profile_late_) {
    park_if_in_hand(*waiting, profile_waiters_);
  }
  // A charge call has no late state, so an equal operation joins it for as long as it waits.
  if (const PowerOperation* waiting = charge_call_.waiting_for()) park_if_in_hand(*waiting, charge_waiters_);
}

// With no parked waiters the outcome goes through report; otherwise every parked operation ends
// with the same outcome.
void PowerPane::report_call(std::vector<ParkedId>& waiters, const PowerOperation& operation, const PaneOutcome& outcome) {
  if (waiters.empty()) {
    report(operation, outcome);
    return;
  }
  // exchange empties the list first, so an id is finished at most once.
  for (const ParkedId id : std::exchange(waiters, {})) (void)operations_.finish_parked(id, outcome);
}

// Reports a profile call as failed once its answer limit has passed, without waiting for the call
// to end.
void PowerPane::end_profile_wait(orvo_doc::Document& document) {
  const PowerOperation* waiting = profile_call_.waiting_for();
  if (!waiting || profile_late_ || std::chrono::steady_clock::now() < profile_deadline_) return;
  // Set first so the page stops waiting for this call; its answer then changes only the page, not
  // the operations.
  profile_late_ = true;
  // What the service last confirmed shows again; the call's answer may still change it.
  put_text_if_changed(document, object_, kProfileKey, shown_profile_label());
  const std::string late = facts_.profile_presence.late();
  facts_.profile_notice = late;
  mark_structure_dirty();
  orvo_log::warn("power pane dispatch unanswered", {{"op", "set_power_profile"},
                                                     {"limit_ms", std::to_string(profile_answer_limit_.count())}});
  // The waiters are finished now; end_profile_call later sees profile_late_ and does not report
  // them again.
  report_call(profile_waiters_, *waiting, PaneOutcome::failure(late));
}

void PowerPane::end_profile_call(orvo_doc::Document& document, const PowerOperation& operation,
                                 const os_actions::DispatchResult& set) {
  const std::string label = std::get<PowerOperation::SetProfile>(operation).profile;
  // A call that answers after the page stopped waiting: its operations have ended already, and the
  // page shows what the service answered now.
  const bool ended_already = std::exchange(profile_late_, false);
  const auto report_answer = [&](PaneOutcome outcome) {
    if (!ended_already) report_call(profile_waiters_, operation, outcome);
  };
  mark_structure_dirty();
  if (set) {
    // The label came from apply_profile, where it was read as a profile, so the dereference has a
    // value.
    active_profile_ = published_profile_ = *power_profile_from_label(label);
    profile_known_ = true;
    put_text_if_changed(document, object_, kProfileKey, label);
    facts_.profile_notice = profile_sentence(label);
    report_answer(PaneOutcome::success(profile_sentence(label)));
    return;
  }
  put_text_if_changed(document, object_, kProfileKey, shown_profile_label());
  const std::string failure = facts_.profile_presence.failed_call("Could not change the power profile", set.error());
  facts_.profile_notice = failure;
  // When the service is gone, the page notice is cleared while the outcome still carries the
  // failure.
  if (facts_.profile_presence.missing()) facts_.profile_notice.reset();
  orvo_log::warn("power pane dispatch failed", {{"op", "set_power_profile"}, {"error", set.error().text}});
  report_answer(PaneOutcome::failure(failure));
}

void PowerPane::apply_charge_limit(orvo_doc::Document& document) {
  const auto text = lib::read_text(document, object_, kChargeLimitKey);
  if (!text) return;
  const auto percent = parse_percent_label(*text);
  // Only a readable percent, a known charge-cap control and no call in flight lead on.
  if (!percent || !facts_.charge_capability || charge_call_.waiting()) return;
  const auto& capability = *facts_.charge_capability;
  const auto& supported = capability.supported_percents;
  // Worked example: supported {60, 80, 100} with 80 in force: "60%" starts a call, "80%" is
  // already so and "70%" is not offered, so nothing happens.
  if (*percent == capability.current_percent ||
      std::find(supported.begin(), supported.end(), *percent) == supported.end()) {
    return;
  }
  const PowerOperation operation = PowerOperation::SetChargeLimit{*percent};
  if (!may_apply(operation)) return;

  charge_notice_.reset();
  mark_structure_dirty();
  // The worker captures only the percent.
  if (!charge_call_.start(default_start_worker(), kApplyThread, operation, [percent = *percent] {
        return os_actions::battery::set_charge_limit_checked(percent);
      })) {
    // A worker that cannot start ends the change at once with kNoWorker.
    end_charge_call(document, operation, ChargeAnswer(std::unexpect, std::string(kNoWorker)));
    return;
  }
  park_if_in_hand(operation, charge_waiters_);
}

void PowerPane::end_charge_call(orvo_doc::Document& document, const PowerOperation& operation, ChargeAnswer applied) {
  mark_structure_dirty();
  if (applied) {
    const std::uint32_t confirmed = applied->current_percent;
    // The whole capability is replaced with the answer, so the supported list and current percent
    // are those read back after the change.
    facts_.charge_capability = std::move(*applied);
    // The key shows the percent the answer confirms.
    put_text_if_changed(document, object_, kChargeLimitKey, percent_label(confirmed));
    charge_notice_ = fmt::format("Hardware confirmed a {}% charge cap.", confirmed);
    report_call(charge_waiters_, operation, PaneOutcome::success(cap_sentence(confirmed)));
    return;
  }
  // The key goes back to the cap in force, so the same choice can be tried again.
  if (facts_.charge_capability) {
    put_text_if_changed(document, object_, kChargeLimitKey, percent_label(facts_.charge_capability->current_percent));
  }
  const std::string failure = fmt::format("Charge cap was not applied: {}", applied.error());
  charge_notice_ = failure;
  orvo_log::warn("battery cap failed", {{"op", "set_charge_limit"}, {"error", applied.error()}});
  report_call(charge_waiters_, operation, PaneOutcome::failure(failure));
}

// Each call's answer is taken at most once; an answer lost with its worker ends the call as
// kNoAnswer.
void PowerPane::take_answers(orvo_doc::Document& document) {
  if (auto answered = profile_call_.take()) {
    end_profile_call(document, answered->change, answer_or_lost(std::move(answered->answer)));
  }
  if (auto answered = charge_call_.take()) {
    end_charge_call(document, answered->change, answer_or_lost(std::move(answered->answer)));
  }
}

void PowerPane::apply_idle_timeouts(orvo_doc::Document& document) {
  // Only a readable boolean that differs from the published one is a change.
  if (const auto enabled = lib::read_bool(document, object_, kAutoSuspendKey);
      enabled && *enabled != published_.auto_suspend) {
    const PowerOperation operation = PowerOperation::SetAutoSuspend{*enabled};
    if (may_apply(operation)) {
      // Both copies change before saving, so the next pass sees no change and does not save again.
      published_.auto_suspend = prefs_.auto_suspend = *enabled;
      const auto failure = save_prefs();
      report(operation, failure ? PaneOutcome::failure(*failure) : PaneOutcome::success(std::string(kAutoSuspendSentence)));
    }
  }
  for (const auto& setting : kIdleSettings) {
    const auto label = lib::read_text(document, object_, setting.key);
    if (!label) continue;
    // A label its reader cannot read is skipped and left in the key.
    const auto minutes = idle_minutes_from_label(setting, *label);
    if (!minutes || *minutes == published_.*setting.minutes) continue;
    const PowerOperation operation = idle_operation(setting, *label);
    if (!may_apply(operation)) continue;
    // Worked example: the blank key reads as 10 minutes while 5 were published, so both copies
    // become 10 and the file is saved.
    published_.*setting.minutes = prefs_.*setting.minutes = *minutes;
    const auto failure = save_prefs();
    report(operation, failure ? PaneOutcome::failure(*failure) : PaneOutcome::success(idle_sentence(setting)));
  }
}

void PowerPane::apply_power_actions(orvo_doc::Document& document) {
  for (const auto& setting : kActionSettings) {
    const auto label = lib::read_text(document, object_, setting.key);
    if (!label) continue;
    // A label that names no action is skipped.
    const auto action = preference_action_from_label(*label);
    if (!action || *action == published_.*setting.action) continue;
    // Built through the entry's function, so its key matches the staged operation for the same
    // label.
    const PowerOperation operation = setting.operation(*label);
    if (!may_apply(operation)) continue;
    published_.*setting.action = prefs_.*setting.action = *action;
    const auto failure = save_prefs();
    report(operation, failure ? PaneOutcome::failure(*failure) : PaneOutcome::success(std::string(setting.sentence)));
  }
}

// The outcome of an operation that ended the pass not pending: success when its value is already
// in force, otherwise the reason the device checks give, or kNotCarriedOut.
PaneOutcome PowerPane::settled_outcome(const PowerOperation& operation) const {
  // Compares through published_, so an action just saved in this pass counts as already so.
  const auto action_already = [&](const ActionSetting& setting, std::string_view label) -> std::optional<std::string> {
    if (preference_action_from_label(label) == published_.*setting.action) return std::string(setting.sentence);
    return std::nullopt;
  };
  // Already so: the operation's normal sentence.
  const std::optional<std::string> already = std::visit(
      Overloaded{
          [&](const PowerOperation::SetChargeLimit& op) -> std::optional<std::string> {
            // Already in force only when the known cap equals the asked percent.
            if (facts_.charge_capability && facts_.charge_capability->current_percent == op.percent) {
              return cap_sentence(op.percent);
            }
            return std::nullopt;
          },
          [&](const PowerOperation::SetProfile& op) -> std::optional<std::string> {
            // Without the service, or its answer, nothing is known of the active profile, whatever
            // the page shows.
            if (facts_.profile_presence.missing() || !profile_known_) return std::nullopt;
            // Compared with the confirmed profile, not the label shown in the key.
            if (power_profile_from_label(op.profile) == published_profile_) return profile_sentence(op.profile);
            return std::nullopt;
          },
          [&](const PowerOperation::SetAutoSuspend& op) -> std::optional<std::string> {
            if (op.enabled == published_.auto_suspend) return std::string(kAutoSuspendSentence);
            return std::nullopt;
          },
          [&](const PowerOperation::SetBlankTimeout& op) -> std::optional<std::string> {
            const auto& setting = kIdleSettings[0];
            // The label is read as minutes, so any label giving the published minutes counts as
            // already so.
            if (idle_minutes_from_label(setting, op.label) == published_.*setting.minutes) return idle_sentence(setting);
            return std::nullopt;
          },
          [&](const PowerOperation::SetLockTimeout& op) -> std::optional<std::string> {
            const auto& setting = kIdleSettings[1];
            if (idle_minutes_from_label(setting, op.label) == published_.*setting.minutes) return idle_sentence(setting);
            return std::nullopt;
          },
          [&](const PowerOperation::SetSuspendTimeout& op) -> std::optional<std::string> {
            const auto& setting = suspend_setting_for(op.profile);
            if (idle_minutes_from_label(setting, op.label) == published_.*setting.minutes) return idle_sentence(setting);
            return std::nullopt;
          },
          [&](const PowerOperation::SetLidAction& op) { return action_already(kActionSettings[0], op.action); },
          [&](const PowerOperation::SetPowerKeyAction& op) { return action_already(kActionSettings[1], op.action); },
          [&](const PowerOperation::SetCriticalAction& op) { return action_already(kActionSettings[2], op.action); },
      },
      operation);
  if (already) return PaneOutcome::success(*already);
  // A profile change with the service missing fails with the service's sentence, before the device
  // checks run.
  if (std::holds_alternative<PowerOperation::SetProfile>(operation) && facts_.profile_presence.missing()) {
    return PaneOutcome::failure(facts_.profile_presence.sentence());
  }
  // Not carried out: the reason the runner's checks give for it, in their words.
  PaneDeviceProbe probe(facts_.charge_capability);
  // An error from the checks is their reason for refusing the operation, passed on as written.
  const auto checked = device_local::check_operation(operation, probe);
  if (!checked) return PaneOutcome::failure(checked.error());
  return PaneOutcome::failure(std::string(kNotCarriedOut));
}

// Settles the operation in hand at the end of a pass: still pending when its kind's call waits,
// otherwise finished with settled_outcome.
void PowerPane::settle_operation() {
  const auto* in_hand = operations_.in_hand();
  if (!in_hand) return;
  const auto* operation = std::get_if<PowerOperation>(&in_hand->operation());
  if (!operation) return;
  // A change of a kind whose call is in flight waits for its answer (and then, when it asks for
  // something else, for its own call); everything else is carried out within the pass.
  const bool pending = (std::holds_alternative<PowerOperation::SetProfile>(*operation) && profile_call_.waiting()) ||
                       (std::holds_alternative<PowerOperation::SetChargeLimit>(*operation) && charge_call_.waiting());
  operations_.settle(pending, settled_outcome(*operation));
}

// Builds the page from load() and attaches the shell's three cells: operation, status and parked
// operations.
std::unique_ptr<orvo_ui::Widget> power_pane(const panes::PaneInputs& inputs) {
  return std::make_unique<PowerPane>(PowerPane::load()
                                         .with_pane_operation(inputs.pane_operation)
                                         .with_operation_status(inputs.operation_status)
                                         .with_parked_operations(inputs.parked_operations));
}

}  // namespace settings::panes::power
