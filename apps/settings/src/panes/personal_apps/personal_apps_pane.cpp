/*
 * Runs the personal app defaults pane. The constructor or load sets up the store, and
 * read_candidates starts a worker that builds an Offer, the installed candidates grouped by kind.
 * Each sync_pane pass takes that offer once it arrives, publishes the resolved defaults on the
 * first pass, then reconciles each kind through sync_kind and saves the store when any kind
 * changed it. published_ remembers the last setting value acted on per key, so the same value is
 * not applied twice. build_view renders one dropdown per kind that has choices, plus a card that
 * opens the workspace's app rules.
 */
#include "panes/personal_apps/personal_apps_pane.h"

#include <algorithm>
#include <utility>

#include "actions/control_bindings.h"
#include "actions/settings_dispatch.h"
#include "desktop_entry/desktop_entry.h"
#include "launcher/registry.h"
#include "orvo_log/log.h"
#include "os_actions/tool_intent.h"
#include "services/installed_apps.h"
#include "widget_support/layout_helpers.h"

namespace settings::panes::personal_apps {
namespace ws = settings::widget_support;
using desktop_policy::defaults::AppCandidate;
using desktop_policy::defaults::DefaultAppResolver;
using desktop_policy::defaults::PersonalDefaults;
using desktop_policy::defaults::ResourceKind;

namespace {

constexpr std::string_view kPaneId = "personal-apps";
constexpr std::string_view kPaneTitle = "Personal app defaults";
constexpr std::string_view kPaneDescription = "Change default apps";
// The workspace settings' page of application rules.
constexpr std::uint8_t kAppRulesPage = 3;

// Returns none when the key is absent, when the lookup yields null, when the value is not a
// scalar, or when the scalar is not a string. A control holding a non-string therefore reads as
// nothing.
std::optional<std::string> text_at(const orvo_doc::Document& document, orvo_doc::ObjId object, std::string_view key) {
  auto found = document.lookup(object, key);
  if (!found || !*found) return std::nullopt;
  const auto* value = std::get_if<orvo_doc::ScalarValue>(*found);
  if (!value || !value->as_str()) return std::nullopt;
  return *value->as_str();
}

// Linear search by exact id. The pointer refers into `choices` and stays valid only until offer
// replaces that vector.
const AppCandidate* with_id(const std::vector<AppCandidate>& choices, std::string_view id) {
  const auto it = std::find_if(choices.begin(), choices.end(), [&](const AppCandidate& c) { return c.id == id; });
  return it == choices.end() ? nullptr : &*it;
}

}  // namespace

std::string edit_control_id(std::string_view key) { return edit_key(key); }

// The given candidates are offered at once. load passes an empty list, so the pane has no kinds
// until the worker's offer is taken.
PersonalAppsPane::PersonalAppsPane(std::vector<AppCandidate> candidates, PersonalDefaults personal_defaults,
                                   std::optional<desktop_policy::defaults::DefaultsPaths> paths)
    : PaneGlue("PersonalAppsPane", DirtyRule::OwnFlagFirst),
      personal_defaults_(std::move(personal_defaults)),
      paths_(std::move(paths)),
      rules_launch_(ToolLaunch::of(os_actions::tool_intent::workspace_page(kAppRulesPage))) {
  use_frame_document();
  offer(offer_of(std::move(candidates)));
}

// Static and run on the worker. choices_by_kind yields pointers into `candidates`, so each choice
// is copied into its Kind before `candidates` is moved into the offer. `kind` is copied into the
// entry before it is moved into offer.kinds.
PersonalAppsPane::Offer PersonalAppsPane::offer_of(std::vector<AppCandidate> candidates) {
  Offer offer;
  for (auto& [kind, choices] : services::choices_by_kind(candidates)) {
    Kind entry{kind, services::default_app_setting_key(kind), {}};
    entry.choices.reserve(choices.size());
    for (const AppCandidate* choice : choices) entry.choices.push_back(*choice);
    offer.kinds.push_back(std::move(kind));
    offer.by_kind.push_back(std::move(entry));
  }
  offer.candidates = std::move(candidates);
  return offer;
}

// Replaces all three together, so candidates_, kinds_ and by_kind_ always come from the same read.
void PersonalAppsPane::offer(Offer offer) {
  candidates_ = std::move(offer.candidates);
  kinds_ = std::move(offer.kinds);
  by_kind_ = std::move(offer.by_kind);
}

// The store is read synchronously; only the installed applications are read on the worker.
std::unique_ptr<PersonalAppsPane> PersonalAppsPane::load(StartWorker start_worker) {
  auto pane = std::make_unique<PersonalAppsPane>(std::vector<AppCandidate>{}, PersonalDefaults::load());
  pane->read_candidates(start_worker);
  return pane;
}

// start answers whether the worker started. If it did not, candidates_unread_ makes build_view
// show the could-not-read caption.
void PersonalAppsPane::read_candidates(const StartWorker& start_worker) {
  candidates_unread_ = !candidates_read_.start(start_worker, kCandidatesThread, [] {
    return offer_of(services::installed_gui_apps(launcher::registry::list_installed(), desktop_entry::cached_scan()));
  });
}

// Returns early while nothing is ready. An empty inner answer means the worker gave none. If the
// offer arrives after the first publication, it is published here. Otherwise the first-pass
// publish in sync_pane, which runs right after this, covers it. The structure is marked dirty
// either way so the dropdowns or caption are rebuilt.
void PersonalAppsPane::take_candidates(const EmitSetting& emit) {
  auto taken = candidates_read_.take();
  if (!taken) return;
  if (*taken) {
    offer(std::move(**taken));
    if (!initial_publication_pending_) publish(emit);
  } else {
    candidates_unread_ = true;
  }
  mark_structure_dirty();
}

std::optional<orvo_ui::PaneDescriptor> PersonalAppsPane::pane_descriptor() {
  return orvo_ui::PaneDescriptor{std::string(kPaneId), std::string(kPaneTitle), std::string(kPaneDescription)};
}

std::optional<orvo_actions::ActionContext> PersonalAppsPane::commit_context() {
  // The view is asked only when the commit flag is not already set, because || short-circuits.
  const bool pending = take_commit_pending() || (view() && view()->needs_commit());
  return actions::preference_pane_source(pending, kPaneId, kPaneTitle, kPaneDescription);
}

// A stored id for an application no longer offered for this kind gives null.
const AppCandidate* PersonalAppsPane::personal_choice(const Kind& kind) const {
  const auto id = personal_defaults_.get(kind.kind);
  return id ? with_id(kind.choices, *id) : nullptr;
}

// Each kind is resolved from all candidates and the store. Kinds that resolve to nothing, or to an
// id not among candidates_, are skipped. Each value written is recorded in published_, so
// sync_kind does not treat the pane's own output as a new choice.
void PersonalAppsPane::publish(const EmitSetting& emit) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const Kind& kind : by_kind_) {
    const auto resolved = DefaultAppResolver::resolve(kind.kind, candidates_, personal_defaults_);
    if (!resolved) continue;
    if (const AppCandidate* candidate = with_id(candidates_, *resolved)) {
      pairs.emplace_back(kind.setting_key, services::app_choice_label(*candidate));
    }
  }
  for (auto& [key, label] : pairs) {
    write_text_setting(emit, key, label);
    published_.insert_or_assign(std::move(key), std::move(label));
  }
}

// Example: K is Viewer's label and the store holds Viewer; the user picks Editor in E. named
// equals personal and picked differs, so Editor is emitted as K and false is returned. On the next
// pass K names Editor, which is not the last value in published_ and not personal, so the store is
// set to Editor and true is returned.
bool PersonalAppsPane::sync_kind(orvo_doc::Document& document, const Kind& kind, const EmitSetting& emit) {
  const std::string& key = kind.setting_key;
  const std::string edit = edit_key(key);
  const auto value = text_at(document, object_, key);
  const auto edited = text_at(document, object_, edit);
  if (!value) {
    // Nothing published yet (no stored choice): only the user writes the dropdown's key then, and
    // the choice is emitted rather than dropped.
    if (edited && services::chosen_candidate(kind.choices, *edited)) write_text_setting(emit, key, *edited);
    return false;
  }
  // Values are compared by the application they name, so a label and a bare id of the same
  // application are the same choice.
  const AppCandidate* named = services::chosen_candidate(kind.choices, *value);
  const AppCandidate* personal = personal_choice(kind);
  const AppCandidate* picked = edited ? services::chosen_candidate(kind.choices, *edited) : nullptr;
  // When both texts name offered applications, the applications are compared. Otherwise the raw
  // texts are compared, so an unrecognised edit that differs from K still counts as a pick.
  const bool picked_differs = edited && (picked && named ? picked != named : *edited != *value);

  if (named && named == personal && picked_differs) {
    write_text_setting(emit, key, *edited);
    return false;
  }
  // The label of K's application, or K's raw text when it names no offered application. A bare id
  // in K thus shows as the label in E.
  const std::string shown = named ? services::app_choice_label(*named) : *value;
  if (edited != shown) {
    // A failed write is only logged; the rest of the kind's reconciliation still runs.
    if (!document.put(object_, edit, orvo_doc::ScalarValue::str(shown))) {
      orvo_log::warn("could not write a setting's control", {{"key", edit}});
    }
  }
  const auto last = published_.find(key);
  // The value is remembered even when it does not change the store, so it is acted on only once.
  if (last != published_.end() && last->second == *value) return false;
  published_.insert_or_assign(key, *value);
  // A K naming no offered application, or naming the stored choice already, leaves the store as it
  // is.
  if (!named || named == personal) return false;
  return personal_defaults_.set(kind.kind, named->id, candidates_).has_value();
}

void PersonalAppsPane::save() {
  // Every attempt is counted, including ones that fail.
  ++saves_;
  auto saved = paths_ ? personal_defaults_.save_at(*paths_) : personal_defaults_.save();
  // The store keeps what changed, so the next change saves it again.
  if (!saved) orvo_log::warn("failed to persist personal app defaults", {{"error", saved.error()}});
}

// Does nothing without a document. The emitter wraps the document's dispatcher to count what is
// emitted. The order is: take candidates, publish on the first pass, then reconcile.
void PersonalAppsPane::sync_pane(orvo_doc::Document* document, orvo_ui::SyncContext&) {
  if (!document) return;
  const EmitSetting emit = [&, dispatch = setting_emitter(host_, *document)](const actions::SettingsAction& action) {
    ++emitted_;
    dispatch(action);
  };
  take_candidates(emit);
  if (initial_publication_pending_) {
    publish(emit);
    initial_publication_pending_ = false;
  }
  bool dirty = false;
  // |= keeps reconciling every kind after one has changed the store, so a pass saves at most once.
  for (const Kind& kind : by_kind_) dirty |= sync_kind(*document, kind, emit);
  if (dirty) {
    save();
    mark_structure_dirty();
  }
}

// Kinds with no choices get no row. The placeholder is the stored choice's label, or the first
// label when nothing valid is stored. Status captions are chosen in priority order: still reading,
// then unread, then no rows at all.
std::unique_ptr<orvo_ui::Widget> PersonalAppsPane::build_view() {
  std::vector<ws::WidgetBox> rows;
  for (const Kind& kind : by_kind_) {
    if (kind.choices.empty()) continue;
    std::vector<std::string> labels;
    for (const auto& choice : kind.choices) labels.push_back(services::app_choice_label(choice));
    const AppCandidate* personal = personal_choice(kind);
    const std::string placeholder = personal ? services::app_choice_label(*personal) : labels.front();
    auto dropdown = std::make_unique<orvo_ui::Dropdown>(controls_.dropdown(edit_key(kind.setting_key), std::move(labels))
                                                            .with_id("personal-default." + kind.kind)
                                                            .with_placeholder(placeholder));
    rows.push_back(ws::described_setting_row_fixed(ResourceKind::display_label(kind.kind),
                                                   "Your choice follows you unless this workspace chooses another app.",
                                                   std::move(dropdown)));
  }
  if (candidates_read_.running()) {
    rows.push_back(ws::caption_text(kReadingCandidates));
  } else if (candidates_unread_) {
    rows.push_back(ws::caption_text(kCandidatesUnread));
  } else if (rows.empty()) {
    rows.push_back(ws::caption_text("No installed application currently declares a supported file or link type. "
                                    "Defaults appear here as apps are installed."));
  }
  std::vector<ws::WidgetBox> cards;
  cards.push_back(ws::titled_card("Open files and links with", ws::section_stack(std::move(rows))));

  std::vector<ws::WidgetBox> personal;
  personal.push_back(ws::value_row("Applies to", "Your identity on every device"));
  personal.push_back(ws::caption_text("A workspace may set a shared choice. In Workspace Settings you can follow it, "
                                      "return to this personal choice, or select a different app for that workspace."));
  personal.push_back(tool_launch_button(
      rules_launch_, orvo_ui::Button("open-workspace-app-defaults", "Open current workspace app rules")));
  cards.push_back(ws::titled_card("Personal", ws::section_stack(std::move(personal))));
  return ws::page_stack(std::move(cards));
}

// Ignores its inputs; loads the user's own store with the default worker starter.
std::unique_ptr<orvo_ui::Widget> boxed_pane(const panes::PaneInputs&) { return PersonalAppsPane::load(); }

}  // namespace settings::panes::personal_apps
