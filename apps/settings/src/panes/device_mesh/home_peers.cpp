/*
 * Runs the relay administration program for home peers from the device mesh pane and turns its
 * results into each peer row's status text. The pane has one admin slot: admin_command_ holds the
 * running command and admin_command_peer_ the peer it concerns, while a user request waits in
 * waiting_admin_ until the slot is free. poll_admin_command reaps a finished command,
 * end_admin_command records status, last-seen time and a reloaded peer list, and then the waiting
 * request starts. run_periodic_admin_work fills an idle slot with the waiting request, else a
 * retry of pending removals, else a status check of the next peer in turn.
 */
#include "panes/device_mesh/home_peers.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <variant>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "lib/settings_document.h"
#include "orvo_runtime/atomic_file.h"
#include "orvo_runtime/system_paths.h"
#include "orvo_runtime/text.h"
#include "panes/device_mesh/device_mesh_pane.h"
#include "settings_store/json_document.h"

namespace settings::panes::device_mesh {
namespace {

// Age thresholds used by last_seen_text, in milliseconds.
constexpr std::uint64_t kMinuteMs = 60'000;
constexpr std::uint64_t kHourMs = 3'600'000;
// As the reader's limit: a file this large was not written here.
constexpr std::size_t kHomePeerHealthCap = 1'048'576;

// A non-object, a missing member and a member that is not a boolean all read as false.
bool member_true(const nlohmann::ordered_json& object, const char* name) {
  if (!object.is_object()) return false;
  const auto member = object.find(name);
  return member != object.end() && member->is_boolean() && member->get<bool>();
}

// Returns the first peer with that device node id. The pointer refers into peers and is valid only
// until that vector changes, for example when home_peers_ is reloaded.
const services::HomePeerRegistration* find_peer(const std::vector<services::HomePeerRegistration>& peers, std::string_view id) {
  const auto found =
      std::ranges::find_if(peers, [id](const services::HomePeerRegistration& peer) { return peer.device_node_id == id; });
  return found == peers.end() ? nullptr : &*found;
}

}  // namespace

bounded_command::PreparedCommand relay_admin_command(std::string_view subcommand,
                                                     const std::filesystem::path& identity_root,
                                                     const services::HomePeerRegistration& peer,
                                                     const std::optional<std::string>& label) {
  // The peer's device node id and relay service node id each go in as a separate argument after
  // their option.
  bounded_command::PreparedCommand command{system_paths::system_path(kRelayAdminProgram).string(),
                                           {std::string(subcommand), "--identity-root", identity_root.string(),
                                            "--device", peer.device_node_id, "--service", peer.relay_service_node_id}};
  // --label and its value come last, and only when a label is given, as for a rename.
  if (label) {
    command.arguments.emplace_back("--label");
    command.arguments.push_back(*label);
  }
  return command;
}

bounded_command::PreparedCommand retry_removals_command(const std::filesystem::path& identity_root) {
  return {system_paths::system_path(kRelayAdminProgram).string(),
          {std::string(kHomePeerRetryRemovals), "--identity-root", identity_root.string()}};
}

// Text that fails to parse and JSON that is not an object both give none; an object with neither
// member gives an answer with both flags false.
std::optional<HomePeerAnswer> read_home_peer_answer(std::string_view standard_output) {
  const auto value = settings_store::json_document::parse(standard_output);
  if (!value || !value->is_object()) return std::nullopt;
  return HomePeerAnswer{member_true(*value, "files_ready"), member_true(*value, "decommissioned")};
}

std::string_view home_peer_online_text(const HomePeerAnswer& answer) {
  // decommissioned wins over files_ready.
  if (answer.decommissioned) return "Removed";
  return answer.files_ready ? "Online · Files ready" : "Online · Syncing files";
}

std::uint64_t unix_millis(std::chrono::system_clock::time_point now) {
  const auto since = now.time_since_epoch();
  // A time before the epoch gives 0 rather than a wrapped, huge unsigned value.
  if (since.count() < 0) return 0;
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return static_cast<std::uint64_t>(millis);
}

std::string last_seen_text(std::uint64_t last_seen_ms, std::chrono::system_clock::time_point now) {
  const std::uint64_t now_ms = unix_millis(now);
  // A last-seen time ahead of now, as after the clock moved back, counts as age 0. For example,
  // now 7,500,000 and last seen 300,000 give an age of 7,200,000 ms, past an hour, so the text is
  // "2 h ago". An age of 150,000 gives "2 min ago" by integer division.
  const std::uint64_t age = now_ms > last_seen_ms ? now_ms - last_seen_ms : 0;
  if (age < kMinuteMs) return "Offline · Last seen just now";
  if (age < kHourMs) return fmt::format("Offline · Last seen {} min ago", age / kMinuteMs);
  return fmt::format("Offline · Last seen {} h ago", age / kHourMs);
}

std::expected<void, std::string> write_home_peer_health(
    const std::unordered_map<std::string, std::uint64_t>& last_seen) {
  const auto path = services::home_peer_health_path();
  const auto target = atomic_file::write_target(path);
  // The current content is read from the target that atomic_file resolves for path, up to
  // kHomePeerHealthCap bytes; an empty optional means there is no file yet.
  auto existing = atomic_file::read_existing(target, kHomePeerHealthCap);
  if (!existing) return std::unexpected(std::move(existing.error()));
  // Members the map does not hold (one whose value could not be read, say) are kept as they are.
  nlohmann::ordered_json map = nlohmann::ordered_json::object();
  // With no file the write starts from an empty object. A file that is not a JSON object stops the
  // write instead of being overwritten.
  if (*existing) {
    auto stored = settings_store::json_document::parse(**existing);
    if (!stored || !stored->is_object()) {
      return std::unexpected(fmt::format("could not read {}: the file is not a JSON object", target.string()));
    }
    map = std::move(*stored);
  }
  // Values from the map replace stored ones for the same id; ids found only in the file keep their
  // stored values.
  for (const auto& [id, millis] : last_seen) map[id] = millis;
  return atomic_file::write(path, settings_store::json_document::pretty(map), 0600);
}

void DeviceMeshPane::run_relay_admin(const services::HomePeerRegistration& peer, std::string_view subcommand,
                                     std::optional<std::string> label) {
  // A busy slot drops this command here; callers that must not lose a command go through
  // request_relay_admin.
  if (admin_command_) return;
  // Marked before spawning so that both the failure and the success branch show their new status.
  mark_structure_dirty();
  auto started = bounded_command::spawn_prepared(relay_admin_command(subcommand, services::identity_root(), peer, label),
                                                 std::nullopt, kCommandOutputLimit, kRelayAdminTimeLimit);
  if (!started) {
    // A command that cannot start shows the peer offline with the spawn error and leaves the slot
    // empty.
    home_peer_status_[peer.device_node_id] = "Offline · " + started.error().display();
    return;
  }
  admin_command_ = std::move(*started);
  admin_command_peer_ = peer.device_node_id;
  // The row reads "Connecting…" until poll_admin_command sees the command end.
  home_peer_status_[peer.device_node_id] = std::string(kConnecting);
}

void DeviceMeshPane::request_relay_admin(const std::string& device_node_id, std::string_view subcommand,
                                         std::optional<std::string> label) {
  // The slot is busy most of the time when a peer is unreachable (its check may take a minute);
  // the user's command waits for it rather than being lost.
  waiting_admin_ = WaitingAdmin{device_node_id, std::string(subcommand), std::move(label)};
  start_waiting_admin();
}

void DeviceMeshPane::start_waiting_admin() {
  if (admin_command_ || !waiting_admin_) return;
  // The request is taken out before it runs, so a spawn failure inside run_relay_admin does not
  // bring it back.
  WaitingAdmin waiting = std::move(*waiting_admin_);
  waiting_admin_.reset();
  // A peer that left the list meanwhile has nothing left to rename or remove.
  if (const services::HomePeerRegistration* peer = find_peer(home_peers_, waiting.device_node_id)) {
    run_relay_admin(*peer, waiting.subcommand, std::move(waiting.label));
  }
}

void DeviceMeshPane::poll_admin_command() {
  if (!admin_command_) return;
  // An error from try_wait also ends the command; only a successful poll reporting Running keeps
  // it in the slot.
  auto polled = admin_command_->try_wait();
  if (polled && std::holds_alternative<bounded_command::AsyncCommand::Running>(*polled)) return;
  admin_command_.reset();
  // The slot is emptied of both command and peer before end_admin_command, so start_waiting_admin
  // afterwards finds it free.
  const std::optional<std::string> key = std::exchange(admin_command_peer_, std::nullopt);
  end_admin_command(key, polled);
  mark_structure_dirty();
  start_waiting_admin();
}

void DeviceMeshPane::end_admin_command(
    const std::optional<std::string>& key,
    const std::expected<bounded_command::AsyncCommand::Poll, bounded_command::Error>& polled) {
  // The retry of pending removals is about no peer of the list: it only changes the list.
  const bool about_peer = key && *key != kPendingRemovalsPeer;
  if (!polled) {
    if (about_peer) home_peer_status_[*key] = "Offline · " + polled.error().display();
    return;
  }
  // Running returned earlier, so a successful poll here holds the finished Output.
  const auto& output = std::get<bounded_command::Output>(*polled);
  if (output.status.success()) {
    const auto answer = read_home_peer_answer(output.standard_output);
    if (!answer) {
      // The row does not stay "Connecting…" for an answer it cannot read.
      if (about_peer) home_peer_status_[*key] = std::string(kUnreadableAnswer);
      return;
    }
    if (about_peer) {
      home_peer_status_[*key] = std::string(home_peer_online_text(*answer));
      // The last-seen time is the wall clock when the end is polled, not when the peer answered.
      home_peer_last_seen_[*key] = unix_millis(clock_.wall());
      // The times stay in memory when the file cannot be written.
      (void)write_home_peer_health(home_peer_last_seen_);
    }
    // The peer list is reloaded after every command that succeeded with a readable answer, the
    // removal retry included, since a rename or removal changes the list.
    home_peers_ = services::load_home_peers();
    paired_home_server_count_ = home_peers_.size();
    return;
  }
  // A failed removal retry changes nothing here; run_periodic_admin_work starts it again while
  // removals are still pending.
  if (!about_peer) return;
  // A failing peer with a known last-seen time shows its age; otherwise the row shows the
  // command's error detail, or "not reachable" as its fallback.
  if (const auto seen = home_peer_last_seen_.find(*key); seen != home_peer_last_seen_.end()) {
    home_peer_status_[*key] = last_seen_text(seen->second, clock_.wall());
  } else {
    home_peer_status_[*key] = "Offline · " + command_detail(output.standard_error, "not reachable");
  }
}

void DeviceMeshPane::run_periodic_admin_work() {
  if (admin_command_) return;
  if (waiting_admin_) {
    start_waiting_admin();
    return;
  }
  // Pending removals come before health checks, and peer checks stop while any removal remains
  // pending.
  if (services::has_pending_decommissions()) {
    auto started = bounded_command::spawn_prepared(retry_removals_command(services::identity_root()), std::nullopt,
                                                   kCommandOutputLimit, kRelayAdminTimeLimit);
    // One that cannot start is tried again at the next refresh.
    if (started) {
      admin_command_ = std::move(*started);
      admin_command_peer_ = std::string(kPendingRemovalsPeer);
    }
    return;
  }
  if (home_peers_.empty()) return;
  // The cursor only counts up and the modulo keeps it in range: with 3 peers, cursor values 0, 1,
  // 2, 3 check peers 0, 1, 2, 0, and a list that shrinks still yields a valid index.
  const services::HomePeerRegistration peer = home_peers_[health_check_cursor_ % home_peers_.size()];
  ++health_check_cursor_;
  run_relay_admin(peer, kHomePeerStatus, std::nullopt);
}

// The cached keys are rebuilt only when their node ids differ in count or order from home_peers_,
// so each peer keeps the same key strings from one pass to the next.
const std::vector<DeviceMeshPane::HomePeerKeys>& DeviceMeshPane::home_peer_keys() {
  const bool current = home_peer_keys_.size() == home_peers_.size() &&
                       std::ranges::equal(home_peer_keys_, home_peers_, [](const auto& keys, const auto& peer) {
                         return keys.device_node_id == peer.device_node_id;
                       });
  if (current) return home_peer_keys_;
  home_peer_keys_.clear();
  for (const services::HomePeerRegistration& peer : home_peers_) {
    const std::string& id = peer.device_node_id;
    home_peer_keys_.push_back({id, home_peer_key("name", id), home_peer_key("rename", id),
                               home_peer_key("remove", id), home_peer_key("cancel_remove", id)});
  }
  return home_peer_keys_;
}

void DeviceMeshPane::read_home_peer_keys(orvo_doc::Document& document) {
  // Rows are matched by index, so keys[i] and home_peers_[i] are the same peer, as home_peer_keys
  // has just made sure.
  const auto& keys = home_peer_keys();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string& id = keys[i].device_node_id;
    if (take_press(document, orvo_doc::kRoot, keys[i].rename)) {
      // A name field that cannot be read is taken as an empty string.
      const std::string name = lib::read_text(document, orvo_doc::kRoot, keys[i].name).value_or("");
      const std::string_view typed = orvo_runtime::text::trim_ascii_whitespace(name);
      // A refused name is shown in the status message. A name that passes but fails
      // valid_home_peer_label is ignored without a message. The label check sees the untrimmed
      // text, while the request sends the trimmed text.
      if (auto refused = orvo_runtime::text::written_name_refusal("the server name", typed)) {
        status_message_ = std::move(*refused);
        mark_structure_dirty();
      } else if (orvo_relay_protocol::home_peer::valid_home_peer_label(name)) {
        request_relay_admin(id, kHomePeerRename, std::string(typed));
      }
    }
    // Cancel is handled before Remove in the same pass, so a Cancel and a Remove pressed together
    // leave the Remove to start over with its warning.
    if (take_press(document, orvo_doc::kRoot, keys[i].cancel_remove)) {
      pending_removals_.erase(id);
      mark_structure_dirty();
    }
    // Removal takes two presses. The first marks the peer pending and shows the warning; a second
    // press while it is still pending clears the mark and requests the removal.
    if (take_press(document, orvo_doc::kRoot, keys[i].remove)) {
      if (pending_removals_.erase(id) > 0) {
        request_relay_admin(id, kHomePeerRemove, std::nullopt);
      } else {
        pending_removals_.insert(id);
        status_message_ = fmt::format(
            "Review the file-copy warning, then choose Revoke & remove to stop {} permanently", home_peers_[i].label);
      }
      mark_structure_dirty();
    }
  }
}

}  // namespace settings::panes::device_mesh
