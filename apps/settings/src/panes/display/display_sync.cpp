// The Displays pane's pass: worker results, the snapshot watch, publication, the handed-over
// operation, and the four steps that carry out what the document asks (brightness, preferences,
// output staging, the display transaction), then the end of the operation in hand.
#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "lib/settings_document.h"
#include "orvo_log/log.h"
#include "orvo_runtime/overloaded.h"
#include "panes/display/display_pane.h"
#include "panes/display/display_staging.h"
#include "panes/document_controls.h"
#include "panes/platform_failure.h"

namespace settings::panes::display {

namespace {

using actions::DisplayOperation;
using orvo_runtime::Overloaded;
using orvo_doc::ScalarValue;
using State = hw::DisplayTransactionState;

// Used to refuse enabling automatic brightness when the probe reported no light sensor; see
// auto_brightness_refusal.
constexpr std::string_view kNoSensor = "Automatic brightness is unavailable because this device has no ambient-light sensor.";
// Reported when the brightness worker's channel is found disconnected or a send to it does not go
// through. In both cases the document goes back to the last shown level.
constexpr std::string_view kWorkerGone = "Brightness worker is unavailable; the display was not changed.";
// The log message for every failed preference save; the error text goes in the fields, not in this
// message.
constexpr std::string_view kPrefsWarning = "failed to persist display prefs";

// Every document write in this file ends here, at the root node, through lib::put_if_changed. Its
// result is dropped, so callers cannot tell whether a value was written.
void put(orvo_doc::Document& document, std::string_view key, ScalarValue value) {
  (void)lib::put_if_changed(document, orvo_doc::kRoot, key, std::move(value));
}
void put_bool(orvo_doc::Document& document, std::string_view key, bool value) { put(document, key, ScalarValue::boolean(value)); }
void put_text(orvo_doc::Document& document, std::string_view key, std::string_view value) {
  put(document, key, ScalarValue::str(std::string(value)));
}
// Brightness travels in the document as a fraction from 0 to 1, stored as f64. The worker and
// dispatcher take percent, and apply_brightness_change converts between the two.
void put_level(orvo_doc::Document& document, float level) { put(document, kBrightnessKey, ScalarValue::f64(level)); }

// The percent is rounded to the nearest whole number, with halves rounded away from zero. A level
// of 0.456 gives 45.6 and the sentence "Brightness set to 46%."
std::string brightness_sentence(float percent) { return fmt::format("Brightness set to {}%.", std::lround(percent)); }
std::string on_off(bool enabled) { return enabled ? "enabled" : "disabled"; }
std::string auto_brightness_sentence(bool enabled) { return fmt::format("Automatic brightness {}.", on_off(enabled)); }
std::string night_light_sentence(bool enabled) { return fmt::format("Night Light {}.", on_off(enabled)); }
std::string warmth_sentence(std::string_view label) { return fmt::format("Night Light warmth set to {}.", label); }
std::string scale_sentence(std::string_view label) { return fmt::format("Display scale set to {}.", label); }
std::string prefs_failure(std::string_view error) { return fmt::format("Display preference could not be saved: {}", error); }
void warn_prefs(std::string_view error) {
  orvo_log::warn(kPrefsWarning, {{"op", "display_prefs_save"}, {"error", std::string(error)}});
}

// Kept, Reverted and Rejected end a trial. Any other state, such as Requested, means the
// compositor has not finished with the transaction.
bool is_outcome(State state) { return state == State::Kept || state == State::Reverted || state == State::Rejected; }

// A whole sentence from a note that may already end with a full stop.
std::string note_sentence(std::string_view feature, std::string_view label, std::string note) {
  while (!note.empty() && note.back() == '.') note.pop_back();
  // Trailing full stops are stripped first so the sentence never ends with two. "HDR", "Monitor"
  // and "Not supported." give "HDR cannot be changed on Monitor: Not supported."
  return fmt::format("{} cannot be changed on {}: {}.", feature, label, note);
}

// Why an output request that staged nothing could not be carried out; none when the layout already
// has what it asks for.
std::optional<std::string> output_request_refusal(const DisplayOperation& operation, const std::vector<DisplayOutput>& outputs,
                                                  const hw::DisplayConfig& shown) {
  // A requires-expression picks out the alternatives that carry a connector field and yields a
  // pointer to it; every other alternative yields null. The pointer refers into operation, so it
  // is valid only while operation is.
  const std::string* connector = std::visit(
      [](const auto& op) -> const std::string* {
        if constexpr (requires { op.connector; }) {
          return &op.connector;
        } else {
          return nullptr;
        }
      },
      operation);
  // Operations without a connector (brightness, Night Light, Apply, Confirm, Revert and the like)
  // are never refused here. settle_operation gives them their own outcome.
  if (!connector) return std::nullopt;
  const auto found = std::find_if(outputs.begin(), outputs.end(), [&](const auto& o) { return o.connector == *connector; });
  // The connector is absent from the pane's list of outputs, so the message names the connector
  // itself, as there is no label to use.
  if (found == outputs.end()) return fmt::format("The display {} is not connected.", *connector);
  const DisplayOutput& output = *found;
  // An output that is listed but disconnected is refused by its label rather than by its
  // connector.
  if (!output.connected) return fmt::format("{} is not connected.", output.label);
  // The current setting is read from the shown configuration by the output's index in outputs. It
  // is compared with the request so that an operation already satisfied is not refused.
  const hw::OutputSettings entry = entry_or_default(shown, outputs, static_cast<std::size_t>(found - outputs.begin()));
  const auto no_mode = [&](const std::string& mode) { return fmt::format("{} does not offer the mode {}.", output.label, mode); };
  return std::visit(
      Overloaded{
          [&](const DisplayOperation::SetHdr& op) -> std::optional<std::string> {
            // Nothing is refused when the request matches the shown setting or HDR is usable on
            // this output. Otherwise the output's HDR note, or its capability flag, explains why.
            if (op.enabled == entry.hdr || output.hdr_usable()) return std::nullopt;
            return note_sentence("HDR", output.label, capability_note(output.hdr_note, output.hdr_capable));
          },
          [&](const DisplayOperation::SetVrr& op) -> std::optional<std::string> {
            if (op.enabled == entry.vrr || output.vrr_usable()) return std::nullopt;
            return note_sentence("Variable refresh rate", output.label, capability_note(output.vrr_note, output.vrr_capable));
          },
          [&](const DisplayOperation::SetOutputScale& op) -> std::optional<std::string> {
            // A label that scale_from_label can parse is not refused; only a label it rejects is
            // reported.
            if (scale_from_label(op.label)) return std::nullopt;
            return fmt::format("\"{}\" is not a display scale.", op.label);
          },
          [&](const DisplayOperation::SetModeLabel& op) -> std::optional<std::string> {
            // The mode is given as a label and is accepted when output_mode_for_label finds it
            // among the output's offered modes.
            if (output_mode_for_label(output.modes, op.label)) return std::nullopt;
            return no_mode(op.label);
          },
          [&](const DisplayOperation::SetMode& op) -> std::optional<std::string> {
            // SetMode names a mode by value, so it must compare equal to one of the output's
            // offered modes; the refusal shows that mode's label.
            if (std::find(output.modes.begin(), output.modes.end(), op.mode) != output.modes.end()) return std::nullopt;
            return no_mode(op.mode.label());
          },
          [&](const DisplayOperation::SetTransformLabel& op) -> std::optional<std::string> {
            if (orientation_from_label(op.label)) return std::nullopt;
            return fmt::format("\"{}\" is not a display orientation.", op.label);
          },
          [&](const DisplayOperation::SetPosition& op) -> std::optional<std::string> {
            // A position label is accepted when it is kAutomatic or has the form "<side> of
            // <name>" with name matching another output. For "Left of Desk", the prefix "Left of "
            // is stripped, leaving "Desk", which other->named must accept.
            if (op.label == kAutomatic) return std::nullopt;
            for (std::string_view side : {"Left", "Right", "Above", "Below"}) {
              const std::string prefix = fmt::format("{} of ", side);
              if (!op.label.starts_with(prefix)) continue;
              const std::string_view name = std::string_view(op.label).substr(prefix.size());
              for (const DisplayOutput* other : other_outputs(outputs, output.connector)) {
                if (other->named(name)) return std::nullopt;
              }
            }
            return fmt::format("\"{}\" does not place {} beside another connected display.", op.label, output.label);
          },
          [&](const DisplayOperation::SetPrimary& op) -> std::optional<std::string> {
            // The only refusal here is an attempt to take the primary role from the current
            // primary. Making a display primary, or unsetting one that is not primary, is already
            // satisfied.
            if (op.primary || !entry.primary) return std::nullopt;
            return fmt::format("{} stays the primary display until another display is made primary.", output.label);
          },
          [](const auto&) -> std::optional<std::string> { return std::nullopt; },
      },
      operation);
}

}  // namespace

// When the pane is not attached and holds its own document, it switches to the frame's document
// before the shared PaneGlue pass runs.
void DisplayPane::sync(orvo_ui::SyncContext& context) {
  if (!attached_ && own_document()) use_frame_document();
  PaneGlue::sync(context);
}

namespace {

// These five operations touch only brightness, automatic brightness, Night Light, its warmth and
// the scale preference. Every other operation edits the layout, and sync_pane checks the display
// service only for those.
bool changes_only_light(const DisplayOperation& operation) {
  return std::holds_alternative<DisplayOperation::SetBrightness>(operation) ||
         std::holds_alternative<DisplayOperation::SetAutoBrightness>(operation) ||
         std::holds_alternative<DisplayOperation::SetNightLight>(operation) ||
         std::holds_alternative<DisplayOperation::SetNightLightTemperature>(operation) ||
         std::holds_alternative<DisplayOperation::SetScale>(operation);
}

}  // namespace

// The order matters. Worker and probe replies are taken first so the brightness and capabilities
// used below are current. The snapshot watch may mark the document dirty so publish_all rewrites
// it in the same pass. The operation is taken only afterwards, so staging writes over freshly
// published values.
void DisplayPane::sync_pane(orvo_doc::Document* document, orvo_ui::SyncContext&) {
  if (!document) return;
  orvo_doc::Document& working = *document;
  take_brightness_result(working);
  take_probe_result(working);
  // The flag is cleared as it is read, so each reported change of the service triggers one re-read
  // here.
  if (service_changed_->exchange(false)) read_service_presence();
  watch_snapshot();
  if (document_dirty_) publish_all(working);
  // Only a DisplayOperation is taken from the queue, and it stays in hand until finish_operation
  // or settle ends it. unstaged_ marks that it has not yet been written into the document.
  if (operations_.take([](const panes::PaneOperation& operation) {
        return std::holds_alternative<DisplayOperation>(operation);
      })) {
    unstaged_ = true;
  }
  // What this machine can do (a light sensor, a backlight) is known once the probe has answered: an
  // operation taken before that waits in hand for it.
  if (unstaged_ && probing()) {
    // While the operation waits, a reporting pass still resets the document so it shows the pane's
    // state rather than leftover edits.
    if (reporting_) reset(working);
    return;
  }
  // The flag is cleared here, so each taken operation is checked and staged once, in the first
  // pass after probing ends.
  if (std::exchange(unstaged_, false)) {
    // in_hand is set because unstaged_ is raised only when take succeeded, and the predicate above
    // accepted only a DisplayOperation.
    const auto& operation = std::get<DisplayOperation>(operations_.in_hand()->operation());
    // The layout needs the display service; brightness, Night Light and the scale preference do not.
    // Whether it runs is read now, not taken from the page's last look.
    if (!changes_only_light(operation)) read_service_presence();
    // Refusals that depend on the hardware are checked before the service. A device with no
    // backlight is therefore told that, rather than being told the service is missing.
    if (auto refusal = rested_refusal(operation)) {
      finish_operation(PaneOutcome::failure(std::move(*refusal)));
    } else if (display_service_.missing() && !changes_only_light(operation)) {
      finish_operation(PaneOutcome::failure(display_service_.sentence()));
    } else {
      // Staging writes the request into the document as a control edit would, so the steps below
      // carry it out in this same pass.
      stage_operation(working, operation);
    }
  }
  // Reporting to the shell with nothing of ours in hand: the document shows the pane's state, and
  // only what the controls change directly (Night Light and its warmth) is carried out.
  const bool quiet = reporting_ && !operations_.in_hand();
  // The document is forced back to the pane's state first. reset leaves the Night Light keys
  // alone, which is why apply_light_preferences still acts on them below with changes_allowed
  // false.
  if (quiet) reset(working);
  if (!quiet) apply_brightness_change(working);
  apply_light_preferences(working, !quiet);
  if (!quiet) {
    stage_output_changes(working);
    step_display_transaction(working);
  } else if (awaiting_outcome_) {
    // A quiet pass takes no presses, but a transaction already asked for is still followed so its
    // verdict can end the operation.
    observe_transaction(working);
  }
  // Runs after every step, so an operation that none of them finished gets its default outcome in
  // this pass.
  settle_operation();
  follow_countdown();
}

// Turning automatic brightness off is never refused. Turning it on needs the light sensor first
// and then a backlight, so a device missing both gets the sensor sentence.
std::optional<std::string_view> DisplayPane::auto_brightness_refusal(bool enabled) const {
  if (!enabled) return std::nullopt;
  if (!sensor_) return kNoSensor;
  if (!backlight_) return kNoBacklightSentence;
  return std::nullopt;
}

std::optional<std::string> DisplayPane::rested_refusal(const DisplayOperation& operation) const {
  // Brightness needs a backlight, whatever value is asked for.
  if (!backlight_ && std::holds_alternative<DisplayOperation::SetBrightness>(operation)) {
    return std::string(kNoBacklightSentence);
  }
  // Without a backlight there is nothing for the light sensor to adjust. (A device without the
  // sensor is refused by the pass, in the sensor's own words.)
  if (const auto* automatic = std::get_if<DisplayOperation::SetAutoBrightness>(&operation); automatic && sensor_) {
    if (auto refusal = auto_brightness_refusal(automatic->enabled)) return std::string(*refusal);
  }
  const bool night_light = std::holds_alternative<DisplayOperation::SetNightLight>(operation) ||
                           std::holds_alternative<DisplayOperation::SetNightLightTemperature>(operation);
  // Night Light and its warmth are refused up front when the display service is missing.
  // changes_only_light would otherwise let them past the service check in sync_pane.
  if (night_light && display_service_.missing()) return std::string(kNightLightUnappliedSentence);
  return std::nullopt;
}

void DisplayPane::follow_countdown() {
  if (!shown_countdown_ || !transaction_) return;
  // The page shows the whole seconds left in the trial. It is rebuilt only when countdown_seconds
  // for the current deadline differs from the value last shown, not on every pass.
  if (countdown_seconds(transaction_->deadline_unix_ms, hw::unix_ms()) != *shown_countdown_) mark_structure_dirty();
}

// pending_ is 1 while one brightness request sent to the worker awaits its reply, and 0 otherwise.
// before_request_ holds the level shown before that request, so a failure can put the document
// back.
void DisplayPane::take_brightness_result(orvo_doc::Document& document) {
  if (!brightness_replies_) return;
  auto received = brightness_replies_->try_recv();
  if (auto* error = std::get_if<orvo_runtime::TryRecvError>(&received)) {
    // Empty means the worker has not answered yet; the channel is kept and polled again next pass.
    if (*error == orvo_runtime::TryRecvError::Empty) return;
    // The worker is gone: a request it took will never be answered.
    brightness_replies_.reset();
    // Only an outstanding request is failed and rolled back. With nothing pending, the loss of the
    // worker passes unreported.
    if (std::exchange(pending_, 0) == 1) {
      shown_brightness_ = before_request_;
      put_level(document, shown_brightness_);
      finish_operation(PaneOutcome::failure(std::string(kWorkerGone)));
    }
    return;
  }
  auto& reply = std::get<workers::BrightnessReply>(received);
  // A reply that arrives with nothing pending is dropped. pending_ is cleared either way.
  if (std::exchange(pending_, 0) != 1) return;
  if (reply) {
    shown_brightness_ = *reply;
    // The reply is the applied level as a fraction, so 0.5 is reported as 50%.
    finish_operation(PaneOutcome::success(brightness_sentence(*reply * 100.0f)));
    return;
  }
  // A failed reply restores both the pane's level and the document, then logs the requested level
  // together with the error.
  shown_brightness_ = before_request_;
  put_level(document, shown_brightness_);
  orvo_log::warn("display worker dispatch failed",
                 {{"op", "set_brightness"}, {"error", reply.error()}, {"requested", fmt::format("{}", requested_)}});
  finish_operation(PaneOutcome::failure(fmt::format("Brightness could not be changed: {}", reply.error())));
}

void DisplayPane::take_probe_result(orvo_doc::Document& document) {
  if (!probe_) return;
  auto received = probe_->try_recv();
  if (auto* error = std::get_if<orvo_runtime::TryRecvError>(&received)) {
    // Empty keeps the probe for the next pass. A disconnected probe is dropped without changing
    // sensor_, backlight_ or the levels.
    if (*error == orvo_runtime::TryRecvError::Disconnected) probe_.reset();
    return;
  }
  const ProbeResult result = std::get<ProbeResult>(received);
  sensor_ = result.sensor;
  backlight_ = result.backlight;
  // The probed level becomes both the baseline that publish_all writes and the level that
  // brightness requests are compared against.
  probed_brightness_ = shown_brightness_ = result.level;
  put_level(document, result.level);
  probe_.reset();
  // The page structure is rebuilt because auto_brightness_refusal and rested_refusal now read the
  // new sensor_ and backlight_.
  mark_structure_dirty();
}

void DisplayPane::watch_snapshot() {
  const auto now = services_.now();
  // Throttled: the presence check and the snapshot's file time are read at most once a second,
  // measured with services_.now().
  if (now - last_snapshot_check_ < std::chrono::seconds(1)) return;
  last_snapshot_check_ = now;
  read_service_presence();
  std::optional<std::filesystem::file_time_type> time;
  // An empty path or an unreadable file time leaves time empty. Going from a known time to none
  // also counts as a change and triggers a reload.
  if (auto path = services_.snapshot_path(); !path.empty()) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(path, error);
    if (!error) time = written;
  }
  if (time == snapshot_time_) return;
  snapshot_time_ = time;
  // The outputs and configuration are read again and the whole document is marked for
  // republishing. sync_pane calls publish_all right after this, in the same pass.
  reload_outputs_and_configuration();
  document_dirty_ = true;
  mark_structure_dirty();
}

void DisplayPane::publish_all(orvo_doc::Document& document) {
  // Publishes probed_brightness_, the level the probe reported, not shown_brightness_, which reset
  // writes instead.
  put_level(document, probed_brightness_);
  put_bool(document, kAutoBrightnessKey, prefs_.auto_brightness);
  put_bool(document, kNightLightKey, prefs_.night_light);
  put_text(document, kNightLightTemperatureKey, night_light_label(prefs_.night_light_temperature));
  put_text(document, kScaleKey, scale_label(prefs_.scale));
  // The three press keys are cleared so no Apply, Keep or Revert press survives a republish.
  for (auto key : {kApplyKey, kKeepKey, kRevertKey}) put_bool(document, key, false);
  publish_output_settings(document, shown_configuration());
  document_dirty_ = false;
  // published_ records the preferences the document now shows. reset and the preference saves keep
  // it in step with prefs_.
  published_ = prefs_;
}

void DisplayPane::publish_output_settings(orvo_doc::Document& document, const hw::DisplayConfig& config) {
  for (std::size_t i = 0; i < outputs_.size(); ++i) {
    const DisplayOutput& output = outputs_[i];
    const hw::OutputSettings entry = entry_or_default(config, outputs_, i);
    auto key = [&](std::string_view field) { return display_output_key(output.connector, field); };
    put_bool(document, key("enabled"), entry.enabled);
    put_bool(document, key("primary"), entry.primary);
    put_text(document, key("scale"), scale_label(entry.scale));
    // Position is always published as kAutomatic, whatever the entry holds.
    put_text(document, key("position"), kAutomatic);
    put_text(document, key("mirror"), mirror_text(outputs_, entry.mirror));
    // The configured mode is used first, then the output's current mode. With neither, the mode
    // key is left as it was.
    if (const auto& mode = entry.mode ? entry.mode : output.current_mode) put_text(document, key("mode"), mode->label());
    put_text(document, key("transform"), orientation_label(entry.transform));
    put_bool(document, key("hdr"), entry.hdr);
    put_bool(document, key("vrr"), entry.vrr);
    put_text(document, key("color_profile"), colour_profile_text(output, entry.color_profile));
  }
}

// Puts the output keys, brightness, automatic brightness, scale and press keys back to the pane's
// state, but not the Night Light keys. Only a new edit then differs from what the pane shows.
void DisplayPane::reset(orvo_doc::Document& document) {
  publish_output_settings(document, shown_configuration());
  put_level(document, shown_brightness_);
  put_bool(document, kAutoBrightnessKey, published_.auto_brightness);
  put_text(document, kScaleKey, scale_label(published_.scale));
  for (auto key : {kApplyKey, kKeepKey, kRevertKey}) put_bool(document, key, false);
}

void DisplayPane::stage_operation(orvo_doc::Document& document, const DisplayOperation& operation) {
  // reset runs first so the document holds exactly one request: the value this operation writes to
  // the key its control would have set. For Apply, Confirm and Revert, that value is a press.
  reset(document);
  auto output_key = [](const std::string& connector, std::string_view field) {
    return display_output_key(connector, field);
  };
  std::visit(
      Overloaded{
          [&](const DisplayOperation::SetBrightness& op) { put(document, kBrightnessKey, ScalarValue::f64(op.value)); },
          [&](const DisplayOperation::SetAutoBrightness& op) { put_bool(document, kAutoBrightnessKey, op.enabled); },
          [&](const DisplayOperation::SetNightLight& op) { put_bool(document, kNightLightKey, op.enabled); },
          [&](const DisplayOperation::SetNightLightTemperature& op) {
            put_text(document, kNightLightTemperatureKey, op.label);
          },
          [&](const DisplayOperation::SetScale& op) { put_text(document, kScaleKey, op.label); },
          [&](const DisplayOperation::SetPrimary& op) { put_bool(document, output_key(op.connector, "primary"), op.primary); },
          [&](const DisplayOperation::SetOutputScale& op) { put_text(document, output_key(op.connector, "scale"), op.label); },
          [&](const DisplayOperation::SetPosition& op) { put_text(document, output_key(op.connector, "position"), op.label); },
          [&](const DisplayOperation::SetMirror& op) { put_text(document, output_key(op.connector, "mirror"), op.label); },
          [&](const DisplayOperation::SetModeLabel& op) { put_text(document, output_key(op.connector, "mode"), op.label); },
          [&](const DisplayOperation::SetTransformLabel& op) {
            put_text(document, output_key(op.connector, "transform"), op.label);
          },
          [&](const DisplayOperation::SetColorProfileLabel& op) {
            put_text(document, output_key(op.connector, "color_profile"), op.label);
          },
          [&](const DisplayOperation::SetEnabled& op) { put_bool(document, output_key(op.connector, "enabled"), op.enabled); },
          [&](const DisplayOperation::SetMode& op) { put_text(document, output_key(op.connector, "mode"), op.mode.label()); },
          [&](const DisplayOperation::SetTransform& op) {
            put_text(document, output_key(op.connector, "transform"), orientation_label(op.transform));
          },
          [&](const DisplayOperation::SetHdr& op) { put_bool(document, output_key(op.connector, "hdr"), op.enabled); },
          [&](const DisplayOperation::SetVrr& op) { put_bool(document, output_key(op.connector, "vrr"), op.enabled); },
          [&](const DisplayOperation::SetColorProfile& op) {
            // A profile of none is shown as kSystemDefault. A named profile uses the output's
            // choice label when the connector is known and such a label exists; otherwise it uses
            // the profile name itself.
            std::string text(kSystemDefault);
            if (op.profile) {
              const DisplayOutput* output = find_output(outputs_, op.connector);
              text = (output ? colour_profile_choice_label(*output, *op.profile) : std::nullopt).value_or(*op.profile);
            }
            put_text(document, output_key(op.connector, "color_profile"), text);
          },
          [&](const DisplayOperation::Apply&) { put_bool(document, kApplyKey, true); },
          [&](const DisplayOperation::Confirm&) { put_bool(document, kKeepKey, true); },
          [&](const DisplayOperation::Revert&) { put_bool(document, kRevertKey, true); },
      },
      operation);
}

void DisplayPane::apply_brightness_change(orvo_doc::Document& document) {
  const auto value = lib::read_f64(document, orvo_doc::kRoot, kBrightnessKey);
  // No brightness key in the document means there is no request.
  if (!value) return;
  const auto requested = static_cast<float>(*value);
  // A request is sent only when none is outstanding and the value differs from the shown level by
  // more than 0.001. A difference of 0.0005 counts as no change.
  if (pending_ != 0 || std::fabs(requested - shown_brightness_) <= 0.001f) return;
  // Example: a requested 1.2 becomes level 1.0 and percent 100, and the document is rewritten to
  // 1.0.
  const float level = std::clamp(requested, 0.0f, 1.0f);
  const float percent = level * 100.0f;
  // The document holds what can be shown: a level out of range would be asked for again and again.
  if (level != requested) put_level(document, level);
  if (brightness_requests_) {
    // A falsy try_send result is taken as queued: the request becomes outstanding and
    // take_brightness_result finishes the operation later. Any other result is handled as the
    // worker being gone.
    if (!brightness_requests_->try_send(percent)) {
      pending_ = 1;
      before_request_ = shown_brightness_;
      requested_ = level;
      return;
    }
    // Writing shown_brightness_ back into the document stops the same value from being sent again
    // on the next pass.
    put_level(document, shown_brightness_);
    finish_operation(PaneOutcome::failure(std::string(kWorkerGone)));
    return;
  }
  // Without a worker channel, the dispatcher is called directly and the result is known at once.
  if (auto set = services_.dispatcher->set_brightness(percent); !set) {
    put_level(document, shown_brightness_);
    orvo_log::warn("display pane dispatch failed", {{"op", "set_brightness"}, {"error", set.error().text}});
    finish_operation(PaneOutcome::failure(fmt::format("Brightness could not be changed: {}", set.error().text)));
    return;
  }
  shown_brightness_ = level;
  finish_operation(PaneOutcome::success(brightness_sentence(percent)));
}

void DisplayPane::apply_light_preferences(orvo_doc::Document& document, bool changes_allowed) {
  const auto root = orvo_doc::kRoot;
  // changes_allowed is false in a quiet reporting pass. Automatic brightness and scale are then
  // not applied, while Night Light and its warmth, which reset does not touch, still are.
  if (changes_allowed) {
    if (auto wanted = lib::read_bool(document, root, kAutoBrightnessKey); wanted && *wanted != prefs_.auto_brightness) {
      // A refused enable is written back as false in the document, so the refusal is not reached
      // again on the next pass.
      if (auto refusal = auto_brightness_refusal(*wanted)) {
        put_bool(document, kAutoBrightnessKey, false);
        finish_operation(PaneOutcome::failure(std::string(*refusal)));
      } else if (auto saved = save_prefs([&](auto& prefs) { prefs.auto_brightness = *wanted; }); saved) {
        // prefs_ and published_ change only after the save succeeds. On failure, the document is
        // put back to the current preference.
        prefs_.auto_brightness = published_.auto_brightness = *wanted;
        finish_operation(PaneOutcome::success(auto_brightness_sentence(*wanted)));
      } else {
        warn_prefs(saved.error());
        put_bool(document, kAutoBrightnessKey, prefs_.auto_brightness);
        finish_operation(PaneOutcome::failure(prefs_failure(saved.error())));
      }
    }
  }
  if (auto wanted = lib::read_bool(document, root, kNightLightKey); wanted && *wanted != prefs_.night_light) {
    // The new value goes into prefs_ and published_ before saving, and the document is not
    // rewritten when the save fails.
    prefs_.night_light = published_.night_light = *wanted;
    if (auto saved = save_prefs([&](auto& prefs) { prefs.night_light = *wanted; }); saved) {
      finish_operation(PaneOutcome::success(night_light_sentence(*wanted)));
    } else {
      warn_prefs(saved.error());
      finish_operation(PaneOutcome::failure(prefs_failure(saved.error())));
    }
  }
  if (auto label = lib::read_string(document, root, kNightLightTemperatureKey)) {
    // A label that night_light_from_label does not know is ignored here. settle_operation reports
    // it when it came from an operation.
    if (auto kelvin = night_light_from_label(*label); kelvin && *kelvin != prefs_.night_light_temperature) {
      prefs_.night_light_temperature = published_.night_light_temperature = *kelvin;
      if (auto saved = save_prefs([&](auto& prefs) { prefs.night_light_temperature = *kelvin; }); saved) {
        finish_operation(PaneOutcome::success(warmth_sentence(*label)));
      } else {
        warn_prefs(saved.error());
        finish_operation(PaneOutcome::failure(prefs_failure(saved.error())));
      }
    }
  }
  if (!changes_allowed) return;
  auto label = lib::read_string(document, root, kScaleKey);
  if (!label) return;
  auto scale = scale_from_label(*label);
  // Scales equal within double epsilon count as unchanged, so a label that parses to the current
  // scale saves nothing.
  if (!scale || std::fabs(*scale - prefs_.scale) <= std::numeric_limits<double>::epsilon()) return;
  if (auto saved = save_prefs([&](auto& prefs) { prefs.scale = *scale; }); saved) {
    prefs_.scale = published_.scale = *scale;
    finish_operation(PaneOutcome::success(scale_sentence(*label)));
  } else {
    warn_prefs(saved.error());
    put_text(document, kScaleKey, scale_label(prefs_.scale));
    finish_operation(PaneOutcome::failure(prefs_failure(saved.error())));
  }
}

void DisplayPane::stage_output_changes(orvo_doc::Document& document) {
  const auto root = orvo_doc::kRoot;
  // Every output's fields are read back from the document, with missing keys left empty. They go
  // into edits keyed by connector, for stage_layout to compare with the shown configuration.
  std::map<std::string, OutputEdits> edits;
  for (const auto& output : outputs_) {
    auto key = [&](std::string_view field) { return display_output_key(output.connector, field); };
    OutputEdits& edit = edits[output.connector];
    edit.enabled = lib::read_bool(document, root, key("enabled"));
    edit.primary = lib::read_bool(document, root, key("primary"));
    edit.scale = lib::read_string(document, root, key("scale"));
    edit.mode = lib::read_string(document, root, key("mode"));
    edit.transform = lib::read_string(document, root, key("transform"));
    edit.hdr = lib::read_bool(document, root, key("hdr"));
    edit.vrr = lib::read_bool(document, root, key("vrr"));
    edit.color_profile = lib::read_string(document, root, key("color_profile"));
    edit.mirror = lib::read_string(document, root, key("mirror"));
    edit.position = lib::read_string(document, root, key("position"));
  }
  StagedLayout layout = stage_layout(shown_configuration(), outputs_, edits);
  // There is neither a live nor a staged configuration. A change is refused with the read error,
  // and an unchanged document is left as it is.
  if (!live_ && !staged_) {
    // A configuration that cannot be read is not replaced by one built from defaults.
    if (layout.changed) {
      finish_operation(PaneOutcome::failure(fmt::format("Display configuration could not be read: {}", config_error_)));
    }
    return;
  }
  // When the layout settles on a primary, every output's primary key is rewritten so that only
  // that connector reads true.
  if (layout.primary) {
    for (const auto& output : outputs_) {
      put_bool(document, display_output_key(output.connector, "primary"), output.connector == *layout.primary);
    }
  }
  if (!layout.changed) return;
  // An invalid layout is logged and refused, and staged_ keeps whatever was staged before.
  if (layout.invalid) {
    orvo_log::warn("rejected invalid display configuration", {{"error", hw::debug_string(*layout.invalid)}});
    finish_operation(PaneOutcome::failure(
        fmt::format("This display layout cannot be used: {}", validation_reason(*layout.invalid, outputs_))));
    return;
  }
  // The new working layout replaces any earlier staging. step_display_transaction sends staged_ to
  // the service only on an Apply press.
  staged_ = std::move(layout.working);
  mark_structure_dirty();
  finish_operation(PaneOutcome::success(std::string(kStagedSentence)));
}

void DisplayPane::step_display_transaction(orvo_doc::Document& document) {
  const auto root = orvo_doc::kRoot;
  // Apply needs a staged layout. A successful request records the transaction and starts waiting
  // for the compositor's verdict through await_verdict.
  if (take_press(document, root, kApplyKey)) {
    if (!staged_) {
      finish_operation(PaneOutcome::failure("There are no staged display changes to apply."));
    } else if (auto requested = services_.request_transaction(*staged_); !requested) {
      orvo_log::warn("failed to stage display configuration", {{"error", requested.error()}});
      finish_operation(PaneOutcome::failure(transaction_failure("Display configuration could not be staged", requested.error())));
    } else {
      transaction_ = *requested;
      awaiting_outcome_ = true;
      mark_structure_dirty();
      await_verdict(DisplayDecisionKind::Apply, *requested);
    }
  }
  // Keep and Revert differ only in these fields, so one loop handles both presses.
  struct Decision {
    DisplayDecisionKind kind;
    std::string_view key;
    // request refers to a std::function held in services_, so each Decision is valid only while
    // services_ is.
    const std::function<std::expected<void, std::string>(const hw::DisplayTransaction&)>& request;
    std::string_view none;
    std::string_view warning;
    std::string_view failure;
  };
  const Decision decisions[] = {
      {DisplayDecisionKind::Keep, kKeepKey, services_.request_confirmation, "There is no display transaction to keep.",
       "failed to confirm display configuration", "Display configuration could not be kept"},
      {DisplayDecisionKind::Revert, kRevertKey, services_.request_revert, "There is no display transaction to revert.",
       "failed to revert display configuration", "Display configuration could not be reverted"},
  };
  for (const Decision& decision : decisions) {
    if (!take_press(document, root, decision.key)) continue;
    // The transaction is loaded from the service at the time of the press, not taken from
    // transaction_. A decision therefore targets the transaction the service holds now.
    auto loaded = services_.load_transaction();
    if (!loaded) {
      orvo_log::warn(decision.warning, {{"error", loaded.error()}});
      finish_operation(PaneOutcome::failure(transaction_failure(decision.failure, loaded.error())));
    } else if (!*loaded) {
      finish_operation(PaneOutcome::failure(std::string(decision.none)));
    } else if (auto asked = decision.request(**loaded); !asked) {
      orvo_log::warn(decision.warning, {{"error", asked.error()}});
      finish_operation(PaneOutcome::failure(transaction_failure(decision.failure, asked.error())));
    } else {
      awaiting_outcome_ = true;
      await_verdict(decision.kind, **loaded);
    }
  }
  // Runs whether or not anything was pressed, so state changes and timeouts are noticed on every
  // non-quiet pass.
  observe_transaction(document);
}

std::string DisplayPane::transaction_failure(std::string_view what, std::string_view error) {
  // A request the display service was not there to take says that, as the page's caption does.
  read_service_presence();
  if (display_service_.missing()) return display_service_.sentence();
  return failure_sentence(what, error);
}

void DisplayPane::observe_transaction(orvo_doc::Document& document) {
  auto loaded = services_.load_transaction();
  if (!loaded || !*loaded) {
    // Nothing to wait for until the pane asks for a transaction.
    if (loaded && !verdict_) awaiting_outcome_ = false;
    conclude_verdict(loaded);
    return;
  }
  const hw::DisplayTransaction& transaction = **loaded;
  // A transaction that has not reached an outcome keeps the pane waiting, even one the pane did
  // not request itself.
  if (!is_outcome(transaction.state)) awaiting_outcome_ = true;
  const std::pair seen{transaction.id, transaction.state};
  // Only a new id, or a new state for the same id, updates transaction_ and redraws.
  if (last_transaction_ != seen) {
    last_transaction_ = seen;
    transaction_ = transaction;
    mark_structure_dirty();
    // On an outcome, the live configuration is reloaded and staging is dropped, so the output keys
    // show the configuration read back after the outcome.
    if (is_outcome(transaction.state)) {
      awaiting_outcome_ = false;
      load_live_configuration();
      staged_.reset();
      publish_output_settings(document, shown_configuration());
    }
  }
  conclude_verdict(loaded);
}

void DisplayPane::await_verdict(DisplayDecisionKind kind, const hw::DisplayTransaction& transaction) {
  // A decision waits for the trial's own deadline (the compositor restores the layout then), a new
  // request as long as a trial lasts.
  std::chrono::milliseconds wait{hw::kDisplayTrialMs};
  // Example: a Keep pressed with 4000 ms left waits 4000 ms plus kVerdictGrace. A deadline that
  // has already passed gives zero, leaving only the grace.
  if (kind != DisplayDecisionKind::Apply && transaction.deadline_unix_ms) {
    const std::uint64_t now = hw::unix_ms();
    wait = std::chrono::milliseconds(*transaction.deadline_unix_ms > now ? *transaction.deadline_unix_ms - now : 0);
  }
  verdict_ = AwaitedVerdict{kind, transaction.id, services_.now() + wait + kVerdictGrace};
}

void DisplayPane::conclude_verdict(const std::expected<std::optional<hw::DisplayTransaction>, std::string>& loaded) {
  if (!verdict_) return;
  std::optional<PaneOutcome> outcome;
  // A failed load and an absent transaction both leave transaction null, so only the timeout below
  // can conclude.
  const hw::DisplayTransaction* transaction = loaded && *loaded ? &**loaded : nullptr;
  if (transaction && transaction->id == verdict_->transaction_id) {
    const auto rejected = [&] {
      return PaneOutcome::failure(transaction->message.value_or("Display configuration was rejected."));
    };
    switch (verdict_->kind) {
      // For Apply, any state past Requested counts as taken up. A Kept or Reverted that arrives
      // before the pane saw the trial still reports kTestingSentence.
      case DisplayDecisionKind::Apply:
        if (transaction->state == State::Rejected) {
          outcome = rejected();
        } else if (transaction->state != State::Requested) {
          outcome = PaneOutcome::success(std::string(kTestingSentence));
        }
        break;
      // For Keep and Revert, a state that is not one of the three outcomes leaves outcome empty
      // and the verdict waiting.
      case DisplayDecisionKind::Keep:
        if (transaction->state == State::Kept) {
          outcome = PaneOutcome::success("Display changes kept.");
        } else if (transaction->state == State::Reverted) {
          outcome = PaneOutcome::failure(
              "Display configuration could not be kept: the trial ended and the previous layout was restored.");
        } else if (transaction->state == State::Rejected) {
          outcome = rejected();
        }
        break;
      case DisplayDecisionKind::Revert:
        if (transaction->state == State::Reverted) {
          outcome = PaneOutcome::success("Display changes reverted.");
        } else if (transaction->state == State::Kept) {
          outcome = PaneOutcome::failure("Display configuration could not be reverted: the compositor kept it.");
        } else if (transaction->state == State::Rejected) {
          outcome = rejected();
        }
        break;
    }
  } else if (transaction && transaction->id > verdict_->transaction_id) {
    outcome = PaneOutcome::failure("A newer display change replaced this one before the compositor answered.");
  }
  // The deadline is checked only when no state answered, so a late but matching answer still wins.
  if (!outcome && services_.now() >= verdict_->until) {
    outcome = PaneOutcome::failure(verdict_->kind == DisplayDecisionKind::Apply
                                       ? "The compositor did not take up the display change in time."
                                       : "The compositor did not confirm the decision in time; the display layout is not known.");
  }
  if (!outcome) return;
  verdict_.reset();
  finish_operation(std::move(*outcome));
}

void DisplayPane::finish_operation(PaneOutcome outcome) { operations_.finish(std::move(outcome)); }

void DisplayPane::settle_operation() {
  const auto* in_hand = operations_.in_hand();
  if (!in_hand) {
    // With no operation in hand, any awaited verdict is dropped because there is nothing left for
    // it to finish.
    verdict_.reset();
    return;
  }
  const auto* operation = std::get_if<DisplayOperation>(&in_hand->operation());
  if (!operation) return;
  // A verdict still awaited, or an outstanding brightness request for a SetBrightness, leaves the
  // operation in hand for a later pass.
  const bool pending = verdict_.has_value() ||
                       (pending_ != 0 && std::holds_alternative<DisplayOperation::SetBrightness>(*operation));
  if (pending) return;
  if (auto refusal = output_request_refusal(*operation, outputs_, shown_configuration())) {
    operations_.finish(PaneOutcome::failure(std::move(*refusal)));
    return;
  }
  // Nothing in the pass changed anything for it: the display is already as asked, or it cannot be.
  const PaneOutcome settled = std::visit(
      Overloaded{
          [](const DisplayOperation::SetBrightness& op) {
            // This clamps the same way as apply_brightness_change: 0.456 is reported as 46% and
            // 1.3 as 100%.
            return PaneOutcome::success(brightness_sentence(std::clamp(static_cast<float>(op.value), 0.0f, 1.0f) * 100.0f));
          },
          [](const DisplayOperation::SetAutoBrightness& op) {
            return PaneOutcome::success(auto_brightness_sentence(op.enabled));
          },
          [](const DisplayOperation::SetNightLight& op) { return PaneOutcome::success(night_light_sentence(op.enabled)); },
          [](const DisplayOperation::SetNightLightTemperature& op) {
            // Warmth and scale labels are checked again here, so a label the pass ignored as
            // unknown ends as a failure naming it.
            return night_light_from_label(op.label)
                       ? PaneOutcome::success(warmth_sentence(op.label))
                       : PaneOutcome::failure(fmt::format("\"{}\" is not a Night Light warmth.", op.label));
          },
          [](const DisplayOperation::SetScale& op) {
            return scale_from_label(op.label) ? PaneOutcome::success(scale_sentence(op.label))
                                              : PaneOutcome::failure(fmt::format("\"{}\" is not a display scale.", op.label));
          },
          [](const DisplayOperation::Apply&) { return PaneOutcome::failure("There are no staged display changes to apply."); },
          [](const DisplayOperation::Confirm&) { return PaneOutcome::failure("There is no display transaction to keep."); },
          [](const DisplayOperation::Revert&) { return PaneOutcome::failure("There is no display transaction to revert."); },
          [](const auto&) { return PaneOutcome::success(std::string(kUnchangedLayoutSentence)); },
      },
      *operation);
  operations_.settle(pending, settled);
}

}  // namespace settings::panes::display
