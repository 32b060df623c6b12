#include "frame_loop.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "offscreen_backend.h"
#include "orvo_ui/wake.h"
#include "orvo_ui/widgets/app_shell.h"
#include "orvo_ui/widgets/button.h"
#include "orvo_ui/widgets/form.h"
#include "orvo_ui/widgets/slider.h"
#include "orvo_ui/widgets/text_input.h"
#include "orvo_ui/widgets/toggle.h"

namespace orvo_ui {
namespace {

std::atomic<bool> g_quit_requested{false};

// Pace of frames while something animates, and of polling while a widget's update asks for it.
constexpr std::int64_t kAnimationFrameMillis = 16;
constexpr std::int64_t kUpdatePollMillis = 250;
// Some operations finish without waking the loop (their worker only fills a channel), so the
// loop polls while any is in flight: often at first, then less often the longer they run (after as
// long again as they have run so far, at most kInFlightPollMaxMillis), so a long wait costs few
// frames.
constexpr std::int64_t kInFlightPollMillis = 50;
constexpr std::int64_t kInFlightPollMaxMillis = 1000;
// Pace of syncs while a widget asks for them with nothing else to do (a worker it watches).
constexpr std::int64_t kIdleSyncMillis = 100;
// The user's interface and text scales are honoured within these bounds; a value outside them (a
// hand-edited file) would make the window unusable.
constexpr float kMinScale = 0.5f;
constexpr float kMaxScale = 3.0f;

float bounded_scale(float scale) {
  if (std::isnan(scale)) return 1.0f;
  return std::clamp(scale, kMinScale, kMaxScale);
}

// Whether two recorded scenes draw the same picture: the same commands with the same values.
bool same(const Path::MoveTo& a, const Path::MoveTo& b) { return a.p == b.p; }
bool same(const Path::LineTo& a, const Path::LineTo& b) { return a.p == b.p; }
bool same(const Path::CurveTo& a, const Path::CurveTo& b) { return a.c1 == b.c1 && a.c2 == b.c2 && a.p == b.p; }
bool same(const Path::Close&, const Path::Close&) { return true; }
bool same(const RoundedRect& a, const RoundedRect& b) { return a == b; }
bool same(const Ellipse& a, const Ellipse& b) { return a.bounds == b.bounds; }
template <typename... T>
bool same(const std::variant<T...>& a, const std::variant<T...>& b);
bool same(const Path& a, const Path& b) {
  return std::equal(a.elements.begin(), a.elements.end(), b.elements.begin(), b.elements.end(),
                    [](const auto& x, const auto& y) { return same(x, y); });
}
bool same(const draw::Fill& a, const draw::Fill& b) {
  return a.color == b.color && a.transform == b.transform && same(a.shape, b.shape);
}
bool same(const draw::Stroke& a, const draw::Stroke& b) {
  return a.color == b.color && a.transform == b.transform && a.style.width == b.style.width &&
         a.style.round == b.style.round && a.style.miter_limit == b.style.miter_limit && same(a.shape, b.shape);
}
bool same(const draw::Text& a, const draw::Text& b) {
  return a.text == b.text && a.size == b.size && a.max_width == b.max_width && a.wrap == b.wrap && a.bold == b.bold &&
         a.color == b.color && a.transform == b.transform;
}
bool same(const draw::PushClip& a, const draw::PushClip& b) { return a.rect == b.rect && a.transform == b.transform; }
bool same(const draw::PopClip&, const draw::PopClip&) { return true; }
template <typename... T>
bool same(const std::variant<T...>& a, const std::variant<T...>& b) {
  if (a.index() != b.index()) return false;
  return std::visit([&](const auto& x) { return same(x, std::get<std::decay_t<decltype(x)>>(b)); }, a);
}
bool same_picture(const Scene& a, const Scene& b) {
  return std::equal(a.commands().begin(), a.commands().end(), b.commands().begin(), b.commands().end(),
                    [](const SceneCommand& x, const SceneCommand& y) { return same(x, y); });
}

// Every widget that takes keyboard focus and was laid out, in tree order; with `resting`, also every
// disabled one that keeps focus while it rests.
void collect_focusable(Widget& widget, const std::unordered_set<const Widget*>& laid_out, bool resting,
                       std::vector<Widget*>& out) {
  const bool takes = widget.is_focusable() || (resting && widget.keeps_focus_while_disabled());
  if (takes && laid_out.contains(&widget)) out.push_back(&widget);
  for (Widget* child : widget.children_mut()) collect_focusable(*child, laid_out, resting, out);
}

// The Tab stops of the last layout in tree order, each with the part of the window it lies in (the
// search field, the navigation or the content of a shell; 0 elsewhere); `focused` is listed too,
// stop or not, so Tab goes on from where focus is.
void collect_stops(Widget& widget, const std::unordered_set<const Widget*>& laid_out, const Widget* focused,
                   std::uint8_t region, std::vector<std::pair<Widget*, std::uint8_t>>& out) {
  if (laid_out.contains(&widget) && ((widget.is_focusable() && widget.is_tab_stop()) || &widget == focused)) {
    out.emplace_back(&widget, region);
  }
  const auto* shell = dynamic_cast<const AppShell*>(&widget);
  for (Widget* child : widget.children_mut()) {
    std::uint8_t child_region = region;
    if (shell) child_region = child == shell->search() ? 1 : child == shell->nav() ? 2 : 3;
    collect_stops(*child, laid_out, focused, child_region, out);
  }
}

// The opening of a form a text field belongs to; 0 for any other widget.
std::uint64_t form_of(const Widget& widget) {
  const auto* field = dynamic_cast<const TextInput*>(&widget);
  return field ? field->form() : 0;
}

// The first field of a form that has just opened, asked once of every form in the tree.
Widget* opening_form_field(Widget& widget) {
  if (auto* form = dynamic_cast<Form*>(&widget)) {
    if (Widget* field = form->take_opening_focus()) return field;
  }
  for (Widget* child : widget.children_mut()) {
    if (Widget* field = opening_form_field(*child)) return field;
  }
  return nullptr;
}

// Whether `target` is `widget` or one of its descendants (compared by address, never dereferenced).
bool is_in_tree(Widget& widget, const Widget* target) {
  if (&widget == target) return true;
  for (Widget* child : widget.children_mut()) {
    if (is_in_tree(*child, target)) return true;
  }
  return false;
}

// Events that come from the pointer: a focus they ask for is not scrolled into view.
bool is_pointer_event(const Event& event) {
  return std::holds_alternative<event::PointerButton>(event) || std::holds_alternative<event::PointerMoved>(event) ||
         std::holds_alternative<event::Wheel>(event) || std::holds_alternative<event::PointerLeft>(event);
}

}  // namespace

// Tab and Shift+Tab (pressed, with no other modifier) move keyboard focus; the loop keeps them.
bool FrameLoop::is_focus_traversal(const Event& event) {
  const auto* key = std::get_if<event::Key>(&event);
  if (!key || key->key != NamedKey::Tab) return false;
  if (key->modifiers.ctrl || key->modifiers.alt || key->modifiers.super) return false;
  return true;
}

bool FrameLoop::is_close_key(const Event& event) {
  const auto* key = std::get_if<event::Key>(&event);
  if (!key || !key->pressed || key->key != NamedKey::None) return false;
  if (!key->modifiers.ctrl || key->modifiers.alt || key->modifiers.super || key->modifiers.shift) return false;
  return key->text == "q" || key->text == "w";
}

std::vector<std::pair<Widget*, std::uint8_t>> FrameLoop::tab_stops() const {
  std::unordered_set<const Widget*> laid_out;
  for (const auto& [node, widget] : nodes_) laid_out.insert(widget);
  std::vector<std::pair<Widget*, std::uint8_t>> stops;
  collect_stops(root_, laid_out, focused_, 0, stops);
  return stops;
}

void FrameLoop::move_focus(bool backwards) {
  const auto stops = tab_stops();
  if (stops.empty()) return;
  if (!focused_ && !parked_.empty()) {
    if (Widget* neighbour = parked_neighbour(backwards)) {
      set_focus(neighbour, FocusBy::Keyboard);
      return;
    }
  }
  auto it = std::find_if(stops.begin(), stops.end(), [&](const auto& stop) { return stop.first == focused_; });
  if (it == stops.end()) {
    set_focus(backwards ? stops.back().first : stops.front().first, FocusBy::Keyboard);
  } else if (backwards) {
    set_focus(it == stops.begin() ? stops.back().first : (it - 1)->first, FocusBy::Keyboard);
  } else {
    set_focus(it + 1 == stops.end() ? stops.front().first : (it + 1)->first, FocusBy::Keyboard);
  }
}

void FrameLoop::remember_focus_place() {
  focus_place_.clear();
  focus_place_index_ = 0;
  focused_rested_ = false;
  if (!focused_) return;
  focused_rested_ = !focused_->is_enabled();
  // Each stop by id, type and how many stops of that id and type come before it.
  std::map<std::pair<std::string, std::string>, std::size_t> seen;
  bool found = false;
  for (const auto& [widget, region] : tab_stops()) {
    FocusPlace place{widget->widget_id().value_or(""), std::string(widget->type_name()), 0, region};
    place.ordinal = seen[{place.id, place.type}]++;
    if (widget == focused_) {
      focus_place_index_ = focus_place_.size();
      found = true;
    }
    focus_place_.push_back(std::move(place));
  }
  // A focused widget that was not laid out has no place to keep.
  if (!found) focus_place_.clear();
}

FrameLoop::FrameLoop(Backend& backend, Widget& root, App& app, TextRenderer::Metrics metrics)
    : backend_(backend), root_(root), app_(app), text_(metrics) {
  g_quit_requested = false;
  wake::install(&backend_);
  host_.set_accepts_outside_requests(app_.accepts_external_actions);
  host_.set_setting_target(&app_.action_registry(), &document_, app_.setting_keeper);
}

FrameLoop::~FrameLoop() {
  // Outside callers still waiting hear what is known of their operations before the door closes.
  if (door_) host_.answer_at_quit(root_);
  door_.reset();
  wake::shut_down();
}

std::expected<void, std::string> FrameLoop::open_action_door(std::filesystem::path socket) {
  if (!app_.accepts_external_actions) return {};
  auto door = ActionDoor::open(std::move(socket), host_, app_.lists_actions, app_.prepare_request);
  if (!door) return std::unexpected(door.error());
  door_ = std::move(*door);
  return {};
}

void FrameLoop::request_quit() {
  g_quit_requested = true;
  WakeHandle{}.wake();
}

void FrameLoop::run_until_quit() {
  while (true) {
    BackendEvents events = backend_.take_events();
    if (g_quit_requested) break;
    if (events.quit && close_allowed()) break;
    frame(events);
    if (g_quit_requested) break;
    if (std::exchange(close_requested_, false) && close_allowed()) break;
    if (on_idle_) on_idle_(frames_);
    if (g_quit_requested) break;
    backend_.wait(next_deadline());
    wake::clear_pending();
  }
}

std::expected<void, std::string> FrameLoop::run_script(const std::vector<launch::ScriptStep>& steps,
                                                       OffscreenBackend& backend) {
  // One turn of the loop as the window runs it: sleep until a wake or the next deadline (at most a
  // little while, so that a limit is kept), then a frame.
  const auto turn = [&](std::chrono::steady_clock::time_point until) {
    std::optional<Deadline> deadline = next_deadline();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    const Deadline limit = Deadline::after_millis(std::clamp<std::int64_t>(left.count(), 0, 50));
    if (!deadline || limit < *deadline) deadline = limit;
    backend.wait(deadline);
    wake::clear_pending();
    const BackendEvents events = backend.take_events();
    // A signal that ends the run (SIGTERM, SIGINT): `stopped` below says so; no frame after it.
    if (events.quit) return;
    frame(events);
  };
  // SIGTERM and SIGINT end a script at once, also in the middle of a sleep or a wait, as they end
  // the window's loop; the run then writes its outputs as after any other end.
  const auto stopped = [&] { return g_quit_requested || backend.quit_signalled(); };
  frame(backend.take_events());
  for (const auto& step : steps) {
    if (stopped()) return {};
    if (std::exchange(close_requested_, false) && close_allowed()) return {};
    if (auto* deliver = std::get_if<launch::step::Deliver>(&step)) {
      backend.push(deliver->event);
      frame(backend.take_events());
    } else if (auto* resize = std::get_if<launch::step::Resize>(&step)) {
      backend.resize(resize->width, resize->height);
      frame(backend.take_events());
    } else if (auto* frames = std::get_if<launch::step::Frames>(&step)) {
      for (std::uint32_t i = 0; i < frames->count && !stopped(); ++i) frame(backend.take_events());
    } else if (auto* wait = std::get_if<launch::step::WaitFor>(&step)) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(wait->seconds);
      // Ready once it can take focus and, having just come to the person, takes presses.
      const auto ready = [&] {
        const Widget* control = find_focusable(wait->id, {});
        return control && !settling(*control);
      };
      while (!ready()) {
        if (stopped()) return {};
        if (std::chrono::steady_clock::now() >= until) {
          return std::unexpected("the control " + wait->id + " was not ready within " +
                                 std::to_string(wait->seconds) + " s");
        }
        turn(until);
      }
    } else if (auto* wait_file = std::get_if<launch::step::WaitFile>(&step)) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(wait_file->seconds);
      std::error_code ec;
      while (!std::filesystem::exists(wait_file->path, ec)) {
        if (stopped()) return {};
        if (std::chrono::steady_clock::now() >= until) {
          return std::unexpected("the file " + wait_file->path + " did not appear within " +
                                 std::to_string(wait_file->seconds) + " s");
        }
        turn(until);
      }
    } else if (auto* touch = std::get_if<launch::step::Touch>(&step)) {
      const int fd = ::open(touch->path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
      if (fd < 0) return std::unexpected("could not create the file " + touch->path + ": " + std::strerror(errno));
      ::close(fd);
    } else {
      const auto until =
          std::chrono::steady_clock::now() + std::chrono::milliseconds(std::get<launch::step::Sleep>(step).millis);
      while (!stopped() && std::chrono::steady_clock::now() < until) turn(until);
    }
  }
  if (host_acted_ && !stopped()) frame(backend.take_events());
  return {};
}

std::optional<Deadline> FrameLoop::next_deadline() const {
  if (host_acted_) return Deadline::now();
  std::optional<Deadline> deadline = root_.next_wake_deadline();
  auto sooner = [&](std::int64_t millis) {
    Deadline d = Deadline::after_millis(millis);
    if (!deadline || d < *deadline) deadline = d;
  };
  if (!theme_.reduce_motion && root_.needs_animation_frame()) sooner(kAnimationFrameMillis);
  if (update_wants_frame_) sooner(kUpdatePollMillis);
  if (host_.in_flight_count() > 0) {
    const auto running = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                               in_flight_since_)
                             .count();
    sooner(std::clamp<std::int64_t>(running, kInFlightPollMillis, kInFlightPollMaxMillis));
  }
  if (root_.needs_idle_sync()) sooner(kIdleSyncMillis);
  if (const auto held_back = settle_.held_back_until()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*held_back - std::chrono::steady_clock::now());
    sooner(std::max<std::int64_t>(0, left.count()));
  }
  return deadline;
}

void FrameLoop::frame(const BackendEvents& events) {
  wake::begin_frame();
  // Input may change what any widget shows: the frame is recorded. A wake without input (a worker,
  // a timer, the outside door) records one only when some widget's picture changed.
  bool redraw = first_ || events.expose || !events.events.empty();
  // Whether the person acted on a control in this frame: what it starts is its answer.
  bool used_now = false;
  person_scrolled_ = false;
  for (const auto& e : events.events) {
    if (is_close_key(e)) {
      close_requested_ = true;
      continue;
    }
    if (is_focus_traversal(e)) {
      const auto& key = std::get<event::Key>(e);
      if (key.pressed) {
        move_focus(key.modifiers.shift);
        settle_.focus_taken();
        used_.use(focused_, false);
      }
      redraw = true;
      continue;
    }
    if (const auto* moved = std::get_if<event::PointerMoved>(&e)) pointer_ = moved->position;
    if (const auto* button = std::get_if<event::PointerButton>(&e)) pointer_ = button->position;
    if (std::holds_alternative<event::PointerLeft>(e)) pointer_.reset();
    if (std::holds_alternative<event::Wheel>(e)) person_scrolled_ = true;
    if (settle_.drops(e, root_, nodes_, focused_, pixel_scale())) continue;
    settle_.took(e, root_, nodes_, focused_, pixel_scale());
    EventContext context{pixel_scale(), false, std::nullopt, root_node_, &tree_};
    root_.handle_event(e, context);
    redraw = redraw || context.redraw_requested;
    const Widget* requested = nullptr;
    if (context.focus_request) {
      auto it = nodes_.find(*context.focus_request);
      if (it != nodes_.end()) {
        set_focus(it->second, is_pointer_event(e) ? FocusBy::Pointer : FocusBy::Keyboard);
        settle_.focus_taken();
        requested = it->second;
      }
    }
    if (context.focus_request_id) pending_focus_id_ = std::move(context.focus_request_id);
    if (note_use(e, requested)) used_now = true;
  }
  // What the person pressed is carried out on the controls they pressed, before the page may build
  // them anew (and their invocations with them) in its sync.
  dispatch_invocations(used_now);
  // Where the control in use is now, as the person sees it, before the page may change under it.
  if (!events.events.empty()) see_used_ = true;
  if (std::exchange(see_used_, false)) {
    used_.see(root_);
    settle_.see(root_, nodes_, pointer_in_points(), focused_);
  }

  SyncContext sync{&document_};
  root_.sync(sync);
  update_wants_frame_ = root_.update();

  const bool rescaled = take_theme();
  const Size size = layout_size();
  const double scale = pixel_scale();
  const bool structure = root_.take_structure_dirty();
  if (first_ || structure || rescaled || size != last_size_ || scale != last_scale_) {
    // The page changed by itself: what the person uses stays where it is. A new size or scale moves
    // everything anyway.
    const bool keep_place = !first_ && !rescaled && size == last_size_ && scale == last_scale_;
    last_size_ = size;
    last_scale_ = scale;
    layout(keep_place);
    continue_press();
    redraw = true;
    // Widgets built anew know nothing of the pointer, and a new size or scale moves widgets under a
    // pointer that stays: tell them where it is.
    if (pointer_) {
      EventContext context{pixel_scale(), false, std::nullopt, root_node_, &tree_};
      root_.handle_event(event::PointerMoved{*pointer_}, context);
    }
  }
  if (pending_focus_id_) {
    if (Widget* widget = find_focusable(*pending_focus_id_, {})) {
      set_focus(widget, FocusBy::Keyboard);
      // Asked for by a key the person pressed (Down in the sidebar, Ctrl+F): theirs to press.
      settle_.focus_taken();
      used_.use(focused_, false);
    }
    pending_focus_id_.reset();
    redraw = true;
  }
  // A held-back press shows on its control for a moment, and goes.
  const bool held_back = settle_.held_back_until().has_value();
  if (held_back != held_back_drawn_) redraw = true;
  if (redraw || theme_ != recorded_theme_ || root_.picture_changed()) {
    draw(first_ || events.expose);
    root_.mark_drawn();
    held_back_drawn_ = held_back;
  }
  if (first_) report_startup();

  // Those the page's own work asked for.
  dispatch_invocations(used_now);
  if (door_) door_->serve(root_);
  // An action asked for from outside is the person doing something else.
  if (host_.poll(root_) > 0) used_.let_go();
  if (used_.awaited() && !host_.is_in_flight(*used_.awaited())) used_.operation_ended();
  used_.frame_ended();
  host_acted_ = host_.take_acted();
  if (const std::size_t in_flight = host_.in_flight_count(); in_flight != in_flight_seen_) {
    in_flight_seen_ = in_flight;
    in_flight_since_ = std::chrono::steady_clock::now();
  }

  first_ = false;
  ++frames_;
  wake::end_frame();
}

// With ORVO_UI_STARTED_AT_NS (wall-clock nanoseconds taken just before the program was started),
// says how long the first frame took to reach the screen; bench/startup.sh reads it.
void FrameLoop::report_startup() {
  const char* started = std::getenv("ORVO_UI_STARTED_AT_NS");
  if (!started) return;
  long long start_ns = std::atoll(started);
  long long now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  std::fprintf(stderr, "startup: first frame presented after %.1f ms\n", (now_ns - start_ns) / 1e6);
}

void FrameLoop::set_minimum_size(Size minimum) {
  minimum_ = minimum;
  backend_.set_minimum_size({minimum_.width * theme_.ui_scale, minimum_.height * theme_.ui_scale});
}

bool FrameLoop::take_theme() {
  const float ui_scale = theme_.ui_scale;
  theme_ = root_.theme_override().value_or(Theme::dark());
  theme_.ui_scale = bounded_scale(theme_.ui_scale);
  theme_.text_scale = bounded_scale(theme_.text_scale);
  if (theme_.ui_scale != ui_scale) {
    backend_.set_minimum_size({minimum_.width * theme_.ui_scale, minimum_.height * theme_.ui_scale});
  }
  if (text_.text_scale() == theme_.text_scale) return false;
  text_.set_text_scale(theme_.text_scale);
  return true;
}

Size FrameLoop::layout_size() const {
  const Size window = backend_.size();
  return {std::max(window.width / theme_.ui_scale, minimum_.width),
          std::max(window.height / theme_.ui_scale, minimum_.height)};
}

double FrameLoop::pixel_scale() const { return backend_.scale() * theme_.ui_scale; }

void FrameLoop::layout(bool keep_used_in_place) {
  tree_.clear();
  nodes_.clear();
  LayoutContext context{static_cast<float>(pixel_scale()), 14.0f, &text_, last_size_};
  root_node_ = root_.build_layout(tree_, context, nodes_);
  tree_.compute(root_node_, last_size_, text_);
  root_.apply_layout(tree_, root_node_, 0, 0);
  // Before focus finds its successor: a control focused for the person (an opening form's field) is
  // then brought into view from where the used control stands.
  used_.after_layout(root_, nodes_, keep_used_in_place);
  see_used_ = true;
  keep_focus_after_layout();
  if (Widget* wanted = opening_form_field(root_)) {
    const bool laid_out = std::any_of(nodes_.begin(), nodes_.end(), [&](const auto& n) { return n.second == wanted; });
    if (laid_out) set_focus(wanted, FocusBy::Keyboard);
  }
  settle_.focus_given(root_, nodes_, focused_);
  // What comes under a still pointer because the page changed by itself (not because the person
  // scrolled, or the window changed size) is not what the person aimed at.
  if (keep_used_in_place && !person_scrolled_) {
    settle_.after_change(root_, nodes_, pointer_in_points());
  } else {
    settle_.see(root_, nodes_, pointer_in_points(), focused_);
  }
}

std::optional<Point> FrameLoop::pointer_in_points() const {
  if (!pointer_) return std::nullopt;
  const double scale = pixel_scale() > 0 ? pixel_scale() : 1.0;
  return Point{pointer_->x / scale, pointer_->y / scale};
}

bool FrameLoop::settling(const Widget& widget) { return settle_.settling(root_, nodes_, widget, focused_); }

void FrameLoop::keep_focus_after_layout() {
  if (!focused_) return;
  // A focused widget that is no longer in the tree has gone with its old subtree; one in the tree
  // that does not know it has focus is a new widget that took the old one's place in memory.
  bool alive = false;
  for (const auto& [node, widget] : nodes_) alive = alive || widget == focused_;
  if (alive && focused_->has_focus()) {
    remember_focus_place();
    return;
  }
  // One still in the tree but no longer laid out (a narrow window's page behind its list) is told it
  // lost focus, or it would draw its ring again beside the next focused control's.
  if (!alive && is_in_tree(root_, focused_)) focused_->set_focus(false);
  focused_ = nullptr;
  const std::vector<FocusPlace> before = std::move(focus_place_);
  const std::size_t at = focus_place_index_;
  focus_place_.clear();
  // The focused control built anew keeps focus, also while it rests (disabled until its answer
  // comes): focus passing on would let the next key act on a neighbour.
  Widget* successor = nullptr;
  if (!focused_id_.empty()) {
    successor = find_focusable(focused_id_, focused_type_);
    if (!successor) successor = find_focusable(focused_id_, focused_type_, Resting::Included);
  }
  if (!successor && !focused_heir_.empty()) successor = find_focusable(focused_heir_, {}, Resting::Included);
  // A field of another opening of the form (opened for another account in its place) edits another
  // text: the keys the person meant for the old field go to no control, and Tab goes on from there.
  if (successor && form_of(*successor) != focused_form_) {
    if (at < before.size()) {
      parked_ = before;
      parked_at_ = at;
    }
    return;
  }
  if (successor || at >= before.size()) {
    if (successor) set_focus(question_cancel_after(*successor, before).value_or(successor), focused_by_, Reveal::No);
    return;
  }
  // The stops now, known the same way, in order.
  struct Stop {
    Widget* widget;
    std::uint8_t region;
  };
  std::vector<Stop> now;
  std::map<std::tuple<std::string, std::string, std::size_t>, std::size_t> index_of;
  std::map<std::pair<std::string, std::string>, std::size_t> seen;
  for (const auto& [widget, region] : tab_stops()) {
    std::string id = widget->widget_id().value_or("");
    std::string type(widget->type_name());
    const std::size_t ordinal = seen[{id, type}]++;
    index_of.emplace(std::tuple{std::move(id), std::move(type), ordinal}, now.size());
    now.push_back({widget, region});
  }
  const std::uint8_t region = before[at].region;
  auto find = [&](const FocusPlace& place) -> std::optional<std::size_t> {
    auto it = index_of.find({place.id, place.type, place.ordinal});
    if (it == index_of.end() || now[it->second].region != region) return std::nullopt;
    return it->second;
  };
  // The one now at its place among alike controls takes focus.
  if (auto same = find(before[at])) {
    set_focus(now[*same].widget, focused_by_, Reveal::No);
    return;
  }
  // A control beside it that now rests (its row gone, or its answer awaited) is where the person's
  // keys were aimed: the focus stays with that row, taking no keys, rather than passing on.
  for (const std::size_t beside : {at + 1, at - 1}) {
    if (beside >= before.size() || before[beside].region != region || before[beside].id.empty()) continue;
    Widget* resting = find_focusable(before[beside].id, before[beside].type, Resting::Included);
    if (resting && !resting->is_enabled()) {
      set_focus(resting, focused_by_, Reveal::No);
      return;
    }
  }
  // Its nearest neighbours that are still there, in the same part of the window.
  std::optional<std::size_t> after;
  std::optional<std::size_t> prior;
  for (std::size_t i = at + 1; !after && i < before.size() && before[i].region == region; ++i) after = find(before[i]);
  for (std::size_t i = at; !prior && i-- > 0 && before[i].region == region;) prior = find(before[i]);
  // What arrived between them took its place (a confirmation step replacing its button): focus goes
  // to its Cancel when it has one, else to its first control. A control that rested asked nothing:
  // what sorted in between its old neighbours when its row was dropped (another network's Connect,
  // another device's button) is no answer of it, and only a question's Cancel takes its focus.
  std::optional<std::size_t> arrival;
  const std::size_t from = prior ? *prior + 1 : 0;
  const std::size_t to = after ? *after : now.size();
  for (std::size_t i = from; i < to; ++i) {
    if (now[i].region != region) continue;
    const auto* button = dynamic_cast<const Button*>(now[i].widget);
    const bool cancel = button && button->is_escape_cancel();
    if ((!arrival && !focused_rested_) || cancel) arrival = i;
    if (cancel) break;
  }
  if (arrival) {
    set_focus(now[*arrival].widget, focused_by_);
    return;
  }
  // A control that rested (its row gone, said so, its controls rested) took no keys; the person
  // pressing keys on it expects nothing to happen. The controls that stood beside it are another
  // row's, another device's: the focus waits at its place, on no control, and Tab and Shift+Tab go
  // on from there.
  if (focused_rested_) {
    parked_ = before;
    parked_at_ = at;
    return;
  }
  if (after || prior) {
    set_focus(now[after ? *after : *prior].widget, focused_by_);
    return;
  }
  // Nothing of its part of the window is left near it: that part's first stop.
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (now[i].region == region) {
      set_focus(now[i].widget, focused_by_);
      return;
    }
  }
}

Widget* FrameLoop::parked_neighbour(bool backwards) const {
  std::map<std::tuple<std::string, std::string, std::size_t>, Widget*> now;
  std::map<std::pair<std::string, std::string>, std::size_t> seen;
  for (const auto& [widget, region] : tab_stops()) {
    std::string id = widget->widget_id().value_or("");
    std::string type(widget->type_name());
    const std::size_t ordinal = seen[{id, type}]++;
    now.emplace(std::tuple{std::move(id), std::move(type), ordinal}, widget);
  }
  const auto find = [&](const FocusPlace& place) -> Widget* {
    auto it = now.find({place.id, place.type, place.ordinal});
    return it == now.end() ? nullptr : it->second;
  };
  if (backwards) {
    for (std::size_t i = parked_at_; i-- > 0;) {
      if (Widget* widget = find(parked_[i])) return widget;
    }
    return nullptr;
  }
  for (std::size_t i = parked_at_ + 1; i < parked_.size(); ++i) {
    if (Widget* widget = find(parked_[i])) return widget;
  }
  return nullptr;
}

std::optional<Widget*> FrameLoop::question_cancel_after(Widget& successor, const std::vector<FocusPlace>& before) {
  // The focused button that asked now says something else (it confirms); a Cancel that Escape
  // presses, new right after it, is the question's safe choice.
  const auto* button = dynamic_cast<const Button*>(&successor);
  if (!button || !focused_label_ || button->label() == *focused_label_ || !successor.is_focusable()) return std::nullopt;
  const auto stops = tab_stops();
  auto it = std::find_if(stops.begin(), stops.end(), [&](const auto& stop) { return stop.first == &successor; });
  if (it == stops.end() || ++it == stops.end()) return std::nullopt;
  const auto* cancel = dynamic_cast<const Button*>(it->first);
  if (!cancel || !cancel->is_escape_cancel()) return std::nullopt;
  const std::string id = cancel->widget_id().value_or("");
  const bool was_there = std::any_of(before.begin(), before.end(), [&](const FocusPlace& place) {
    return place.id == id && place.type == cancel->type_name();
  });
  if (was_there) return std::nullopt;
  return it->first;
}

Widget* FrameLoop::find_focusable(std::string_view id, std::string_view type, Resting resting) const {
  std::unordered_set<const Widget*> laid_out;
  for (const auto& [node, widget] : nodes_) laid_out.insert(widget);
  std::vector<Widget*> order;
  collect_focusable(root_, laid_out, resting == Resting::Included, order);
  Widget* found = nullptr;
  for (Widget* widget : order) {
    if (widget->widget_id() != id || (!type.empty() && widget->type_name() != type)) continue;
    if (found) return nullptr;
    found = widget;
  }
  return found;
}

void FrameLoop::continue_press() {
  Widget* held = settle_.held_control(root_, nodes_);
  // Buttons, switches and sliders complete a press on release; a press on a text field or a
  // dropdown has done what it does already.
  if (!held || !pointer_) return;
  if (!dynamic_cast<Button*>(held) && !dynamic_cast<Toggle*>(held) && !dynamic_cast<Slider*>(held)) return;
  const auto node = std::find_if(nodes_.begin(), nodes_.end(), [&](const auto& entry) { return entry.second == held; });
  if (node == nodes_.end()) return;
  // The press again, where the pointer is held: a control built anew knows nothing of it. The focus
  // it asks for is the control's already (see keep_focus_after_layout).
  EventContext context{pixel_scale(), false, std::nullopt, node->first, &tree_};
  held->handle_event(event::PointerButton{MouseButton::Primary, true, *pointer_}, context);
}

void FrameLoop::dispatch_invocations(bool used_now) {
  while (auto invocation = root_.take_control_invocation()) {
    const std::optional<RequestId> started = host_.dispatch(root_, *invocation);
    if (started && used_now) used_.awaits(*started);
  }
}

void FrameLoop::draw(bool whole) {
  ++recorded_;
  recorded_theme_ = theme_;
  scene_.clear();
  PresenceContext presence{Rect{0, 0, last_size_.width, last_size_.height}};
  root_.draw_with_presence(scene_, Affine::identity(), text_, theme_, presence);
  root_.draw_overlay(scene_, Affine::identity(), text_, theme_, presence);
  // A press held back: a thin ring in the warning colour around the control, where the focus ring
  // would be, says the press was not taken (yet).
  if (const std::optional<Rect> held = settle_.held_back_at(root_, nodes_)) {
    constexpr double kOutset = 3;
    constexpr double kRadius = 9;
    scene_.stroke(RoundedRect::from_rect(held->inset(-kOutset, -kOutset), kRadius), theme_.warning, Affine::identity(),
                  StrokeStyle{2});
  }
  // A wake that changed nothing on the screen presents nothing: the window already shows it.
  if (!whole && presented_ > 0 && theme_.background == presented_background_ && last_scale_ == presented_scale_ &&
      text_.text_scale() == presented_text_scale_ && last_size_ == presented_size_ &&
      same_picture(scene_, presented_scene_)) {
    return;
  }
  backend_.present(scene_, text_, theme_.background, last_scale_);
  ++presented_;
  presented_scene_ = scene_;
  presented_background_ = theme_.background;
  presented_scale_ = last_scale_;
  presented_text_scale_ = text_.text_scale();
  presented_size_ = last_size_;
}

bool FrameLoop::note_use(const Event& event, const Widget* focus_requested) {
  const auto* button = std::get_if<event::PointerButton>(&event);
  const auto* key = std::get_if<event::Key>(&event);
  const bool pressed = button && button->pressed;
  const bool typed = (key && key->pressed) || std::holds_alternative<event::TextInput>(event);
  // Moving the pointer or letting a button go does nothing; scrolling does something else.
  if (!pressed && !typed && !std::holds_alternative<event::Wheel>(event)) return false;
  // A press on the focused control (which asks for focus only when it has none) or a key into it.
  const auto on_focused = [&] {
    if (!focused_ || !pressed) return false;
    if (focus_requested) return focus_requested == focused_;
    const double scale = pixel_scale() > 0 ? pixel_scale() : 1.0;
    return focused_->get_rect().contains(Point{button->position.x / scale, button->position.y / scale});
  };
  if (!(focused_ && typed) && !on_focused()) {
    used_.let_go();
    return false;
  }
  if (used_.widget() == focused_) {
    used_.act();
  } else {
    used_.use(focused_, true);
  }
  return true;
}

void FrameLoop::set_focus(Widget* widget, FocusBy by, Reveal reveal) {
  if (widget == focused_) return;
  see_used_ = true;
  parked_.clear();
  if (focused_) focused_->set_focus(false);
  focused_ = widget;
  focused_by_ = by;
  focused_id_ = widget ? widget->widget_id().value_or("") : "";
  focused_type_ = widget ? std::string(widget->type_name()) : "";
  focused_heir_ = widget ? widget->focus_heir().value_or("") : "";
  focused_form_ = widget ? form_of(*widget) : 0;
  const auto* button = dynamic_cast<const Button*>(widget);
  focused_label_ = button ? std::optional<std::string>(button->label()) : std::nullopt;
  if (focused_) {
    focused_->set_focus(true);
    // Scroll containers bring a widget the keyboard focused into view. One a press focused stays
    // where it is, under the pointer, so that the release completes the click; the successor of a
    // rebuilt control stays where the control was.
    if (by == FocusBy::Keyboard && reveal == Reveal::Yes) root_.reveal_descendant(focused_);
  }
  remember_focus_place();
}

}  // namespace orvo_ui
