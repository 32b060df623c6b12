/*
 * Builds the About page: a GatheredPage whose gather function reads the machine's facts and the
 * identity on a worker, and whose view function is called with null until those facts arrive and
 * with them afterwards. about_view turns either case into cards, filling every gathered field with
 * an ellipsis while waiting. The identity backup button is tied to one ToolLaunch that
 * make_about_page creates once and captures, so rebuilding the view keeps the launch's state.
 */
#include "panes/about/about_pane.h"

#include <utility>
#include <vector>

#include "orvo_ui/widgets/button.h"
#include "os_actions/tool_intent.h"
#include "panes/pane_inputs.h"
#include "panes/tool_launch.h"
#include "widget_support/layout_helpers.h"

namespace settings::panes::about {
namespace ws = settings::widget_support;

namespace {

constexpr std::string_view kPlaceholder = "\u2026";

// Only the architecture is real here, since it is fixed at build time. The aggregate is
// positional, so its order follows SystemFacts' declaration.
SystemFacts placeholder_facts() {
  const std::string dots(kPlaceholder);
  SystemFacts facts{dots, dots, dots, dots, std::string(build_architecture()), dots, dots, dots, std::nullopt};
  return facts;
}

}  // namespace

std::unique_ptr<orvo_ui::Widget> about_view(const SystemFacts* given, std::shared_ptr<ToolLaunch> launch) {
  const SystemFacts facts = given ? *given : placeholder_facts();
  std::vector<ws::WidgetBox> cards;
  cards.push_back(ws::hero_card(orvo_ui::Icon::Display, facts.hostname, facts.os_name));

  std::vector<ws::WidgetBox> identity;
  identity.push_back(ws::value_row("Person", facts.identity_name.value_or("Not connected")));
  // Without gathered facts the id would be computed from the placeholder hostname, so the ellipsis
  // is shown instead.
  identity.push_back(ws::value_row("Identity", given ? short_device_id(facts) : std::string(kPlaceholder)));
  identity.push_back(ws::caption_text("This is the identity selected for the current workspace. Apps receive its "
                                      "public profile; private signing material stays outside the sandbox."));
  cards.push_back(ws::titled_card("Workspace identity", ws::section_stack(std::move(identity))));

  std::vector<ws::WidgetBox> backup;
  backup.push_back(ws::caption_text("Create an encrypted portable copy of your identity. Orvo asks for a passphrase, "
                                    "lets you choose where to save it, and verifies the copy before confirming "
                                    "success."));
  // When no launch is passed, each call makes a new one, so a sentence shown under the button does
  // not survive a rebuild.
  backup.push_back(tool_launch_button(
      launch ? std::move(launch) : ToolLaunch::of(os_actions::tool_intent::identity_backup()),
      orvo_ui::Button(std::string(kIdentityBackupButton), "Create encrypted backup\u2026")));
  cards.push_back(ws::titled_card("Identity backup", ws::section_stack(std::move(backup))));

  std::vector<ws::WidgetBox> system;
  system.push_back(ws::value_row("OS", facts.os_name));
  system.push_back(ws::value_row("Kernel", facts.kernel));
  system.push_back(ws::value_row("Architecture", facts.architecture));
  system.push_back(ws::value_row("Uptime", facts.uptime));
  cards.push_back(ws::titled_card("System", ws::section_stack(std::move(system))));

  std::vector<ws::WidgetBox> hardware;
  hardware.push_back(ws::value_row("Processor", facts.processor));
  hardware.push_back(ws::value_row("Memory", facts.memory));
  cards.push_back(ws::titled_card("Hardware", ws::section_stack(std::move(hardware))));
  return ws::page_stack(std::move(cards));
}

std::unique_ptr<AboutPage> make_about_page(std::function<SystemFacts()> gather, StartWorker start_worker) {
  return std::make_unique<AboutPage>(AboutPage::Parts{
      "settings::panes::about::AboutPage", "AboutPage", kAboutThread,
      panes::section_descriptor(sections::SettingsSection::About), std::move(gather),
      // One launch for the page's life: a view rebuilt when the facts arrive keeps its sentence.
      [launch = ToolLaunch::of(os_actions::tool_intent::identity_backup())](const SystemFacts* facts) {
        return about_view(facts, launch);
      },
      std::move(start_worker)});
}

std::unique_ptr<orvo_ui::Widget> build_pane(const panes::PaneInputs&) {
  return make_about_page(
      [] {
        // Runs on the page's worker: file facts come first, then the identity is added to them.
        // Without an identity the Person row reads "Not connected".
        SystemFacts facts = gather_system_facts(FactSources::system());
        add_identity(facts);
        return facts;
      },
      default_start_worker());
}

}  // namespace settings::panes::about
