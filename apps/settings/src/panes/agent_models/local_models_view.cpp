/*
 * Builds the agent models settings page from scratch out of the pane's current state on each call,
 * as a vertical stack of cards. A private PageBuilder holds references to the pane, which it reads
 * for load state, service availability, the snapshot and requests in progress, and to the document
 * controls, through which every live button is made so that a press is recorded under a key. The
 * page branches early: before the device has been read it shows only a reading notice, and without
 * the model service it shows an unavailable notice; otherwise it adds the status, accelerator,
 * recommendation and per-model cards. The privacy card always opens the page and the providers
 * card always closes it.
 */
#include "panes/agent_models/local_models_view.h"

#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "orvo_runtime/overloaded.h"
#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/progress_bar.h"
#include "orvo_ui/widgets/row.h"
#include "orvo_ui/widgets/spacer.h"
#include "orvo_ui/widgets/text.h"
#include "panes/agent_models/agent_models_pane.h"
#include "panes/agent_models/providers_view.h"
#include "widget_support/layout_helpers.h"

namespace settings::panes::agent_models {
namespace {

using namespace settings::widget_support;
using orvo_runtime::Overloaded;
using orvo_ui::Button;

// Space handed to answered_controls between neighbouring buttons of one row.
constexpr float kButtonGap = 8;

// Small 12-size text set beside a card's title; the cards use it for their state or fit label.
WidgetBox accessory(std::string_view text) { return std::make_unique<orvo_ui::Text>(orvo_ui::Text(std::string(text)).with_size(12)); }

// The buttons side by side, then the question or answer of the last one pressed on their line.
WidgetBox button_row(std::vector<Button> buttons, std::string_view answer = {}) {
  // The buttons arrive by value, so moving each one into its own box consumes only this function's
  // copies.
  std::vector<WidgetBox> controls;
  for (auto& button : buttons) controls.push_back(std::make_unique<Button>(std::move(button)));
  // With the default empty answer, the row carries only its buttons.
  return answered_controls(std::move(controls), answer, kButtonGap);
}

// The bar is taken by value and moved through with_label, so callers can pass a freshly built
// determinate or indeterminate bar.
WidgetBox bar(orvo_ui::ProgressBar bar, std::string label) {
  return std::make_unique<orvo_ui::ProgressBar>(std::move(bar).with_label(std::move(label)));
}

// For values the hardware report already gives in whole GiB, e.g. 16 becomes "16 GiB"; byte counts
// go through services::format_gib instead.
std::string gib(std::uint16_t value) { return fmt::format("{} GiB", value); }

class PageBuilder {
 public:
  // Only references are kept, so a builder must not outlive its pane and controls;
  // local_models_view makes a temporary one and calls page once.
  PageBuilder(AgentModelsPane& pane, DocumentControls& controls) : pane_(pane), controls_(controls) {}

  // Every card is built anew from the pane on each call; nothing is kept between calls.
  WidgetBox page() {
    std::vector<WidgetBox> cards;
    cards.push_back(privacy_card());
    // Returning here keeps the verdict, recommendation and model cards off the page until the pane
    // has loaded.
    if (!pane_.loaded()) {
      // Nothing of the device is known yet: no verdict and no list that would look final.
      std::vector<WidgetBox> lines;
      lines.push_back(caption_text("Reading local models…"));
      // A status message the pane already holds, such as the outcome of this first read, is shown
      // under the reading notice.
      if (pane_.status_message()) lines.push_back(caption_text(*pane_.status_message()));
      cards.push_back(titled_card("Local models", section_stack(std::move(lines))));
      cards.push_back(providers_view(pane_));
      return page_stack(std::move(cards));
    }
    // Without the service only the explanation and the providers card are shown; the snapshot is
    // not consulted.
    if (!pane_.service_available()) {
      std::vector<WidgetBox> lines;
      lines.push_back(caption_text("Install or start orvo-model-manager to inspect hardware, install models, or manage "
                                   "local model lifecycle. Existing hosted providers remain available below."));
      // A later outcome (a failed refresh) would otherwise go unseen.
      if (pane_.status_message() && !pane_.status_is_opening_notice()) {
        // Shown only when the message is something other than the opening notice, so that notice
        // is not repeated under the explanation.
        lines.push_back(caption_text(*pane_.status_message()));
      }
      cards.push_back(titled_card("Local model service unavailable", section_stack(std::move(lines))));
      cards.push_back(providers_view(pane_));
      return page_stack(std::move(cards));
    }
    // Read only after both checks above have passed.
    const services::LocalModelSnapshot& snapshot = pane_.snapshot();
    // A removal's question stands on its model's card, beside its Cancel: a card opened above the
    // models would push them all down under the pointer.
    if (pane_.status_message() && !pane_.removal_question()) {
      // Any other status message gets a card of its own above the accelerator and recommendation
      // cards.
      cards.push_back(titled_card("Local model service", caption_text(*pane_.status_message())));
    }
    // The accelerator card appears only when the snapshot reports an accelerator setup.
    if (snapshot.accelerator_setup) cards.push_back(accelerator_card(*snapshot.accelerator_setup));
    cards.push_back(recommendation_card(snapshot));
    // Copied once, so the loop and the emptiness check see the same list; each entry points at its
    // model and, when the model was removed here, at its rested state (otherwise null).
    const std::vector<AgentModelsPane::ShownModel> models = pane_.shown_models();
    for (const auto& shown : models) cards.push_back(model_card(*shown.model, shown.rested));
    // With no model cards, a placeholder card stands in their place.
    if (models.empty()) {
      cards.push_back(titled_card("Models on this device",
                                  caption_text("No local models are installed. Setup shows the download, storage, "
                                               "source, revision, and license before anything changes.")));
    }
    cards.push_back(providers_view(pane_));
    return page_stack(std::move(cards));
  }

 private:
  // Every live button goes through here so its press is written under the given key; the disabled
  // buttons built directly with Button further down record nothing.
  Button press(std::string id, std::string label, std::string_view key) {
    return controls_.press_button(std::move(id), std::move(label), key);
  }

  // Fixed text that does not depend on the pane's state.
  WidgetBox privacy_card() {
    std::vector<WidgetBox> rows;
    rows.push_back(caption_text("Models configured here supply inference only. They do not grant an agent access to a "
                                "workspace, app, file, message, or device."));
    rows.push_back(value_row("Local inference", "Loopback-only Orvo model gateway"));
    rows.push_back(value_row("Downloads", "Explicit, pinned, and visible here"));
    return titled_card("Private by design", section_stack(std::move(rows)));
  }

  // Visits the setup status; each branch appends its own rows and returns the label shown beside
  // the card's title.
  WidgetBox accelerator_card(const services::AcceleratorSetup& setup) {
    std::vector<WidgetBox> rows;
    rows.push_back(value_row("Signed hardware match", setup.boot_pack_id));
    // While accelerator work runs, both setup and retry are disabled so a second request cannot be
    // pressed.
    const bool busy = pane_.accelerator_working();
    // Setup and retry write the same key, kAcceleratorSetupKey, and differ only in control id and
    // label.
    const auto setup_button = [&](std::string id, std::string label) {
      std::vector<Button> buttons;
      buttons.push_back(press(std::move(id), std::move(label), kAcceleratorSetupKey).enabled(!busy));
      return button_row(std::move(buttons));
    };
    // Each branch returns a string literal, so the string_view stays valid after the visit.
    const std::string_view state = std::visit(
        Overloaded{
            [&](const services::accelerator::Available&) {
              rows.push_back(caption_text("Orvo found a signed accelerator stack matched to this device. Setup stages "
                                          "a new immutable system image; it does not install a driver into the "
                                          "running system."));
              rows.push_back(setup_button("agent-models-accelerator-setup", "Set up accelerator"));
              return std::string_view("Ready to set up");
            },
            [&](const services::accelerator::Queued&) {
              // No fraction is reported while queued or staging, so both states use an
              // indeterminate bar.
              rows.push_back(bar(orvo_ui::ProgressBar::indeterminate(), "Preparing accelerator support"));
              rows.push_back(caption_text("The request is queued. You can leave Settings while Orvo verifies and "
                                          "stages the signed system image."));
              return std::string_view("Queued");
            },
            [&](const services::accelerator::Staging&) {
              rows.push_back(bar(orvo_ui::ProgressBar::indeterminate(), "Staging accelerator support"));
              rows.push_back(caption_text("Orvo is building the next boot deployment. The current desktop keeps "
                                          "running normally."));
              return std::string_view("Staging");
            },
            [&](const services::accelerator::RestartRequired&) {
              // This branch and the Active one offer no button: there is nothing left to request.
              rows.push_back(caption_text("Accelerator support is ready for the next boot. Restart from the system "
                                          "power menu when convenient; Orvo will verify the booted deployment before "
                                          "calling it active."));
              return std::string_view("Restart required");
            },
            [&](const services::accelerator::Active&) {
              rows.push_back(
                  caption_text("The signed accelerator stack is active and local model setup can use it."));
              return std::string_view("Active");
            },
            [&](const services::accelerator::Error& error) {
              // The service's own message comes first, then the fixed explanation of what Retry
              // does.
              rows.push_back(caption_text(error.message));
              rows.push_back(caption_text("Nothing was installed into the running system. Retry rechecks this device "
                                          "against the signed hardware policy."));
              rows.push_back(setup_button("agent-models-accelerator-retry", "Retry accelerator setup"));
              return std::string_view("Needs attention");
            },
        },
        setup.status);
    // The visit has already filled rows, so the accessory label and the rows match the same
    // status.
    return titled_card_with_accessory("Accelerator support", accessory(state), section_stack(std::move(rows)));
  }

  // Shows the device's hardware verdict, then either a disabled placeholder, the setup button, or
  // the install confirmation for the recommended package.
  WidgetBox recommendation_card(const services::LocalModelSnapshot& snapshot) {
    const services::HardwareRecommendation& hardware = snapshot.hardware;
    std::vector<WidgetBox> rows;
    rows.push_back(value_row("Hardware fit", fit_label(hardware.fit)));
    rows.push_back(value_row("System memory", gib(hardware.memory_gib)));
    rows.push_back(value_row("Accelerator", hardware.accelerator));
    // Optional readings are left out entirely when the report has no value for them.
    if (hardware.accelerator_memory_gib) rows.push_back(value_row("Accelerator memory", gib(*hardware.accelerator_memory_gib)));
    if (hardware.free_storage_gib) rows.push_back(value_row("Storage available", gib(*hardware.free_storage_gib)));
    rows.push_back(caption_text(hardware.reason));

    // Without a recommended package the card ends here with a disabled button that has no key.
    if (!snapshot.recommendation) {
      rows.push_back(value_row("Recommended model", "Waiting for signed model catalog"));
      rows.push_back(caption_text("Setup stays disabled until the local model service reports a verified, immutable "
                                  "model release."));
      std::vector<Button> buttons;
      buttons.push_back(Button("agent-models-setup-unavailable", "Set up unavailable").enabled(false));
      rows.push_back(button_row(std::move(buttons)));
      return titled_card_with_accessory("Recommended for this device", accessory("Service unavailable"),
                                        section_stack(std::move(rows)));
    }

    const services::LocalModelPackage& recommended = *snapshot.recommendation;
    rows.push_back(value_row("Recommended model", recommended.name));
    rows.push_back(caption_text(recommended.description));
    std::vector<Button> buttons;
    // When the pane holds a pending install for this very package, the card turns into the
    // confirmation step with every disclosure; otherwise it shows the single setup button.
    if (pane_.pending_install() == recommended.id) {
      rows.push_back(value_row("Download", services::format_gib(recommended.download_bytes)));
      rows.push_back(value_row("Storage after install", services::format_gib(recommended.installed_bytes)));
      rows.push_back(value_row("Source", recommended.source));
      rows.push_back(value_row("Pinned revision", recommended.revision));
      rows.push_back(value_row("License", recommended.license));
      rows.push_back(caption_text(fmt::format("By continuing, you accept the model license at {}. Orvo downloads the "
                                              "pinned snapshot once and keeps inference on this device.",
                                              recommended.license_url)));
      // Confirm is disabled while this package is shown as working; Cancel stays enabled so the
      // step can always be left.
      buttons.push_back(press("agent-models-confirm-install", "Accept license & download", kConfirmKey)
                            .enabled(!pane_.shows_working(recommended.id)));
      buttons.push_back(press("agent-models-cancel-install", "Cancel", kCancelKey));
    } else {
      const auto& setup = snapshot.accelerator_setup;
      // Ready when the snapshot reports no accelerator setup at all, or the setup is Active; e.g.
      // a Staging status gives false and disables setup.
      const bool accelerator_ready = !setup || std::holds_alternative<services::accelerator::Active>(setup->status);
      // A Tight fit still allows setup; only Unsupported, an unready accelerator or work already
      // under way disables it.
      const bool enabled =
          hardware.fit != services::HardwareFit::Unsupported && accelerator_ready && !pane_.shows_working(recommended.id);
      buttons.push_back(press("agent-models-setup-local", "Set up on this device", kSetupKey).enabled(enabled));
    }
    rows.push_back(button_row(std::move(buttons)));
    return titled_card_with_accessory("Recommended for this device", accessory(fit_label(hardware.fit)),
                                      section_stack(std::move(rows)));
  }

  // `rested`: the person removed the model here; its card keeps its place and says so, its buttons
  // rested (the focus stays on the one used).
  WidgetBox model_card(const services::InstalledLocalModel& model, const AgentModelsPane::RestedModel* rested) {
    // A rested card keeps the package's storage and license rows so its layout stays as it was.
    const services::LocalModelPackage& package = model.package;
    // A rested model shows "Removed" regardless of the phase it was in.
    const std::string_view status = rested ? std::string_view("Removed") : phase_status_label(model.phase);
    std::vector<WidgetBox> rows;
    rows.push_back(value_row("Status", status));
    rows.push_back(value_row("Storage", services::format_gib(package.installed_bytes)));
    rows.push_back(value_row("License", package.license));
    if (rested) {
      // About as long as a ready model's line, which it takes the place of.
      rows.push_back(caption_text(fmt::format(
          "Removed {}: its local snapshot was deleted from this device, and agents can no longer use it here.",
          package.name)));
    } else {
      phase_lines(model, rows);
    }
    // Phases with no actions get no button row; a rested model gets the disabled copies of its
    // buttons instead of live ones.
    if (const auto actions = phase_actions(model.phase); !actions.empty()) {
      rows.push_back(rested ? rested_buttons(model, actions, rested->asked) : model_buttons(model, actions));
    }
    return titled_card_with_accessory(package.name, accessory(status), section_stack(std::move(rows)));
  }

  // Appends the phase-specific lines under the common rows; each alternative adds its own progress
  // or explanation.
  void phase_lines(const services::InstalledLocalModel& model, std::vector<WidgetBox>& rows) {
    const services::LocalModelPackage& package = model.package;
    std::visit(Overloaded{
                   [&](const services::phase::Downloading& downloading) {
                     // A download with unknown progress shows an empty bar rather than an
                     // indeterminate one, unlike installing below.
                     rows.push_back(bar(orvo_ui::ProgressBar(phase_progress(model.phase).value_or(0.0F)),
                                        fmt::format("Downloading {}", package.name)));
                     rows.push_back(caption_text(fmt::format("{} of {} downloaded · safe to leave this page",
                                                             services::format_gib(downloading.downloaded_bytes),
                                                             services::format_gib(downloading.total_bytes))));
                   },
                   [&](const services::phase::Installing& installing) {
                     const auto progress = phase_progress(model.phase);
                     rows.push_back(bar(progress ? orvo_ui::ProgressBar(*progress) : orvo_ui::ProgressBar::indeterminate(),
                                        fmt::format("Installing {}", package.name)));
                     rows.push_back(caption_text(installing.message));
                   },
                   [&](const services::phase::Ready& ready) {
                     // The sentence depends only on whether the ready model is running.
                     rows.push_back(caption_text(
                         ready.running ? "Available to agents through the local Orvo gateway. Workspace permissions "
                                         "still apply to every task."
                                       : "Installed and verified. Start it when you want agents to use it; stopped "
                                         "models consume no accelerator memory."));
                   },
                   [&](const services::phase::Error& error) {
                     rows.push_back(caption_text(error.message));
                     rows.push_back(caption_text("Retry resumes verified files where possible. Remove clears this "
                                                 "model's local snapshot."));
                   },
               },
               model.phase);
  }

  // The id depends only on package and action, so every rebuild yields the same id; hands_focus_to
  // below relies on this to name the Remove button.
  static std::string action_control_id(std::string_view package_id, services::LocalModelAction action) {
    return fmt::format("agent-models-{}-{}", id(action), local_model_control_id(package_id, action));
  }
  // The "confirm" prefix keeps this id apart from the Remove button's own id, and rested_buttons
  // reuses it so the rested card keeps the same ids.
  static std::string confirm_control_id(std::string_view package_id) {
    const auto action = services::LocalModelAction::Remove;
    return fmt::format("agent-models-confirm-{}-{}", id(action), local_model_control_id(package_id, action));
  }

  // Builds the live buttons of a model card; the Remove action becomes a Cancel and Confirm pair
  // while a removal is asked or under way.
  WidgetBox model_buttons(const services::InstalledLocalModel& model,
                          const std::vector<services::LocalModelAction>& actions) {
    const services::LocalModelPackage& package = model.package;
    // While a request for this model runs, a second one would only be refused.
    const bool busy = pane_.shows_working(package.id);
    // A removal confirmed here keeps its question, rested, until it has ended.
    const bool removing = pane_.removing_model() == package.id;
    std::vector<Button> buttons;
    for (const services::LocalModelAction action : actions) {
      // Every action's button writes under this key, including Confirm remove, which takes
      // Remove's key; only Cancel has a key of its own.
      const std::string key = local_model_control_id(package.id, action);
      // Confirming holds while the pane asks about this package's removal and also while that
      // removal runs.
      const bool confirming =
          action == services::LocalModelAction::Remove && (removing || pane_.pending_removal() == package.id);
      // Ordinary actions are disabled while this model is busy. In the confirming case Cancel
      // answers to Escape and is disabled once the removal is under way.
      if (!confirming) {
        buttons.push_back(press(action_control_id(package.id, action), std::string(label(action)), key).enabled(!busy));
        continue;
      }
      // The question's safe answer takes the place of the button that asked it, and the confirming
      // button is a control of its own after it: a second click or key meant for "Remove…" cancels
      // the question instead of confirming it, and the focus passes to Cancel. Should the removal
      // fail, the confirming button hands its focus back to "Remove…".
      buttons.push_back(press(fmt::format("agent-models-cancel-remove-{}", package.id), "Cancel",
                              cancel_removal_key(package.id))
                            .cancels_on_escape()
                            .enabled(!removing));
      // Disabled while busy or removing so the removal cannot be confirmed twice.
      buttons.push_back(press(confirm_control_id(package.id), "Confirm remove", key)
                            .enabled(!busy && !removing)
                            .with_style(orvo_ui::ButtonStyle::Danger)
                            .hands_focus_to(action_control_id(package.id, action)));
    }
    // The question stands on its model's card, beside its Cancel.
    const bool asking = pane_.pending_removal() == package.id;
    // The question is shown only while it is being asked, not while the confirmed removal runs; a
    // pane without a question gives an empty answer.
    return button_row(std::move(buttons), asking ? pane_.removal_question().value_or("") : "");
  }

  // A removed model's buttons, rested where they were; after its question, "Confirm remove" too.
  static WidgetBox rested_buttons(const services::InstalledLocalModel& model,
                                  const std::vector<services::LocalModelAction>& actions, bool asked) {
    // All disabled and built without press, so none of them records a press; their ids match the
    // live buttons they replace.
    std::vector<Button> buttons;
    for (const services::LocalModelAction action : actions) {
      buttons.push_back(Button(action_control_id(model.package.id, action), std::string(label(action))).enabled(false));
      // Confirm remove is repeated only if the removal had been asked about on this card.
      if (action == services::LocalModelAction::Remove && asked) {
        buttons.push_back(Button(confirm_control_id(model.package.id), "Confirm remove")
                              .with_style(orvo_ui::ButtonStyle::Danger)
                              .enabled(false));
      }
    }
    return button_row(std::move(buttons));
  }

  // The pane the page reads its state from.
  AgentModelsPane& pane_;
  // Registers the live buttons under their document keys.
  DocumentControls& controls_;
};

}  // namespace

// Maps each fit to the label shown in the Hardware fit row and the card's accessory.
std::string_view fit_label(services::HardwareFit fit) {
  switch (fit) {
    case services::HardwareFit::Excellent: return "Excellent fit";
    case services::HardwareFit::Good: return "Good fit";
    case services::HardwareFit::Tight: return "Will run, with limits";
    case services::HardwareFit::Unsupported: return "Not enough memory";
  }
  // Reached only by a value outside the four enumerators, which is given the Unsupported label.
  return "Not enough memory";
}

// A temporary builder, so the page is rebuilt entirely on each call.
std::unique_ptr<orvo_ui::Widget> local_models_view(AgentModelsPane& pane, DocumentControls& controls) {
  return PageBuilder(pane, controls).page();
}

}  // namespace settings::panes::agent_models
