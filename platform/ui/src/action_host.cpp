/*
 * An ActionHost turns action invocations into operations and follows each one until it finishes.
 * An invocation is resolved into an operation class, kind and JSON payload, either by a set
 * resolver or by searching the widget tree. Setting operations are decoded and applied to the
 * document at once; all others go to the root widget, which may keep them in flight. Other threads
 * queue requests and cancels under a mutex and wake the UI thread, whose poll starts them, asks
 * the root for results, sends replies and keeps a bounded list of completions.
 */
#include "orvo_ui/action_host.h"

#include <random>
#include <utility>

#include "orvo_actions/resource.h"
#include "orvo_doc/document.h"
#include "orvo_log/log.h"
#include "orvo_ui/wake.h"
#include "orvo_ui/widget.h"

namespace orvo_ui {
namespace {

// Used by poll_in_flight when a request is flagged cancelled and the root reports no result of its
// own.
constexpr std::string_view kCancelledMessage = "operation cancelled";
// Given as the rejection for every queued request while accepts_outside_ is false.
constexpr std::string_view kNoOutsideRequests = "this application takes no action requests from outside";

// The root answers for the application's resource tree; widgets below it may publish resources of
// their own (a button pressed through the action system), so the walk goes on depth first through
// the widget tree, asking each widget as the root was asked. A widget's whole resource list is
// looked through last: for the root it is the full tree, whose build may ask the running system,
// and a button press must not pay for it.
std::optional<orvo_actions::Resource> find_resource(Widget& widget, const std::string& id) {
  if (auto direct = widget.resource(id)) return direct;
  for (Widget* child : widget.children_mut()) {
    if (auto found = find_resource(*child, id)) return found;
  }
  for (auto& top : widget.resources()) {
    if (const auto* hit = top.find(id)) return *hit;
  }
  return std::nullopt;
}

// Set only while take_queued starts one queued request, so code reached from that start can read
// the caller; it is reset to 0 afterwards, so 0 means no outside request is starting on this
// thread.
thread_local std::uint64_t starting_caller = 0;

}  // namespace

std::uint64_t starting_request_caller() { return starting_caller; }

// Fills the id eight bytes per draw from a per-thread 64-bit engine seeded once, low byte first;
// for a 16-byte id, two draws fill bytes 0–7 and then 8–15.
RequestId new_request_id() {
  static thread_local std::mt19937_64 engine{std::random_device{}()};
  RequestId id{};
  for (std::size_t i = 0; i < id.size(); i += 8) {
    std::uint64_t bits = engine();
    for (std::size_t j = 0; j < 8; ++j) id[i + j] = static_cast<std::uint8_t>(bits >> (8 * j));
  }
  return id;
}

std::expected<ResolvedOperation, std::string> resolve_from_tree(Widget& root,
                                                                const orvo_actions::ControlInvocation& invocation) {
  auto resource = find_resource(root, invocation.resource_id);
  if (!resource) return std::unexpected("no resource " + invocation.resource_id);
  const auto* spec = resource->find_action(invocation.action);
  if (!spec) return std::unexpected("resource " + invocation.resource_id + " has no action " + invocation.action);
  // build_json checks the JSON arguments against the action's spec, and its error message becomes
  // the resolution error.
  auto encoded = spec->build_json(std::string_view(invocation.args_json));
  if (!encoded) return std::unexpected(encoded.error().message);
  return ResolvedOperation{spec->operation_class, std::move(encoded->kind),
                           std::move(encoded->payload)};
}

std::expected<ResolvedOperation, std::string> ActionHost::resolve(Widget& root,
                                                                  const orvo_actions::ControlInvocation& invocation) {
  // A set resolver replaces the tree search completely; the tree is not consulted as a fallback.
  return resolver_ ? resolver_(root, invocation) : resolve_from_tree(root, invocation);
}

std::optional<RequestId> ActionHost::dispatch(Widget& root, const orvo_actions::ControlInvocation& invocation) {
  auto resolved = resolve(root, invocation);
  if (!resolved) {
    orvo_log::warn("action dispatch failed",
                   {{"resource", invocation.resource_id}, {"action", invocation.action}, {"error", resolved.error()}});
    return std::nullopt;
  }
  RequestId id{};
  StartAnswer answer = start(root, *resolved, &id);
  if (auto* rejected = std::get_if<start::Rejected>(&answer)) {
    orvo_log::warn("action dispatch failed", {{"kind", resolved->kind}, {"error", rejected->message}});
  } else if (std::holds_alternative<start::NotHandled>(answer)) {
    orvo_log::warn("action dispatch failed", {{"kind", resolved->kind}, {"error", "no widget handles this operation"}});
  }
  // A Completed answer, such as a setting applied at once, also returns nullopt, so callers see
  // only in-flight starts as an id.
  if (std::holds_alternative<start::InFlight>(answer)) return id;
  return std::nullopt;
}

// Unlike dispatch it logs nothing: a resolution failure comes back as Rejected with the resolver's
// message, and id_out is left untouched.
StartAnswer ActionHost::request(Widget& root, const orvo_actions::ActionAddress& address, std::string_view args_json,
                                RequestId* id_out) {
  auto resolved = resolve(root, {address.resource, address.action, std::string(args_json)});
  if (!resolved) return start::Rejected{resolved.error()};
  return start(root, *resolved, id_out);
}

StartAnswer ActionHost::start(Widget& root, const ResolvedOperation& operation, RequestId* id_out) {
  // The id is made before starting so the root can tag its work with it; it is written to id_out
  // even if the start is rejected.
  RequestId id = new_request_id();
  if (id_out) *id_out = id;
  StartAnswer answer =
      operation.cls == OperationClass::Setting
          ? run_setting(operation)
          : root.start_resource_operation_with_document(id, operation.cls, operation.kind, operation.payload,
                                                        document_);
  // Only in-flight answers are tracked for poll_in_flight; acted_ is set for both in-flight and
  // completed answers.
  if (std::holds_alternative<start::InFlight>(answer)) in_flight_.push_back({id, false, {}});
  if (std::holds_alternative<start::InFlight>(answer) || std::holds_alternative<start::Completed>(answer)) {
    acted_ = true;
  }
  return answer;
}

StartAnswer ActionHost::run_setting(const ResolvedOperation& operation) {
  // Both the registry and the document are needed; without either, every setting is rejected.
  if (!registry_ || !document_) return start::Rejected{"setting actions cannot be carried out here"};
  orvo_actions::EncodedAction encoded{operation.kind, operation.payload};
  auto action = registry_->decode(encoded);
  if (!action) return start::Rejected{action.error().display()};
  // The keeper, when set, can veto the decoded action before it touches the document.
  if (keeper_) {
    if (auto kept = keeper_(**action); !kept) return start::Rejected{kept.error()};
  }
  // No context is given here, so dispatch_typed uses default_context alone.
  auto done = dispatch_typed(*document_, **action, std::move(encoded), std::nullopt);
  if (!done) return start::Rejected{done.error().display()};
  return start::Completed{};
}

std::expected<void, orvo_actions::ActionError> ActionHost::dispatch_typed(
    orvo_doc::Document& document, const orvo_actions::TypedAction& action, orvo_actions::EncodedAction encoded,
    std::optional<orvo_actions::ActionContext> context) {
  // When recorded heads exist, they serve as the before-state and are reported with the new heads
  // after success; otherwise the current heads are taken.
  const std::optional<orvo_actions::Heads> recorded = orvo_actions::typed_action_before(document);
  orvo_actions::Heads before = recorded ? *recorded : document.get_heads();
  const auto& actor_bytes = document.actor_id().to_bytes();
  std::vector<std::uint8_t> actor(actor_bytes.begin(), actor_bytes.end());

  context = dispatch_context(default_context, std::move(context));
  const orvo_actions::LocalTransport transport{};
  auto receipt = context ? orvo_actions::dispatch_by_with_context(document, action, encoded, transport,
                                                                  std::move(actor), std::move(*context))
                         : orvo_actions::dispatch_by(document, action, encoded, transport, std::move(actor));
  if (!receipt) return std::unexpected(std::move(receipt.error()));

  if (recorded) orvo_actions::report_typed_action(document, *recorded, document.get_heads());
  // first_heads is set once, from the first successful dispatch, and later successes leave it
  // alone; failures change neither it nor last_action.
  if (!first_heads) first_heads = std::move(before);
  last_action = std::move(encoded);
  return {};
}

void ActionHost::dispatch_with_context(orvo_doc::Document& document, const orvo_actions::TypedAction& action,
                                       orvo_actions::EncodedAction encoded,
                                       std::optional<orvo_actions::ActionContext> context) {
  // The kind is copied first because encoded is moved into dispatch_typed, yet the warning still
  // names it.
  const std::string action_namespace = encoded.kind;
  auto dispatched = dispatch_typed(document, action, std::move(encoded), std::move(context));
  if (!dispatched) {
    orvo_log::warn("action dispatch failed",
                   {{"error", dispatched.error().display()}, {"namespace", action_namespace}});
  }
}

// With neither context the result is nullopt, with one it is that one, and with both the given
// context is enriched by the host default.
std::optional<orvo_actions::ActionContext> dispatch_context(
    const std::optional<orvo_actions::ActionContext>& host_default, std::optional<orvo_actions::ActionContext> given) {
  if (!host_default) return given;
  if (!given) return host_default;
  return given->enriched_by(*host_default);
}

// Tickets start at 1 and rise under the mutex, so 0 never names a queued request; the wake comes
// after the lock is released.
std::uint64_t ActionHost::submit(ActionRequest request) {
  std::uint64_t ticket = 0;
  {
    std::lock_guard lock(queue_mutex_);
    ticket = ++last_ticket_;
    queued_requests_.emplace_back(ticket, std::move(request));
  }
  WakeHandle{}.wake();
  return ticket;
}

// Succeeds only while the request is still queued; once take_queued has taken it, this returns
// false.
bool ActionHost::withdraw(std::uint64_t ticket) {
  std::lock_guard lock(queue_mutex_);
  return std::erase_if(queued_requests_, [&](const auto& queued) { return queued.first == ticket; }) > 0;
}

// The cancel is applied on the next take_queued, which flags matching in-flight entries; an id
// matching nothing is dropped silently.
void ActionHost::cancel(const RequestId& id) {
  {
    std::lock_guard lock(queue_mutex_);
    queued_cancels_.push_back(id);
  }
  WakeHandle{}.wake();
}

std::size_t ActionHost::take_queued(Widget& root) {
  std::vector<std::pair<std::uint64_t, ActionRequest>> requests;
  std::vector<RequestId> cancels;
  {
    std::lock_guard lock(queue_mutex_);
    // Swapping the queues out lets replies run without the mutex held, and anything submitted
    // meanwhile waits for the next poll.
    requests.swap(queued_requests_);
    cancels.swap(queued_cancels_);
  }
  // Cancels reach only requests in flight before this batch, since ids for this batch's requests
  // are made later in the loop.
  for (const auto& id : cancels) {
    for (auto& pending : in_flight_) {
      if (pending.id == id) pending.cancel = true;
    }
  }
  for (auto& queued : requests) {
    ActionRequest& request = queued.second;
    RequestId id{};
    starting_caller = request.caller;
    StartAnswer answer = accepts_outside_ ? this->request(root, request.address, request.args_json, &id)
                                          : StartAnswer{start::Rejected{std::string(kNoOutsideRequests)}};
    starting_caller = 0;
    // start pushed the new entry last, so the reply is attached there to also receive the finish.
    if (std::holds_alternative<start::InFlight>(answer) && !in_flight_.empty() && in_flight_.back().id == id) {
      in_flight_.back().reply = request.reply;
    }
    // Every reply gets RequestStarted, rejections included; if resolution failed, the id is still
    // all zero.
    if (request.reply) request.reply(RequestStarted{id, answer});
  }
  // The count includes rejected requests.
  return requests.size();
}

std::size_t ActionHost::poll(Widget& root) {
  const std::size_t taken = take_queued(root);
  poll_in_flight(root);
  return taken;
}

// After a last poll, requests still in flight whose root reports them unsettled get
// RequestUnsettled, and they remain in in_flight_.
void ActionHost::answer_at_quit(Widget& root) {
  poll_in_flight(root);
  for (const auto& pending : in_flight_) {
    if (!pending.reply) continue;
    if (auto message = root.unsettled_at_quit(pending.id)) {
      pending.reply(RequestUnsettled{pending.id, std::move(*message)});
    }
  }
}

void ActionHost::poll_in_flight(Widget& root) {
  for (auto it = in_flight_.begin(); it != in_flight_.end();) {
    std::optional<OperationCompletion> done = root.poll_operation_results(it->id, it->cancel);
    // The root sees the cancel flag first; if it returns nothing, a Cancelled completion is made
    // here, so a cancelled request ends on this poll.
    if (!done && it->cancel) done = completion::Cancelled{std::string(kCancelledMessage)};
    if (!done) {
      ++it;
      continue;
    }
    acted_ = true;
    if (it->reply) it->reply(RequestFinished{it->id, *done});
    // Past kKeptCompletions, the oldest completion is dropped first.
    completions_.emplace_back(it->id, std::move(*done));
    // Nobody may be taking them: only the latest are kept.
    if (completions_.size() > kKeptCompletions) completions_.erase(completions_.begin());
    it = in_flight_.erase(it);
  }
}

bool ActionHost::is_in_flight(const RequestId& id) const {
  for (const auto& pending : in_flight_) {
    if (pending.id == id) return true;
  }
  return false;
}

std::vector<std::pair<RequestId, OperationCompletion>> ActionHost::take_completions() {
  // Returns the kept completions and leaves the list empty.
  return std::exchange(completions_, {});
}

}  // namespace orvo_ui
