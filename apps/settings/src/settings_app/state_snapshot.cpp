// The root's answers outside the frame loop: the live-state snapshot, the search providers and the
// pending text of a descendant.
#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "orvo_doc/document.h"
#include "orvo_json/json.h"
#include "settings_app/search_provider.h"
#include "settings_app/settings_app.h"

namespace settings::settings_app {

using nlohmann::ordered_json;

namespace {

// Reported as the snapshot's "app" entry.
constexpr std::string_view kAppId = "so.orvo.settings";
// Reported as the snapshot's "document_witness_kind" entry, naming how the heads below were
// obtained.
constexpr std::string_view kWitnessKind = "effective_heads_on_disposable_clone";

// True only when all four edges are finite and the box has a positive width and height. A NaN edge
// fails isfinite, and a box with left 10 and right 10 fails right > left.
bool usable(double left, double top, double right, double bottom) {
  return std::isfinite(left) && std::isfinite(top) && std::isfinite(right) && std::isfinite(bottom) &&
         right > left && bottom > top;
}

// A "rect" entry of four finite numbers with a positive width and height.
bool usable_rect_json(const ordered_json& rect) {
  // A missing or null rect is not an array and fails here. Non-numeric entries are rejected before
  // get<double> is reached.
  if (!rect.is_array() || rect.size() != 4) return false;
  for (const auto& v : rect) {
    if (!v.is_number()) return false;
  }
  return usable(rect[0].get<double>(), rect[1].get<double>(), rect[2].get<double>(), rect[3].get<double>());
}

// Null when no search state was collected; otherwise the named entry of that state.
ordered_json entry_or_null(const std::optional<ordered_json>& field, const char* key) {
  if (!field) return nullptr;
  return (*field)[key];
}

}  // namespace

// Builds one ordered JSON object from the search field state found in the widget tree, the layout
// flags, the selected section and the document's heads and pending ops, then serializes it.
std::optional<std::string> SettingsApp::state_json(const orvo_doc::Document& document, orvo_doc::ObjId object) {
  std::optional<ordered_json> field;
  std::vector<std::string> ids;
  // Below, `field` is read as the search widget's state object and `ids` as the ids of the
  // rendered result categories.
  collect_search_state(*this, field, ids);

  // Ready needs both the root's own rectangle and the search field's rect to be usable. A
  // zero-width root gives false even when the field is present.
  const bool ready = usable(rect_.x0, rect_.y0, rect_.x1, rect_.y1) && field && usable_rect_json((*field)["rect"]);
  const bool narrow = shell_ && shell_->is_narrow();
  // Without a shell both flags are false. In a wide window the sidebar is always open; in a narrow
  // one it is open only while the content page is not showing.
  const bool sidebar_open = shell_ && (!shell_->is_narrow() || !shell_->showing_content());

  ordered_json state = ordered_json::object();
  state["app"] = kAppId;
  state["search_id"] = kSearchFieldId;
  state["ready"] = ready;
  state["local_search_text"] = search_text_.snapshot();
  state["synchronized_search_query"] = search_query_;
  state["search_widget_text"] = entry_or_null(field, "text");
  state["search_caret_byte"] = entry_or_null(field, "caret_byte");
  state["search_focused"] = entry_or_null(field, "focused");
  state["search_rect"] = entry_or_null(field, "rect");
  state["root_rect"] = {rect_.x0, rect_.y0, rect_.x1, rect_.y1};
  state["selected_category"] = section_.id();
  state["rendered_result_count"] = ids.size();
  state["rendered_category_ids"] = ids;
  state["narrow"] = narrow;
  state["sidebar_open"] = sidebar_open;
  // The heads come from a disposable clone: asking for heads commits the open transaction, and the
  // given document keeps its own open.
  std::vector<std::string> heads;
  for (const auto& hash : document.clone().get_heads()) heads.push_back(hash.to_hex());
  // Sorting makes the list independent of the order get_heads returns, so two snapshots of the
  // same state compare equal.
  std::sort(heads.begin(), heads.end());
  state["document_root"] = orvo_doc::to_debug_string(object);
  state["document_actor"] = document.actor_id().to_hex_string();
  state["document_witness_kind"] = kWitnessKind;
  state["effective_document_heads"] = heads;
  // Read from the given document rather than the clone, so it counts the ops still open there.
  state["original_pending_ops"] = document.pending_ops();
  return orvo_json::value_text(state);
}

// Makes a new provider over the search catalog on each call. It is the only provider returned.
std::vector<std::shared_ptr<orvo_ui::SearchProvider>> SettingsApp::search_providers() {
  return {std::make_shared<PersonalSettingsSearchProvider>(search_catalog_)};
}

// Asks the children in order and returns the first text any subtree reports; nullopt when none has
// one.
std::optional<std::string> SettingsApp::descendant_query() {
  for (orvo_ui::Widget* child : children_mut()) {
    if (auto text = query_descendants(*child)) return text;
  }
  return std::nullopt;
}

}  // namespace settings::settings_app
