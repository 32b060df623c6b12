/*
 * Gives the base Widget its default behaviour, which is to pass every request down through
 * `children()`/`children_mut()` and combine the answers. Broadcasts reach every child. Gathers
 * concatenate the children's results in child order. Boolean queries are true once any child says
 * so, and first-answer lookups return the first child that has one. A widget with no children
 * settles each query with a fixed default. Resource operations go down the same way:
 * `start_resource_operation` asks the children first, then falls back to the older
 * `invoke_resource_operation` path, whose answers it maps onto start answers.
 */
#include "orvo_ui/widget.h"

#include <charconv>

namespace orvo_ui {

std::vector<ControlActionBinding> semantic_action_bindings(const std::optional<AccessibilityNode>& node) {
  // With no node, or a node without an activation address, the widget offers no binding. The label
  // defaults to an empty string.
  if (!node || !node->activation_address) return {};
  auto address = orvo_actions::ActionAddress::decode(*node->activation_address);
  // An address that does not decode is still offered, kept whole as a single-text target rather
  // than dropped.
  if (!address) return {{node->label.value_or(""), SingleTextTarget{*node->activation_address}}};
  return {{node->label.value_or(""), std::pair{address->resource, address->action}}};
}

bool is_key_action_identifier(std::string_view identifier) {
  constexpr std::string_view kPrefix = "orvo.key-action:";
  // Accepts "orvo.key-action:<anything>:<path>", where the path after the last colon is one or
  // more decimal indices joined by '/'. For example, "orvo.key-action:x:0/12" passes, while
  // "…:1//2" (empty segment), "…:" (empty path) and "…:3a" (trailing junk) fail.
  if (!identifier.starts_with(kPrefix)) return false;
  std::string_view rest = identifier.substr(kPrefix.size());
  auto colon = rest.rfind(':');
  if (colon == std::string_view::npos) return false;
  std::string_view path = rest.substr(colon + 1);
  while (true) {
    auto slash = path.find('/');
    std::string_view segment = path.substr(0, slash);
    std::uint64_t index = 0;
    auto [end, ec] = std::from_chars(segment.data(), segment.data() + segment.size(), index);
    // A segment too large for uint64 makes from_chars report an error, so it is refused like a
    // non-number.
    if (segment.empty() || ec != std::errc{} || end != segment.data() + segment.size()) return false;
    if (slash == std::string_view::npos) return true;
    path = path.substr(slash + 1);
  }
}

// --- notifications ---

void Widget::broadcast_pair_a(std::uintptr_t first, std::uintptr_t second) {
  // The base only relays each notification to its children; a widget that reacts overrides it and
  // must relay on its own if its children still need it.
  for (Widget* c : children_mut()) c->broadcast_pair_a(first, second);
}
void Widget::broadcast_pair_b(std::uintptr_t first, std::uintptr_t second) {
  for (Widget* c : children_mut()) c->broadcast_pair_b(first, second);
}
void Widget::broadcast_pair_c(std::uintptr_t first, std::uintptr_t second) {
  for (Widget* c : children_mut()) c->broadcast_pair_c(first, second);
}
void Widget::broadcast_flag_a(std::uint8_t flag) {
  for (Widget* c : children_mut()) c->broadcast_flag_a(flag);
}
void Widget::broadcast_flag_b(std::uint8_t flag) {
  for (Widget* c : children_mut()) c->broadcast_flag_b(flag);
}
void Widget::set_interaction_environment(const InteractionEnvironment& environment) {
  for (Widget* c : children_mut()) c->set_interaction_environment(environment);
}
void Widget::refresh_control_action_availability(const ActionAvailability& availability) {
  for (Widget* c : children_mut()) c->refresh_control_action_availability(availability);
}
void Widget::on_commit() {
  for (Widget* c : children_mut()) c->on_commit();
}
void Widget::mark_drawn() {
  for (Widget* c : children_mut()) c->mark_drawn();
}
void Widget::release_scene_cache() {
  for (Widget* c : children_mut()) c->release_scene_cache();
}
void Widget::draw_overlay(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme,
                          const PresenceContext& presence) {
  for (Widget* c : children_mut()) c->draw_overlay(scene, transform, text, theme, presence);
}

// --- collections ---

namespace {
template <typename T>
void append(std::vector<T>& into, std::vector<T>&& more) {
  // Moves the child's elements across instead of copying them; `more` is a temporary returned by
  // the child's call.
  into.insert(into.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}
}  // namespace

std::vector<GatheredRecord> Widget::gather_with_argument(std::uint32_t argument) const {
  std::vector<GatheredRecord> out;
  for (const Widget* c : children()) append(out, c->gather_with_argument(argument));
  return out;
}
std::vector<std::string> Widget::gather_texts() {
  std::vector<std::string> out;
  for (Widget* c : children_mut()) append(out, c->gather_texts());
  return out;
}
std::vector<GatheredRecord> Widget::gather_records_a() {
  std::vector<GatheredRecord> out;
  for (Widget* c : children_mut()) append(out, c->gather_records_a());
  return out;
}
std::vector<GatheredRecord> Widget::gather_records_b() {
  std::vector<GatheredRecord> out;
  for (Widget* c : children_mut()) append(out, c->gather_records_b());
  return out;
}
std::vector<GatheredRecord> Widget::gather_records_c() {
  std::vector<GatheredRecord> out;
  for (Widget* c : children_mut()) append(out, c->gather_records_c());
  return out;
}

std::vector<ControlActionBinding> Widget::control_action_bindings() const {
  // Starts with this widget's own bindings and then adds each child's in child order, so a
  // parent's binding comes before those below it.
  std::vector<ControlActionBinding> out = semantic_action_bindings(accessibility());
  for_each_child([&](const Widget& c) { append(out, c.control_action_bindings()); });
  return out;
}

bool Widget::has_action_control_bindings() const {
  for (const auto& b : control_action_bindings()) {
    // Only bindings that decoded into a resource/action pair count; single-text targets do not.
    if (std::holds_alternative<std::pair<std::string, std::string>>(b.target)) return true;
  }
  return false;
}

std::unordered_set<std::string> Widget::resource_operation_handlers() const {
  std::unordered_set<std::string> out;
  // Gathers this widget's own operation kinds and every descendant's into one set, so a kind
  // handled in several places appears once.
  for (auto& kind : operation_kinds()) out.insert(std::move(kind));
  for_each_child([&](const Widget& c) { out.merge(c.resource_operation_handlers()); });
  return out;
}

// --- folds ---

bool Widget::query_any_child() const {
  for (const Widget* c : children()) {
    if (c->query_any_child()) return true;
  }
  return false;
}
bool Widget::query_children_flag(std::uint8_t flag) {
  for (Widget* c : children_mut()) {
    if (c->query_children_flag(flag)) return true;
  }
  return false;
}
bool Widget::offer_to_children(std::uint8_t flag, std::uintptr_t first, std::uintptr_t second) {
  for (Widget* c : children_mut()) {
    if (c->offer_to_children(flag, first, second)) return true;
  }
  return false;
}

bool Widget::take_subtree_flag() const {
  bool any = false;
  // The child is asked before `any` is read, so every child is visited even after one has answered
  // true.
  for_each_child([&](const Widget& c) { any = c.take_subtree_flag() || any; });
  return any;
}

namespace {
// OR over the children through for_each_child, asking no further child after the first true.
template <typename Ask>
bool any_child(const Widget& w, Ask ask) {
  bool found = false;
  w.for_each_child([&](const Widget& c) {
    // for_each_child still walks the remaining children, but `ask` is not called again after the
    // first true.
    if (!found) found = ask(c);
  });
  return found;
}
}  // namespace

bool Widget::needs_commit() const {
  return any_child(*this, [](const Widget& c) { return c.needs_commit(); });
}
bool Widget::needs_animation_frame() const {
  return any_child(*this, [](const Widget& c) { return c.needs_animation_frame(); });
}
bool Widget::needs_redraw() const {
  // A widget with no children and no override of its own always reports that it needs redrawing.
  if (children().empty()) return true;
  return any_child(*this, [](const Widget& c) { return c.needs_redraw(); });
}
bool Widget::picture_changed() const {
  // For a widget with no children, this follows `needs_redraw`; with the default above, that
  // answer is true.
  if (children().empty()) return needs_redraw();
  return any_child(*this, [](const Widget& c) { return c.picture_changed(); });
}
bool Widget::is_layout_dirty() const {
  // A widget with no children reports its layout as dirty unless it overrides this.
  if (children().empty()) return true;
  return any_child(*this, [](const Widget& c) { return c.is_layout_dirty(); });
}
bool Widget::layout_needs_measure() const {
  if (children().empty()) return is_layout_dirty();
  return any_child(*this, [](const Widget& c) { return c.layout_needs_measure(); });
}

// --- first answers ---

std::optional<FindResult> Widget::find_in_subtree(FindQuery& query) {
  for (Widget* c : children_mut()) {
    // Before each child, the search stops with no result once the query is marked done and its
    // count is non-zero. A child that finished the query therefore ends the walk even if it
    // returned nothing.
    if (query.count != 0 && query.done) return std::nullopt;
    if (auto found = c->find_in_subtree(query)) return found;
  }
  return std::nullopt;
}
std::optional<std::pair<std::string, std::string>> Widget::find_text_pair() {
  for (Widget* c : children_mut()) {
    if (auto found = c->find_text_pair()) return found;
  }
  return std::nullopt;
}
std::optional<PaneDescriptor> Widget::pane_descriptor() {
  for (Widget* c : children_mut()) {
    if (auto found = c->pane_descriptor()) return found;
  }
  return std::nullopt;
}
std::optional<orvo_actions::ControlInvocation> Widget::take_control_invocation() {
  for (Widget* c : children_mut()) {
    if (auto found = c->take_control_invocation()) return found;
  }
  return std::nullopt;
}
std::optional<Rect> Widget::find_child_rect() const {
  std::optional<Rect> found;
  for_each_child([&](const Widget& c) {
    // The first child that reports a rect wins, and later children are not asked.
    if (!found) found = c.find_child_rect();
  });
  return found;
}
bool Widget::reveal_descendant(const Widget* target) {
  for (Widget* c : children_mut()) {
    // Reports only whether `target` lies below this widget, comparing by address. The base moves
    // nothing; a scrolling container would override this to bring the target into view.
    if (c == target) return true;
    if (c->reveal_descendant(target)) return true;
  }
  return false;
}

// --- frame ---

Size Widget::measure(KnownSize, AvailableSize, TextRenderer&) { return {0, 0}; }

void Widget::draw_with_presence(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme,
                                const PresenceContext& presence) {
  // A widget whose rect lies wholly outside the current clip is not drawn at all. Neither is one
  // that only touches the clip at an edge, because the intersection's area is zero.
  if (presence.clip && get_rect().intersect(*presence.clip).area() == 0) return;
  draw(scene, transform, text, theme, presence);
}

std::optional<Deadline> Widget::next_wake_deadline() const {
  std::optional<Deadline> earliest;
  for_each_child([&](const Widget& c) {
    auto d = c.next_wake_deadline();
    // Keeps the earliest deadline any child asks for; with no child deadline, the widget never
    // asks to be woken.
    if (d && (!earliest || *d < *earliest)) earliest = d;
  });
  return earliest;
}

void Widget::collect_damage(std::vector<Rect>& damage) const {
  // The whole rect counts as damaged, never a part of it.
  if (needs_redraw()) damage.push_back(get_rect());
}

void Widget::for_each_child(const std::function<void(const Widget&)>& visitor) const {
  for (const Widget* c : children()) visitor(*c);
}

std::optional<std::pair<Rect, std::string>> Widget::tooltip_at(Point point) const {
  Rect rect = get_rect();
  // Returns a tooltip only when the point is inside this widget's rect and the tooltip text is
  // present and non-empty.
  if (!rect.contains(point)) return std::nullopt;
  auto text = tooltip_text();
  if (!text || text->empty()) return std::nullopt;
  return std::pair{rect, std::move(*text)};
}

// --- actions ---

bool Widget::perform_action_with_target(const AccessibilityAction& action, std::string_view) {
  // The base ignores the target string and performs the plain action.
  return perform_action(action);
}

bool Widget::perform_key_action(std::string_view identifier, const AccessibilityAction& action) {
  // An identifier in the wrong shape stops the action before `perform_action` is reached.
  return is_key_action_identifier(identifier) && perform_action(action);
}

// --- resource operations ---

InvokeAnswer Widget::invoke_resource_operation(OperationClass cls, std::string_view kind, std::string_view payload,
                                               orvo_doc::Document* document) {
  // Setting-class operations are declined here, before any child is asked.
  if (cls == OperationClass::Setting) return Handled{false};
  for (Widget* c : children_mut()) {
    InvokeAnswer answer = c->invoke_resource_operation(cls, kind, payload, document);
    // The first child that either handles the operation or fails it ends the search. An error is
    // passed up as it stands.
    if (std::holds_alternative<InvokeError>(answer) || std::get<Handled>(answer).handled) return answer;
  }
  return Handled{false};
}

InvokeV2Answer Widget::invoke_resource_operation_v2(OperationClass cls, std::string_view kind,
                                                    std::string_view payload, orvo_doc::Document* document) {
  InvokeAnswer answer = invoke_resource_operation(cls, kind, payload, document);
  // Maps the older answers onto the newer one: an error stays an error, handled becomes an empty
  // outcome, and not handled becomes no answer.
  if (auto* error = std::get_if<InvokeError>(&answer)) return InvokeV2Answer{std::in_place, *error};
  if (std::get<Handled>(answer).handled) return InvokeV2Answer{std::in_place, OperationOutcome{}};
  return std::nullopt;
}

StartAnswer Widget::start_resource_operation(const RequestId& id, OperationClass cls, std::string_view kind,
                                             std::string_view payload, orvo_doc::Document* document) {
  for (Widget* c : children_mut()) {
    // Children are asked through the `_with_document` entry point, so a child that overrides
    // either entry point is reached.
    StartAnswer answer = c->start_resource_operation_with_document(id, cls, kind, payload, document);
    if (!std::holds_alternative<start::NotHandled>(answer)) return answer;
  }
  // Reached only when no child took the operation. This path walks the children again through
  // `invoke_resource_operation` and completes at once, so the operation never stays in flight.
  InvokeV2Answer own = invoke_resource_operation_v2(cls, kind, payload, document);
  if (!own) return start::NotHandled{};
  if (auto* error = std::get_if<InvokeError>(&*own)) return start::Rejected{error->message};
  return start::Completed{std::get<OperationOutcome>(*own)};
}

StartAnswer Widget::start_resource_operation_with_document(const RequestId& id, OperationClass cls,
                                                           std::string_view kind, std::string_view payload,
                                                           orvo_doc::Document* document) {
  return start_resource_operation(id, cls, kind, payload, document);
}

std::optional<OperationCompletion> Widget::poll_operation_results(const RequestId& id, bool cancel) {
  for (Widget* c : children_mut()) {
    if (auto found = c->poll_operation_results(id, cancel)) return found;
  }
  return std::nullopt;
}

}  // namespace orvo_ui
