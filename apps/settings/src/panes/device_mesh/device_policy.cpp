/*
 * Turns a relay configuration into a single-line JSON policy with a fixed key order, mapping the
 * device role and replication kind to the short lowercase words the policy uses.
 */
#include <nlohmann/json.hpp>

#include "panes/device_mesh/device_mesh_pane.h"

namespace settings::panes::device_mesh {
namespace {

using orvo_relay_protocol::config::DeviceRole;
using orvo_relay_protocol::config::ReplicationKind;

std::string_view role_text(DeviceRole role) {
  switch (role) {
    case DeviceRole::PersonalDevice: return "interactive";
    case DeviceRole::AlwaysOnServer: return "always-on";
    case DeviceRole::AvailableWhileActive: return "hybrid";
  }
  // Reached only by a role value outside the three listed cases, which then reads as
  // "interactive".
  return "interactive";
}

// A per-resource policy has no single value the control program takes: it is applied on demand.
std::string_view replication_text(ReplicationKind kind) {
  switch (kind) {
    case ReplicationKind::WorkspaceOnly: return "workspace-only";
    case ReplicationKind::Full: return "full";
    case ReplicationKind::OnDemand:
    case ReplicationKind::PerResource: return "on-demand";
  }
  // A kind outside the listed cases falls back to "on-demand", like a per-resource policy.
  return "on-demand";
}

}  // namespace

std::string device_policy_document(const std::filesystem::path& identity_root, const services::RelayConfig& config) {
  nlohmann::ordered_json ids = nlohmann::ordered_json::array();
  for (const auto& binding : config.workspaces) ids.push_back(binding.workspace_id);
  // Only the first binding's kind counts: bindings Full then WorkspaceOnly give "full", and no
  // bindings give "on-demand".
  const ReplicationKind replication =
      config.workspaces.empty() ? ReplicationKind::OnDemand : config.workspaces.front().replication.kind;

  nlohmann::ordered_json policy;
  policy["identity_root"] = identity_root.string();
  policy["role"] = role_text(config.role);
  policy["workspace_ids"] = std::move(ids);
  policy["replication"] = replication_text(replication);
  policy["inbound_relay"] = config.services.inbound_relay;
  policy["remote_control_relay"] = config.services.remote_control_relay;
  policy["app_serving"] = config.services.app_serving;
  policy["compute"] = config.services.compute;
  // Indent -1 writes one compact line; invalid UTF-8 in any string becomes U+FFFD instead of
  // throwing, and non-ASCII text is kept unescaped.
  return policy.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace settings::panes::device_mesh
