/*
 * Drives pairing from the device mesh pane through two commands, run one at a time in
 * pairing_command_. A press of the pairing action with no candidate runs discovery of the chosen
 * kind, and its answer, checked by read_discovery_answer, becomes pair_candidate_. A later press
 * with that candidate runs the approval command for the same kind. Once approval succeeds, the
 * pane reloads home peers and status, and for a personal device also the trusted device rows.
 * discovering_ tells poll_pairing_command which step has ended, and pairing_kind_ which kind was
 * paired.
 */
#include "panes/device_mesh/pairing.h"

#include <utility>
#include <variant>

#include <fmt/format.h>

#include "orvo_log/log.h"
#include "orvo_runtime/command_failure.h"
#include "orvo_runtime/system_paths.h"
#include "orvo_runtime/text.h"
#include "panes/device_mesh/device_mesh_pane.h"
#include "panes/platform_failure.h"

namespace settings::panes::device_mesh {
namespace {

using orvo_runtime::text::is_control_character;
using orvo_runtime::text::is_unicode_whitespace;

// The next code point of valid UTF-8 text, advancing `at`.
char32_t next_code_point(std::string_view text, std::size_t& at) {
  // The sequence length comes from the lead byte alone: below 0x80 one byte, below 0xE0 two, below
  // 0xF0 three, otherwise four. The text must already have passed is_valid_utf8, so the
  // continuation bytes are there.
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // The mask keeps the lead byte's payload bits, and each continuation byte adds six more bits.
  // For example, 0xC3 0xA9 gives 0xC3 & 0x1F = 0x03, then (0x03 << 6) | (0xA9 & 0x3F) = 0xE9.
  char32_t point = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) point = (point << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  at += length;
  return point;
}

std::string pairing_detail(const bounded_command::Output& output) {
  // The second argument is the fallback text given to command_detail for this command's failures.
  return command_detail(output.standard_error, "the pairing window closed or was cancelled");
}

}  // namespace

void DeviceMeshPane::show_pairing(std::string message) {
  // The same text goes both to the pane's status line and to the pairing area.
  status_message_ = message;
  pairing_message_ = std::move(message);
}

bounded_command::PreparedCommand discovery_command(std::uint8_t kind) {
  return {system_paths::system_path(kEnrollProgram).string(),
          {kind == kPairPersonalDevice ? "discover-device" : "discover", "--timeout", "15"}};
}

std::vector<std::uint64_t> approval_workspace_ids(const services::RelayConfig& config,
                                                  const std::vector<services::WorkspaceLabel>& labels) {
  std::vector<std::uint64_t> ids;
  // Bindings win outright, and labels are used only when there is no binding at all. When both are
  // empty, the approval command gets no --workspace-id argument.
  if (!config.workspaces.empty()) {
    for (const auto& binding : config.workspaces) ids.push_back(binding.workspace_id);
  } else {
    for (const auto& label : labels) ids.push_back(label.id);
  }
  return ids;
}

bounded_command::PreparedCommand home_server_approval_command(const std::filesystem::path& identity_root,
                                                              const services::PairCandidate& candidate,
                                                              const std::vector<std::uint64_t>& workspace_ids) {
  // The launcher runs the control program, named as its first argument. The expected device and
  // service ids are the discovered ones that read_discovery_answer accepted.
  bounded_command::PreparedCommand command{std::string(kPolicyLauncher),
                                           {std::string(kControlProgram), "approve-enrollment", "--identity-root",
                                            identity_root.string(), "--expected-device", candidate.device_node_id,
                                            "--expected-service", candidate.relay_service_node_id}};
  for (std::uint64_t id : workspace_ids) {
    command.arguments.emplace_back("--workspace-id");
    command.arguments.push_back(std::to_string(id));
  }
  return command;
}

bounded_command::PreparedCommand personal_device_approval_command(const std::filesystem::path& identity_root,
                                                                  const std::filesystem::path& identity_dir,
                                                                  const services::PairCandidate& candidate) {
  return {std::string(kPolicyLauncher),
          {std::string(kControlProgram), "approve-device", "--identity-root", identity_root.string(), "--identity-dir",
           identity_dir.string(), "--expected-device", candidate.device_node_id, "--expected-service",
           candidate.relay_service_node_id}};
}

bool acceptable_node_id(std::string_view id) {
  // Validity is checked before the loop because next_code_point decodes without checking bounds or
  // continuation bytes.
  if (id.empty() || id.front() == '-' || !orvo_runtime::text::is_valid_utf8(id)) return false;
  for (std::size_t at = 0; at < id.size();) {
    const char32_t c = next_code_point(id, at);
    if (is_control_character(c) || is_unicode_whitespace(c)) return false;
  }
  return true;
}

std::expected<services::PairCandidate, std::string> read_discovery_answer(std::string_view standard_output) {
  // A decode failure and an unacceptable id give the same kInvalidIdentity message; the decoder's
  // own error is dropped.
  auto candidate = services::decode_pair_candidate(standard_output);
  if (!candidate || !acceptable_node_id(candidate->device_node_id) ||
      !acceptable_node_id(candidate->relay_service_node_id)) {
    return std::unexpected(std::string(kInvalidIdentity));
  }
  return std::move(*candidate);
}

void DeviceMeshPane::start_pairing(std::uint8_t kind) {
  // A press while a pairing command runs is ignored.
  if (pairing_command_) return;
  // A candidate of the other kind is dropped: the press asks for a new discovery.
  if (pair_candidate_ && pairing_kind_ != kind) pair_candidate_.reset();
  mark_structure_dirty();

  if (!pair_candidate_) {
    // pairing_kind_ is set only when discovery starts. The approval step uses kind, which equals
    // it, because a candidate of another kind was dropped above.
    pairing_kind_ = kind;
    auto started = bounded_command::spawn_prepared(discovery_command(kind), std::nullopt, kCommandOutputLimit,
                                                   kDiscoveryTimeLimit);
    if (!started) {
      show_pairing(
          failure_sentence("Could not start nearby discovery", bounded_command::failure_of(started.error())));
      return;
    }
    pairing_command_ = std::move(*started);
    discovering_ = true;
    show_pairing(kind == kPairPersonalDevice ? "Looking for your new device…" : "Looking for your new home server…");
    return;
  }

  bounded_command::PreparedCommand command;
  if (kind == kPairPersonalDevice) {
    // Only a personal device needs the identity directory; a home server approval runs without it.
    auto identity_dir = runtime_identity::unix::identity_dir_from_env();
    if (!identity_dir) {
      orvo_log::warn("pairing found no identity", {{"error", identity_dir.error().text}});
      show_pairing("Could not find your identity: " + identity_dir.error().text);
      return;
    }
    command = personal_device_approval_command(services::identity_root(), *identity_dir, *pair_candidate_);
  } else {
    command = home_server_approval_command(services::identity_root(), *pair_candidate_,
                                           approval_workspace_ids(config_, workspace_labels_));
  }
  auto started = bounded_command::spawn_prepared(command, std::nullopt, kCommandOutputLimit, kApprovalTimeLimit);
  if (!started) {
    show_pairing(failure_sentence("Could not start pairing", bounded_command::failure_of(started.error())));
    return;
  }
  pairing_command_ = std::move(*started);
  // With discovering_ false, poll_pairing_command treats the end of this command as the approval
  // step.
  discovering_ = false;
  show_pairing(fmt::format("Approving {} with code {}…", pair_candidate_->label, pair_candidate_->verification_code));
}

void DeviceMeshPane::poll_pairing_command() {
  if (!pairing_command_) return;
  auto polled = pairing_command_->try_wait();
  if (polled && std::holds_alternative<bounded_command::AsyncCommand::Running>(*polled)) return;
  pairing_command_.reset();
  // Resets the flag for the next command while keeping which step has just ended.
  const bool was_discovery = std::exchange(discovering_, false);
  mark_structure_dirty();

  // A poll error keeps any held candidate, so the next press retries the same step.
  if (!polled) {
    orvo_log::warn("pairing stopped", {{"error", polled.error().display()}});
    show_pairing(fmt::format("Pairing stopped: {}. Choose the pairing action to retry.", polled.error().display()));
    return;
  }
  const auto& output = std::get<bounded_command::Output>(*polled);
  if (!output.status.success()) {
    const std::string detail = pairing_detail(output);
    orvo_log::warn("device was not paired", {{"step", was_discovery ? "discovery" : "approval"}, {"detail", detail}});
    // A held candidate stays, so the next press retries the approval.
    show_pairing(fmt::format("Device was not paired: {}. Choose the pairing action to retry.", detail));
    return;
  }
  if (was_discovery) {
    auto candidate = read_discovery_answer(output.standard_output);
    if (!candidate) {
      orvo_log::warn("nearby discovery returned an invalid identity");
      // An invalid answer drops any candidate, so the next press discovers again.
      pair_candidate_.reset();
      show_pairing(std::move(candidate.error()));
      return;
    }
    pair_candidate_ = std::move(*candidate);
    show_pairing(fmt::format("Found {}. Confirm code {} on both devices, then approve.", pair_candidate_->label,
                             pair_candidate_->verification_code));
    return;
  }

  home_peers_ = services::load_home_peers();
  paired_home_server_count_ = home_peers_.size();
  refresh_status();
  if (pairing_kind_ == kPairPersonalDevice) {
    // If the fleet cannot be reloaded, the old trusted_devices_ rows stay and the error is shown,
    // and the success message appears either way.
    if (auto rows = check_fleet_identity()) {
      trusted_devices_ = std::move(*rows);
      trusted_devices_error_.reset();
    } else {
      trusted_devices_error_ = rows.error().text;
    }
    show_pairing("Personal device added");
  } else {
    show_pairing("Home server paired");
  }
  // The candidate is cleared only after a successful approval, so the next press starts with
  // discovery.
  pair_candidate_.reset();
}

}  // namespace settings::panes::device_mesh
